#pragma once

#include "service/SqliteDatabase.h"

#include <cstdint>
#include <string>

namespace tally::service {

// The customer's four-digit security code: kept only as a salted PBKDF2-HMAC-SHA256 hash, and
// guarded by a limit on wrong tries that lives in the database, so neither a new client nor a
// restart of the service resets it.
class SecodeVault {
public:
    static constexpr int maxFailures = 10;
    static constexpr std::int64_t failureWindowSeconds = 300;
    static constexpr int defaultIterations = 600000;

    // iterations applies to a code set from now on; a stored hash keeps its own count.
    SecodeVault(SqliteDatabase& db, int iterations);

    void createSchema();
    bool isSet();
    // Exactly four ASCII digits.
    static bool isWellFormed(const std::string& code);
    // Stores the hash of a well-formed code (replacing any earlier one).
    bool set(const std::string& code);

    enum class Result { Accepted, Refused, Locked };
    struct Verdict {
        Result result = Result::Refused;
        int triesLeft = 0; // before the lock, after a refusal
    };
    // A malformed candidate counts as a wrong try like any other.
    Verdict verify(const std::string& candidate, std::int64_t now);

private:
    std::int64_t recentFailures(std::int64_t now);

    SqliteDatabase& m_db;
    int m_iterations;
};

} // namespace tally::service
