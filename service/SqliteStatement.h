#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tally::service {

// One prepared statement. Every value from outside goes in through bind(); no SQL text is ever
// assembled from data.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Positions count from 1, as in SQLite.
    SqliteStatement& bind(int position, std::int64_t value);
    SqliteStatement& bind(int position, std::string_view value);
    SqliteStatement& bindBlob(int position, const void* data, std::size_t size);
    SqliteStatement& bindNull(int position);
    SqliteStatement& bind(int position, const std::optional<std::int64_t>& value);

    // true while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    std::int64_t integer(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace tally::service
