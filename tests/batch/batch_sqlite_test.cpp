// The listing as a SQLite database (--list --format=sqlite --output=FILE): one table of the
// export's columns with SQL types and the same values as the CSV export, the selection applied,
// and a file that stands there replaced only by a complete database.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch/sqlite_export.h"
#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/flow_fixture.h"
#include "support/program_e2e.h"
#include "support/user_file_bytes.h"

#if MIRTAL_SQLITE
#include <sqlite3.h>
#endif

extern char** environ;

namespace mirtal {
namespace {

#if MIRTAL_SQLITE

using Rows = std::vector<std::vector<std::string>>;

// A database opened read only, and its answers as text: NULL as "<null>", a REAL as the whole
// number it holds, so that the rows compare with CSV's.
class Db {
  public:
    explicit Db(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    Rows query(const std::string& sql) {
        Rows rows;
        sqlite3_stmt* q = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &q, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
        while (q && sqlite3_step(q) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(q); ++c) {
                switch (sqlite3_column_type(q, c)) {
                    case SQLITE_NULL:
                        row.push_back("<null>");
                        break;
                    case SQLITE_FLOAT: {
                        char text[64];
                        std::snprintf(text, sizeof text, "%.0f", sqlite3_column_double(q, c));
                        row.push_back(std::string(text) + ".0");
                        break;
                    }
                    default:
                        row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(q, c)));
                }
            }
            rows.push_back(row);
        }
        sqlite3_finalize(q);
        return rows;
    }
    std::string one(const std::string& sql) {
        const Rows rows = query(sql);
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "<none>";
    }

  private:
    sqlite3* db_ = nullptr;
};

class BatchSqlite : public test::FlowTest {
  protected:
    // Sample users and a few awkward ones: quotes, commas and PC characters in texts, dates that
    // are none (blank, zero bytes, no real day), a negative count, a total that rounds.
    void load_mixed() {
        std::vector<UserRecord> users;
        for (std::uint32_t i = 0; i < 2000; ++i) users.push_back(tools::sample_user(9, i));
        UserRecord a = user("M\x9ALLER, \"Q\" JR");
        tools::put_field(a.city, sizeof a.city, "Z\x81rich, CH");
        std::memcpy(a.last_on_date, "      ", 6);
        std::memset(a.dir_date, 0, 6);
        std::memcpy(a.expiration_date, "991301", 6);
        a.times_on = -1;
        a.protocol = '\0';
        a.expert_flag = '\x01';
        tools::double_to_mbf(2.5, a.download_bytes);
        tools::double_to_mbf(-0.25, a.upload_bytes);
        a.message_areas[4] = 0x80;
        users.push_back(a);
        load_users(users);
    }
    std::string db_path() const { return dir.file("users.db"); }
    // The names in the test's directory.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            found.insert(e.path().filename());
        return found;
    }
};

TEST_F(BatchSqlite, ATableOfTheExportsColumnsTypedWithItsValues) {
    load_mixed();
    const test::BatchResult r =
        test::run_batch({"--list", "--format=sqlite", "--output=" + db_path(), user_file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    Db db(db_path());

    // The columns by the CSV header's names, typed; the record's number is the key.
    const test::BatchResult csv = test::run_batch({"--list", "--format=csv", user_file});
    const std::string header = csv.out.substr(0, csv.out.find('\r'));
    std::string header_of_table;
    for (const auto& column : db.query("SELECT name, type, pk FROM pragma_table_info('users')")) {
        header_of_table += (header_of_table.empty() ? "" : ",") + column[0];
        const std::set<std::string> integers = {"security_level", "times_on", "upload_count",
                                                "download_count"};
        const std::string type = column[0] == "record"           ? "INTEGER"
                                 : integers.count(column[0])     ? "INTEGER"
                                 : column[0].ends_with("_bytes") ? "REAL"
                                                                 : "TEXT";
        EXPECT_EQ(column[1], type) << column[0];
        EXPECT_EQ(column[2], column[0] == "record" ? "1" : "0") << column[0];
    }
    EXPECT_EQ(header_of_table, header);
    std::vector<std::string> columns;
    for (const auto& column : db.query("SELECT name FROM pragma_table_info('users')"))
        columns.push_back(column[0]);
    // One index each on the name, the level and the last call.
    std::set<std::string> indexed;
    for (const auto& index : db.query("SELECT name FROM pragma_index_list('users')")) {
        for (const auto& column :
             db.query("SELECT name FROM pragma_index_info('" + index[0] + "')"))
            indexed.insert(column[0]);
    }
    EXPECT_EQ(indexed, (std::set<std::string>{"user_name", "security_level", "last_on_date"}));

    // Every row holds what CSV writes: a null only for a date that holds nothing.
    Rows exported = test::parse_csv(csv.out);
    exported.erase(exported.begin());  // the header
    const Rows stored = db.query("SELECT * FROM users ORDER BY record");
    ASSERT_EQ(stored.size(), exported.size());
    ASSERT_EQ(exported.size(), 2001u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(stored[i].size(), exported[i].size());
        for (std::size_t c = 0; c < stored[i].size(); ++c) {
            const std::string& column = columns[c];
            std::string want = exported[i][c];
            if (column.ends_with("_bytes")) want += ".0";  // the byte totals are REAL
            if (want.empty() && column.ends_with("_date")) want = "<null>";
            EXPECT_EQ(stored[i][c], want) << "record " << i << " " << column;
        }
    }
    const auto& awkward = stored.back();
    EXPECT_EQ(awkward[1], "MÜLLER, \"Q\" JR");
    EXPECT_EQ(awkward[5], "<null>");   // a blank date
    EXPECT_EQ(awkward[9], "<null>");   // a date of zero bytes
    EXPECT_EQ(awkward[16], "991301");  // no date of the calendar: as stored
    EXPECT_EQ(awkward[20], "2.0");     // rounded half to even, as CSV writes it
    EXPECT_EQ(awkward[21], "0.0");     // no minus zero
    EXPECT_EQ(db.one("SELECT typeof(upload_bytes) FROM users WHERE record = 2000"), "real");
    EXPECT_EQ(db.one("SELECT typeof(times_on) FROM users WHERE record = 2000"), "integer");

    // The question of the README, answered as --count answers it.
    const test::BatchResult count = test::run_batch({"--count", "--level=10", user_file});
    EXPECT_EQ(db.one("SELECT count(*) FROM users WHERE security_level = 10") + "\n", count.out);
    EXPECT_NE(count.out, "0\n");
    // Nothing else is left in the directory.
    EXPECT_EQ(names(), (std::set<std::string>{"users", "users.db"}));
}

TEST_F(BatchSqlite, TheSelectionIsAppliedFromAFileAndFromStandardInput) {
    load_mixed();
    const std::vector<std::string> selection = {"--times-on=100..", "--protocol=Z"};
    std::vector<std::string> csv = {"--list", "--format=csv"};
    csv.insert(csv.end(), selection.begin(), selection.end());
    csv.push_back(user_file);
    const std::vector<int> wanted = test::csv_record_numbers(test::run_batch(csv).out);
    ASSERT_GT(wanted.size(), 5u);
    for (const bool from_input : {false, true}) {
        SCOPED_TRACE(from_input ? "standard input" : "file");
        std::vector<std::string> args = {"--list", "--format=sqlite", "--output=" + db_path()};
        args.insert(args.end(), selection.begin(), selection.end());
        args.push_back(from_input ? "-" : user_file);
        const test::BatchResult r = from_input
                                        ? test::run_batch_input(args, test::read_file(user_file))
                                        : test::run_batch(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Db db(db_path());
        std::vector<int> got;
        for (const auto& row : db.query("SELECT record FROM users ORDER BY record"))
            got.push_back(std::stoi(row[0]));
        EXPECT_EQ(got, wanted);
    }
}

TEST_F(BatchSqlite, AFileThereIsReplacedOnlyByACompleteDatabase) {
    load_mixed();
    test::TempDir out;
    const std::string target = out.write("users.db", "the old one");
    const auto left = [&] {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(out.path()))
            found.insert(e.path().filename());
        return found;
    };
    // The disk fills (a file size limit, in a child so that nothing else meets it): the old
    // file stays, and the new one is gone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{100000, 100000};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(10);
        const test::BatchResult r =
            test::run_batch({"--list", "--format=sqlite", "--output=" + target, user_file});
        if (r.status != 1) ::_exit(11);
        if (r.err.find("mirtal: error writing '" + target + "': ") != 0) ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::read_file(target), "the old one");
    EXPECT_EQ(left(), (std::set<std::string>{"users.db"}));

    const test::BatchResult r =
        test::run_batch({"--list", "--format=sqlite", "--output=" + target, user_file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Db(target).one("SELECT count(*) FROM users"), "2001");
    EXPECT_EQ(left(), (std::set<std::string>{"users.db"}));
}

// A signal that ends the program while it writes takes the new file with it; the one that stood
// there stays. The records come through a pipe that the test holds open, so the program is
// surely still writing when the signal comes.
TEST_F(BatchSqlite, ASignalThatEndsTheWritingTakesTheNewFileWithIt) {
    load_mixed();
    test::TempDir out;
    const std::string target = out.write("users.db", "the old one");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    std::vector<std::string> args = {test::program_path(), "--list", "--format=sqlite",
                                     "--output=" + target, "-"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    const std::string some = test::read_file(user_file).substr(0, 10 * sizeof(UserRecord));
    ASSERT_EQ(::write(input[1], some.data(), some.size()), static_cast<ssize_t>(some.size()));
    // The new file appears beside the old one.
    bool beside = false;
    for (int i = 0; i < 2000 && !beside; ++i) {
        beside = std::distance(std::filesystem::directory_iterator(out.path()),
                               std::filesystem::directory_iterator()) > 1;
        if (!beside) ::usleep(5000);
    }
    EXPECT_TRUE(beside);
    ::kill(pid, SIGTERM);
    ::close(input[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(test::read_file(target), "the old one");
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(out.path()))
        left.insert(e.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"users.db"}));
}

TEST_F(BatchSqlite, RefusedWhatADatabaseCannotBe) {
    load_mixed();
    const std::string before = test::read_file(user_file);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"--list", "--format=sqlite", user_file}, 2, "--format=sqlite: needs --output=FILE"},
        {{"--list", "--format=sqlite", "--output=-", user_file}, 2, "needs --output=FILE"},
        {{"--stats=levels", "--format=sqlite", "--output=" + db_path(), user_file},
         2,
         "--format=sqlite: only for --list"},
        {{"--list", "--format=sqlite", "--fields=city", "--output=" + db_path(), user_file},
         2,
         "--fields: only for"},
        {{"--list", "--format=sqlite", "--crlf", "--output=" + db_path(), user_file},
         2,
         "--crlf: a database has no line ends"},
        {{"--list", "--format=sqlite", "--sort=city", "--output=" + db_path(), user_file},
         2,
         "--sort: not for --format=sqlite"},
        {{"--list", "--format=sqlite", "--top=5", "--output=" + db_path(), user_file},
         2,
         "--top: not for --format=sqlite"},
        {{"--list", "--format=sqlite", "--output=" + user_file, user_file},
         2,
         "--output names the user file"},
        {{"--list", "--format=sqlite", "--output=" + dir.path(), user_file},
         1,
         "cannot write '" + dir.path() + "': Is a directory"},
        {{"--list", "--format=sqlite", "--output=" + dir.file("no/such.db"), user_file},
         1,
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const test::BatchResult r = test::run_batch(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(test::read_file(user_file), before);
    EXPECT_EQ(names(), (std::set<std::string>{"users"}));
}

#else

TEST(BatchSqlite, SaysTheFormatIsNotBuiltIn) {
    EXPECT_FALSE(sqlite_export_built());
    const test::BatchResult r =
        test::run_batch({"--list", "--format=sqlite", "--output=x.db", "users"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "mirtal: --format=sqlite: this mirtal was built without SQLite\n");
}

#endif

}  // namespace
}  // namespace mirtal
