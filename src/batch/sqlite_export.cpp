#include "batch/sqlite_export.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <random>

#include "batch/record_export.h"
#include "platform/regular_file.h"

#if MIRTAL_SQLITE
#include <sqlite3.h>
#endif

namespace mirtal {

#if MIRTAL_SQLITE

namespace {

// The directory a path lies in ("." for a bare name) and its last part.
void split_path(const std::string& path, std::string& dir, std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Makes the file to write beside path under a name no other file has (".NAME.XXXXXX"), never
// following a link; its name goes to temp.
platform::OutputFile make_beside(const std::string& path, const platform::FileIdentity& protect,
                                 std::string& temp) {
    std::string dir, name;
    split_path(path, dir, name);
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    platform::OutputFile made;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i) suffix += kLetters[pick() % (sizeof kLetters - 1)];
        temp = (dir == "/" ? "/" : dir + "/") + "." + name + "." + suffix;
        platform::OutputFileRequest request;
        request.path = temp.c_str();
        request.create_new = true;
        request.no_follow = true;
        request.protect = protect;
        made = platform::open_output_file(request);
        if (made.result != platform::OutputOpen::failed || made.error != EEXIST) break;
    }
    return made;
}

std::string errno_text(int error) {
    return std::strerror(error);
}

// The new file's name while it is written, for a signal that ends the program meanwhile: the
// file goes, then the signal takes its own course. One database is written at a time.
char removal_path[PATH_MAX];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_and_end(int signal) {
    ::unlink(removal_path);
    struct sigaction own {};
    own.sa_handler = SIG_DFL;
    ::sigaction(signal, &own, nullptr);
    ::raise(signal);  // delivered as the handler returns
}

class RemovedOnSignal {
  public:
    explicit RemovedOnSignal(const std::string& path) {
        if (path.size() >= sizeof removal_path) return;
        std::memcpy(removal_path, path.c_str(), path.size() + 1);
        struct sigaction act {};
        act.sa_handler = remove_and_end;
        sigemptyset(&act.sa_mask);
        for (const int s : kEndingSignals) sigaddset(&act.sa_mask, s);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            // A signal the caller ignores stays ignored.
            if (::sigaction(kEndingSignals[i], nullptr, &saved_[i]) != 0 ||
                saved_[i].sa_handler == SIG_IGN)
                continue;
            set_[i] = ::sigaction(kEndingSignals[i], &act, nullptr) == 0;
        }
    }
    ~RemovedOnSignal() {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            if (set_[i]) ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
        }
    }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  private:
    struct sigaction saved_[std::size(kEndingSignals)]{};
    bool set_[std::size(kEndingSignals)] = {};
};

}  // namespace

struct SqliteExport::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::string path;  // the name it takes once complete
    std::string temp;  // where it is written until then
    bool placed = false;
    std::unique_ptr<RemovedOnSignal> on_signal;  // for as long as the new file has no name

    ~Db() {
        if (insert) sqlite3_finalize(insert);
        if (db) sqlite3_close(db);
        if (!temp.empty() && !placed) ::unlink(temp.c_str());
    }
    // Runs SQL of the program's own (no value in it); false with the reason in error.
    bool exec(const std::string& sql, std::string& error) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }

    // Makes the new file beside path as temp. A signal that comes between making the file and
    // taking it in charge waits until the file is known to the handler, which then removes it.
    Open make_file(const std::string& path, const platform::FileIdentity& protect,
                   platform::FileIdentity& made_identity, std::string& error) {
        sigset_t endings, before;
        sigemptyset(&endings);
        for (const int s : kEndingSignals) sigaddset(&endings, s);
        ::pthread_sigmask(SIG_BLOCK, &endings, &before);
        const platform::OutputFile made = make_beside(path, protect, temp);
        if (made.result == platform::OutputOpen::opened)
            on_signal = std::make_unique<RemovedOnSignal>(temp);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (made.result != platform::OutputOpen::opened) {
            temp.clear();  // nothing was made
            error = errno_text(made.error != 0 ? made.error : EEXIST);
            return made.result == platform::OutputOpen::protect ? Open::protect : Open::failed;
        }
        ::close(made.fd);
        made_identity = made.identity;
        return Open::opened;
    }

    // The empty file just made is a new database to SQLite. It is still the file made: a link
    // put in its place is not followed, and another file is refused. The connection goes from
    // thread to thread but is used by one at a time, so it needs no locks of its own.
    bool connect(const platform::FileIdentity& made, std::string& error) {
        if (sqlite3_open_v2(temp.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : errno_text(ENOMEM);
            return false;
        }
        struct stat now {};
        if (::lstat(temp.c_str(), &now) != 0 ||
            !platform::same_identity({now.st_dev, now.st_ino, true}, made)) {
            error = "the new file was replaced while it was opened";
            return false;
        }
        return true;
    }

    // The table of the export's columns, in a transaction, and the insert of one row. A new
    // file that is removed after any failure needs no journal, and no sync before the end: the
    // whole database is synced once, before it takes its name. The page cache stays small: the
    // sorts that make the indexes run slower in a large one.
    bool create_table(std::string& error) {
        std::string sql =
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; "
            "BEGIN; CREATE TABLE users (";
        std::string values;
        for (std::size_t c = 0; c < export_column_count(); ++c) {
            if (c > 0) {
                sql += ", ";
                values += ",";
            }
            // The names and types are the program's own.
            sql += std::string("\"") + export_column_name(c) + "\" " + export_column_sql_type(c);
            if (c == 0) sql += " PRIMARY KEY";
            values += "?";
        }
        sql += ");";
        if (!exec(sql, error)) return false;
        const std::string statement = "INSERT INTO users VALUES (" + values + ")";
        if (sqlite3_prepare_v3(db, statement.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert,
                               nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
        return true;
    }
};

bool sqlite_export_built() {
    return true;
}

SqliteExport::SqliteExport() = default;
SqliteExport::~SqliteExport() = default;

SqliteExport::Open SqliteExport::open(const std::string& path,
                                      const platform::FileIdentity& protect, std::string& error) {
    // What stands at path now: never the user file, and only a file that a database may
    // replace.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        const platform::FileIdentity there{st.st_dev, st.st_ino, true};
        if (platform::same_identity(there, protect)) return Open::protect;
        if (!S_ISREG(st.st_mode)) {
            error = platform::not_regular_reason(st.st_mode);
            return Open::failed;
        }
    }
    auto db = std::make_unique<Db>();
    db->path = path;
    platform::FileIdentity made{};
    const Open result = db->make_file(path, protect, made, error);
    if (result != Open::opened) return result;
    if (!db->connect(made, error) || !db->create_table(error)) return Open::failed;
    db_ = std::move(db);
    return Open::opened;
}

bool SqliteExport::insert(std::string_view rows) {
    if (!db_ || !error_.empty()) return false;
    sqlite3_stmt* const stmt = db_->insert;
    const int columns = static_cast<int>(export_column_count());
    const char* p = rows.data();
    const char* const end = p + rows.size();
    while (p < end) {
        // Every value is bound, none is part of the statement.
        for (int c = 1; c <= columns; ++c) {
            const char tag = *p++;
            if (tag == kSqlInteger) {
                std::int64_t v;
                std::memcpy(&v, p, sizeof v);
                p += sizeof v;
                sqlite3_bind_int64(stmt, c, v);
            } else if (tag == kSqlReal) {
                double v;
                std::memcpy(&v, p, sizeof v);
                p += sizeof v;
                sqlite3_bind_double(stmt, c, v);
            } else if (tag == kSqlText) {
                std::uint16_t n;
                std::memcpy(&n, p, sizeof n);
                p += sizeof n;
                sqlite3_bind_text(stmt, c, p, n, SQLITE_STATIC);
                p += n;
            } else {
                sqlite3_bind_null(stmt, c);
            }
        }
        const int stepped = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (stepped != SQLITE_DONE) {
            error_ = sqlite3_errmsg(db_->db);
            return false;
        }
    }
    return true;
}

bool SqliteExport::finish() {
    if (!db_ || !error_.empty()) return false;
    Db& d = *db_;
    if (!d.exec("CREATE INDEX users_user_name ON users (user_name); "
                "CREATE INDEX users_security_level ON users (security_level); "
                "CREATE INDEX users_last_on_date ON users (last_on_date); COMMIT;",
                error_))
        return false;
    sqlite3_finalize(d.insert);
    d.insert = nullptr;
    const int closed = sqlite3_close(d.db);
    d.db = nullptr;
    if (closed != SQLITE_OK) {
        error_ = sqlite3_errstr(closed);
        return false;
    }
    // On the disk before it takes the name, so that a crash leaves the old file or the new one.
    const int fd = ::open(d.temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fsync(fd) != 0) {
        error_ = errno_text(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    if (::rename(d.temp.c_str(), d.path.c_str()) != 0) {
        error_ = errno_text(errno);
        return false;
    }
    d.placed = true;
    d.on_signal.reset();
    std::string dir, name;
    split_path(d.path, dir, name);
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);  // the new name on the disk too; the file is in place either way
        ::close(dir_fd);
    }
    return true;
}

#else

struct SqliteExport::Db {};

bool sqlite_export_built() {
    return false;
}

SqliteExport::SqliteExport() = default;
SqliteExport::~SqliteExport() = default;

SqliteExport::Open SqliteExport::open(const std::string&, const platform::FileIdentity&,
                                      std::string& error) {
    error = "this mirtal was built without SQLite";
    return Open::failed;
}

bool SqliteExport::insert(std::string_view) {
    return false;
}

bool SqliteExport::finish() {
    return false;
}

#endif

}  // namespace mirtal
