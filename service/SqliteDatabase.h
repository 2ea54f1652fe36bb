#pragma once

#include "service/SqliteStatement.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace tally::service {

// One SQLite connection: WAL, foreign keys on. A connection is used by one thread at a time;
// the service keeps one writer and a pool of readers over the same file.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating if needed) and checks that the file really is a database we can write.
    // The file and its -wal and -shm companions are for the owner only: they hold the security
    // code's hash, and four digits fall to an offline search in minutes.
    bool open(const std::string& path, std::string& error);
    // A connection that only reads a database the writer has opened already.
    bool openReader(const std::string& path, std::string& error);
    bool isOpen() const { return m_db != nullptr; }
    // How long a statement waits while another connection holds the file (5 s when opened).
    void setBusyWait(std::chrono::milliseconds wait);

    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(m_db, sql); }
    // Schema and pragmas only: fixed texts, never data.
    void execute(const char* sql);
    // Runs body in one transaction: committed when it returns, rolled back when it throws.
    // Inside an open transaction it joins that one.
    void transaction(const std::function<void()>& body);
    // Runs body on one snapshot of the file, so that a list and its total agree even while the
    // writer changes the file.
    void readTransaction(const std::function<void()>& body);
    std::int64_t lastInsertId() const;
    int changes() const;

private:
    bool openWith(const std::string& path, int flags, std::string& error);
    void runInTransaction(const char* begin, const std::function<void()>& body);

    sqlite3* m_db = nullptr;
};

} // namespace tally::service
