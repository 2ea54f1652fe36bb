/*
 * Wraps one prepared sqlite3_stmt: the constructor prepares it or throws SqliteError, and the
 * destructor finalizes it. The bind methods return the statement so that calls can be chained.
 * step tells a row from the end and turns every other result into an exception. The column readers
 * copy values into strings the caller owns, and reset clears both the step state and the bindings
 * for the next run.
 */
#include "service/SqliteStatement.h"

#include "service/SqliteError.h"

#include <sqlite3.h>

namespace tally::service {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db) {
    // Only the first statement in sql is compiled; any text after it is ignored.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw SqliteError(rc, std::string("prepare failed: ") + sqlite3_errmsg(db));
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::bind(int position, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, position, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int position, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end as soon as bind returns.
    sqlite3_bind_text64(m_stmt, position, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int position, const void* data, std::size_t size) {
    sqlite3_bind_blob64(m_stmt, position, data, size, SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int position) {
    sqlite3_bind_null(m_stmt, position);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int position, const std::optional<std::int64_t>& value) {
    // nullopt binds SQL NULL.
    return value ? bind(position, *value) : bindNull(position);
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Any other result, such as SQLITE_BUSY after the busy wait or a constraint failure, throws
    // with the connection's message.
    throw SqliteError(rc, std::string("step failed: ") + sqlite3_errmsg(m_db));
}

void SqliteStatement::run() {
    // Steps until SQLITE_DONE and discards any rows on the way.
    while (step()) {
    }
}

void SqliteStatement::reset() {
    sqlite3_reset(m_stmt);
    // Clearing the bindings sets every parameter back to NULL, so a reused statement keeps no
    // values from its last run.
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

std::optional<std::int64_t> SqliteStatement::optionalInteger(int column) const {
    // The type is checked first because sqlite3_column_int64 reads NULL as 0.
    if (isNull(column)) {
        return std::nullopt;
    }
    return integer(column);
}

std::string SqliteStatement::text(int column) const {
    // The text is fetched before the byte count so that the count describes the UTF-8 text; a NULL
    // column gives a null pointer and so an empty string, the same as ''.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string SqliteStatement::blob(int column) const {
    // A NULL column and a zero-length blob both come back as an empty string.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace tally::service
