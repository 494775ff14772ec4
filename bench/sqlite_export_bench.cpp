// The listing as a SQLite database (--format=sqlite) of a large user file, beside sqlite3's own
// .import of our CSV export of the same records into the same table: once into the table with
// its indexes, once into the bare table with the indexes made afterwards, the faster way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_mode.h"
#include "bench_support.h"

extern char** environ;

namespace {

constexpr std::uint32_t kRecords = 1000000;

// The whole command-line run; false when it failed.
bool mirtal_run(std::vector<std::string> args) {
    args.insert(args.begin(), "mirtal");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return mirtal::batch_main(static_cast<int>(args.size()), argv.data(), "") == 0;
}

// The SQL that made the table and that made its indexes, read from a database of ours.
struct Schema {
    std::string table, indexes;
};
const Schema& schema() {
    static const Schema made = [] {
        Schema s;
        const std::string db = mirtal::bench::temp_file("mirtal-bench-schema.db");
        const std::string users = mirtal::bench::user_file(1000);
        if (!mirtal_run({"--list", "--format=sqlite", "--output=" + db, users})) return s;
        sqlite3* h = nullptr;
        sqlite3_stmt* q = nullptr;
        sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(h, "SELECT type, sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &q,
                           nullptr);
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
            (type == "table" ? s.table : s.indexes) += sql + ";\n";
        }
        sqlite3_finalize(q);
        sqlite3_close(h);
        ::unlink(db.c_str());
        return s;
    }();
    return made;
}

// Our CSV export of the big file without its header, for .import into an existing table.
const std::string& csv_export() {
    static const std::string path = [] {
        const std::string csv = mirtal::bench::temp_file("mirtal-bench-users.csv");
        mirtal_run({"--list", "--format=csv", "--no-header", "--output=" + csv,
                    mirtal::bench::user_file(kRecords)});
        return csv;
    }();
    return path;
}

std::string write_sql(const char* name, const std::string& sql) {
    const std::string path = mirtal::bench::temp_file(name);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f) {
        std::fputs(sql.c_str(), f);
        std::fclose(f);
    }
    return path;
}

// sqlite3 with these arguments, standard input from /dev/null; its exit status (127: none).
int sqlite3_cli(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"sqlite3"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 127;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void BM_SqliteExport(benchmark::State& state) {
    const std::string db = mirtal::bench::temp_file("mirtal-bench.db");
    const std::string& users = mirtal::bench::user_file(kRecords);
    for (auto _ : state) {
        ::unlink(db.c_str());
        if (!mirtal_run({"--list", "--format=sqlite", "--output=" + db, users})) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    ::unlink(db.c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// .import into the table made first: indexes_first keeps them up while it imports; otherwise
// they are made once the rows are in.
void import(benchmark::State& state, bool indexes_first) {
    const std::string table = write_sql("mirtal-bench-table.sql", schema().table);
    const std::string indexes = write_sql("mirtal-bench-indexes.sql", schema().indexes);
    const std::string& csv = csv_export();
    const std::string db = mirtal::bench::temp_file("mirtal-bench-import.db");
    std::vector<std::string> args = {db, "-cmd", ".read " + table};
    if (indexes_first) args.insert(args.end(), {"-cmd", ".read " + indexes});
    args.insert(args.end(), {"-cmd", ".mode csv", "-cmd", ".import " + csv + " users"});
    if (!indexes_first) args.insert(args.end(), {"-cmd", ".read " + indexes});
    for (auto _ : state) {
        ::unlink(db.c_str());
        if (sqlite3_cli(args) != 0) {
            state.SkipWithError("sqlite3 failed or is not installed");
            break;
        }
    }
    ::unlink(db.c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SqliteImportIndexed(benchmark::State& state) {
    import(state, true);
}

void BM_SqliteImportThenIndex(benchmark::State& state) {
    import(state, false);
}

}  // namespace

BENCHMARK(BM_SqliteExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteImportIndexed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteImportThenIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
