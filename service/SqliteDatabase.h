#pragma once

#include "service/SqliteStatement.h"

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace tally::service {

// The one SQLite connection of the service: WAL, foreign keys on, used from one thread only.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating if needed) and checks that the file really is a database we can write.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return m_db != nullptr; }

    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(m_db, sql); }
    // Schema and pragmas only: fixed texts, never data.
    void execute(const char* sql);
    // Runs body in one transaction: committed when it returns, rolled back when it throws.
    // Inside an open transaction it joins that one.
    void transaction(const std::function<void()>& body);
    std::int64_t lastInsertId() const;
    int changes() const;

private:
    sqlite3* m_db = nullptr;
};

} // namespace tally::service
