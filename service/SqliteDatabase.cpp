#include "service/SqliteDatabase.h"

#include "service/SqliteError.h"

#include <sqlite3.h>

namespace tally::service {

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_db);
}

bool SqliteDatabase::open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error =
            std::string("cannot open database ") + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    try {
        sqlite3_busy_timeout(m_db, 5000);
        // journal_mode answers with the mode it set; a file that is no database fails here.
        SqliteStatement wal(m_db, "PRAGMA journal_mode=WAL");
        if (!wal.step() || wal.text(0) != "wal") {
            throw SqliteError(SQLITE_ERROR, "cannot switch to WAL");
        }
        execute("PRAGMA foreign_keys=ON");
        execute("PRAGMA synchronous=NORMAL");
    } catch (const SqliteError& e) {
        error = std::string("cannot use database ") + path + ": " + e.what();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

void SqliteDatabase::execute(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw SqliteError(rc, text);
    }
}

void SqliteDatabase::transaction(const std::function<void()>& body) {
    if (sqlite3_get_autocommit(m_db) == 0) {
        body(); // already inside the caller's transaction: it commits or rolls back the whole
        return;
    }
    execute("BEGIN IMMEDIATE");
    try {
        body();
        execute("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::int64_t SqliteDatabase::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const {
    return sqlite3_changes(m_db);
}

} // namespace tally::service
