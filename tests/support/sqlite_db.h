/*
 * Wraps one SQLite connection for its lifetime and turns failures to open, execute or prepare into
 * exceptions that carry SQLite's message.
 */
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace marlet::testing {

// A connection to an SQLite database file, for tests that make or read stores.
class SqliteDb {
  public:
    explicit SqliteDb(const std::filesystem::path& file, bool readOnly = false) {
        const int flags =
            readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db_);
            // A failed open can still leave a handle that needs closing. The message belongs to
            // that handle, so it is copied first.
            sqlite3_close_v2(db_);
            throw std::runtime_error("cannot open " + file.string() + ": " + message);
        }
        // Waits up to five seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~SqliteDb() { sqlite3_close_v2(db_); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // The first column of the first row as text, or none when there is no row.
    std::optional<std::string> text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        }
        std::optional<std::string> result;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* value = sqlite3_column_text(statement, 0);
            // An SQL NULL becomes an empty string, which keeps it apart from a missing row. The
            // copy is made here because finalizing the statement frees the text.
            result = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        }
        sqlite3_finalize(statement);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace marlet::testing
