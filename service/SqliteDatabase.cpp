#include "service/SqliteDatabase.h"

#include "service/SqliteError.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tally::service {
namespace {

constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;

// SQLite gives the -wal and -shm files the rights of the database file, so creating the database
// for the owner only covers all three.
void createForOwner(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly);
    if (fd >= 0) {
        ::close(fd);
    }
}

// Takes group and other rights away from a file a looser earlier version created.
void tightenToOwner(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::chmod(path.c_str(), info.st_mode & S_IRWXU);
    }
}

} // namespace

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_db);
}

bool SqliteDatabase::openWith(const std::string& path, int flags, std::string& error) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        error =
            std::string("cannot open database ") + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, 5000);
    return true;
}

void SqliteDatabase::setBusyWait(std::chrono::milliseconds wait) {
    sqlite3_busy_timeout(m_db, static_cast<int>(wait.count()));
}

bool SqliteDatabase::open(const std::string& path, std::string& error) {
    createForOwner(path);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        tightenToOwner(path + suffix);
    }
    if (!openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error)) {
        return false;
    }
    try {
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

bool SqliteDatabase::openReader(const std::string& path, std::string& error) {
    if (!openWith(path, SQLITE_OPEN_READWRITE, error)) {
        return false;
    }
    try {
        // A reader that tried to change the file would be a fault of ours: refuse it outright.
        execute("PRAGMA query_only=ON");
    } catch (const SqliteError& e) {
        error = std::string("cannot read database ") + path + ": " + e.what();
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

void SqliteDatabase::runInTransaction(const char* begin, const std::function<void()>& body) {
    if (sqlite3_get_autocommit(m_db) == 0) {
        body(); // already inside the caller's transaction: it commits or rolls back the whole
        return;
    }
    execute(begin);
    try {
        body();
        execute("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteDatabase::transaction(const std::function<void()>& body) {
    runInTransaction("BEGIN IMMEDIATE", body);
}

void SqliteDatabase::readTransaction(const std::function<void()>& body) {
    runInTransaction("BEGIN", body);
}

std::int64_t SqliteDatabase::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const {
    return sqlite3_changes(m_db);
}

} // namespace tally::service
