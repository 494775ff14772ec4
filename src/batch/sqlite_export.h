// The listing as a SQLite database: one table `users` of the export's columns with SQL types,
// the record's number its key, indexes on the name, the level and the last call. It is written
// in one transaction into a new file beside the one named, which takes that name only once it is
// complete: a database that stands there stays as it was until then, and after any failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/output_file.h"

namespace mirtal {

// Whether this program was built with SQLite.
bool sqlite_export_built();

class SqliteExport {
  public:
    SqliteExport();
    ~SqliteExport();  // removes the new file unless finish() put it in place
    SqliteExport(const SqliteExport&) = delete;
    SqliteExport& operator=(const SqliteExport&) = delete;

    enum class Open { opened, protect, failed };
    // Makes the new database beside path, with its table, in a transaction. protect when path
    // leads to the protected file (the user file), nothing made; failed with the reason in
    // error.
    Open open(const std::string& path, const platform::FileIdentity& protect, std::string& error);
    // Inserts the rows of sql_row text (whole rows); false with the reason in error() once an
    // insert failed.
    bool insert(std::string_view rows);
    // Makes the indexes, commits, and puts the database in place of path; false with the
    // reason in error() when any step failed (then nothing is in place).
    bool finish();
    const std::string& error() const { return error_; }

  private:
    struct Db;
    std::unique_ptr<Db> db_;
    std::string error_;
};

}  // namespace mirtal
