#pragma once

#include <stdexcept>
#include <string>

namespace tally::service {

// A failure of the database itself (disk full, corrupt file, a constraint we did not expect).
// It travels up to the request handler, which rolls back and answers a server error; checks of
// outside input never rely on it.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace tally::service
