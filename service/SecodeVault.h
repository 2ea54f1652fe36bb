#pragma once

#include "service/SqliteDatabase.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace tally::service {

// The customer's four-digit security code: kept only as a salted PBKDF2-HMAC-SHA256 hash, and
// guarded by a lock-out that lives in the database, so neither a new client nor a restart of
// the service resets it.
//
// Ten wrong tries in a row lock the verification; each lock in a row lasts longer than the one
// before (5 min, 15 min, 1 h, 4 h, then 24 h each), so that an online search of the 10,000
// codes takes years instead of hours. Only a correct code (or the operator, see lift()) ends
// the streak.
class SecodeVault {
public:
    static constexpr int maxFailures = 10;
    static constexpr std::array<std::int64_t, 5> lockSeconds{300, 900, 3600, 4 * 3600, 24 * 3600};
    static constexpr int defaultIterations = 600000;

    // db is the service's one writer connection, shared with the store and guarded by
    // writerMutex. iterations applies to a code set from now on; a stored hash keeps its own count.
    SecodeVault(SqliteDatabase& db, std::mutex& writerMutex, int iterations);

    // Start-up only, before requests are served.
    void createSchema();
    bool isSet();
    // Stores the hash of a well-formed code (replacing any earlier one).
    bool set(const std::string& code);

    // Exactly four ASCII digits.
    static bool isWellFormed(const std::string& code);
    // The length of the n-th lock in a row (n from 1).
    static std::int64_t lockLength(std::int64_t n);

    enum class Result { Accepted, Refused, Locked };
    struct Verdict {
        Result result = Result::Refused;
        int triesLeft = 0;            // before the next lock, after a refusal
        std::int64_t waitSeconds = 0; // until the lock ends, when this try locked or found a lock
    };
    // A malformed candidate counts as a wrong try like any other. Safe from several threads:
    // each try is counted before its hash is derived, so parallel guesses cannot pass the limit,
    // and the slow derivation holds no lock.
    Verdict verify(const std::string& candidate, std::int64_t now);

    // Ends a lock-out and forgets the wrong tries and the streak of locks: the operator's way
    // out when someone has locked the owner out. true when there was anything to forget.
    bool lift();

private:
    SqliteDatabase& m_db;
    std::mutex& m_writerMutex;
    int m_iterations;
};

} // namespace tally::service
