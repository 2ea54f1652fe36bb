/*
 * Stores the security code as a random salt, a PBKDF2-HMAC-SHA256 hash and an iteration count in a
 * single-row table. Wrong tries and the lock state are kept in two more tables of the same
 * database. verify holds the writer mutex for one short transaction that checks for a running
 * lock, records the try and starts a lock on the tenth, and then derives and compares the hash
 * outside that mutex. Only an accepted code calls lift, which clears both the failures and the
 * lock row.
 */
#include "service/SecodeVault.h"

#include <algorithm>
#include <array>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace tally::service {
namespace {

constexpr std::size_t saltSize = 16;
constexpr std::size_t hashSize = 32;

// Derives a 32-byte key. It returns false only when PKCS5_PBKDF2_HMAC reports failure, and in that
// case out is left as it was.
bool derive(const std::string& code, const std::string& salt, int iterations, std::string& out) {
    std::array<unsigned char, hashSize> hash{};
    if (PKCS5_PBKDF2_HMAC(code.data(), static_cast<int>(code.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(hash.data()), hash.size());
    OPENSSL_cleanse(hash.data(), hash.size());
    return true;
}

} // namespace

SecodeVault::SecodeVault(SqliteDatabase& db, std::mutex& writerMutex, int iterations)
    : m_db(db), m_writerMutex(writerMutex), m_iterations(iterations) {}

void SecodeVault::createSchema() {
    m_db.transaction([&] {
        m_db.execute(
            "CREATE TABLE IF NOT EXISTS secode("
            "id INTEGER PRIMARY KEY CHECK(id = 1), salt BLOB NOT NULL, hash BLOB NOT NULL, "
            "iterations INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS secode_failure(id INTEGER PRIMARY KEY, at INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS secode_failure_by_time ON secode_failure(at);"
            "CREATE TABLE IF NOT EXISTS secode_lock("
            "id INTEGER PRIMARY KEY CHECK(id = 1), streak INTEGER NOT NULL, until INTEGER NOT NULL);");
    });
}

bool SecodeVault::isSet() {
    auto s = m_db.prepare("SELECT 1 FROM secode WHERE id = 1");
    return s.step();
}

bool SecodeVault::isWellFormed(const std::string& code) {
    if (code.size() != 4) {
        return false;
    }
    for (const char c : code) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::int64_t SecodeVault::lockLength(std::int64_t n) {
    // An n below 1 reads as the first lock, and an n beyond the table reads as the last. For
    // example, n=2 gives index 1 and 900 s, while n=7 is clamped to 5, giving index 4 and 24 h.
    const std::size_t index =
        static_cast<std::size_t>(std::clamp<std::int64_t>(n, 1, lockSeconds.size()) - 1);
    return lockSeconds[index];
}

bool SecodeVault::set(const std::string& code) {
    if (!isWellFormed(code)) {
        return false;
    }
    std::array<unsigned char, saltSize> salt{};
    // If the random source fails, the code is not set at all, and the stored row stays as it was.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        return false;
    }
    const std::string saltText(reinterpret_cast<const char*>(salt.data()), salt.size());
    std::string hash;
    if (!derive(code, saltText, m_iterations, hash)) {
        return false;
    }
    // CHECK(id = 1) keeps a single row, and the upsert replaces salt, hash and iterations
    // together. The failure and lock tables are not touched.
    auto s = m_db.prepare("INSERT INTO secode(id, salt, hash, iterations) VALUES(1, ?1, ?2, ?3) "
                          "ON CONFLICT(id) DO UPDATE SET salt = ?1, hash = ?2, iterations = ?3");
    s.bindBlob(1, saltText.data(), saltText.size())
        .bindBlob(2, hash.data(), hash.size())
        .bind(3, m_iterations);
    m_db.transaction([&] { s.run(); });
    return true;
}

SecodeVault::Verdict SecodeVault::verify(const std::string& candidate, std::int64_t now) {
    Verdict verdict;
    bool locked = false;
    std::string salt;
    std::string expected;
    std::int64_t iterations = 0;
    // Count the try first, in one short transaction; a crash during the derivation below then
    // still counts it.
    {
        std::lock_guard lock(m_writerMutex);
        m_db.transaction([&] {
            auto current = m_db.prepare("SELECT streak, until FROM secode_lock WHERE id = 1");
            const bool hasLock = current.step();
            const std::int64_t streak = hasLock ? current.integer(0) : 0;
            const std::int64_t until = hasLock ? current.integer(1) : 0;
            // An expired lock row stays in place, and its streak seeds the length of the next
            // lock.
            if (until > now) {
                // Locked: the candidate is not even looked at, so trying on tells nothing.
                locked = true;
                verdict.result = Result::Locked;
                verdict.waitSeconds = until - now;
                return;
            }
            auto record = m_db.prepare("INSERT INTO secode_failure(at) VALUES(?1)");
            // Each try that gets past the lock check is recorded as a failure first, and a correct
            // one is erased again by lift().
            record.bind(1, now).run();
            auto count = m_db.prepare("SELECT count(*) FROM secode_failure");
            count.step();
            const std::int64_t failures = count.integer(0);
            verdict.triesLeft = static_cast<int>(std::max<std::int64_t>(maxFailures - failures, 0));
            // Example: with nine failures on record and a streak of 0, this try counts 10, leaves
            // 0 tries and sets a 300 s lock with streak 1. The failure rows are emptied, so
            // counting starts over after the lock.
            if (failures >= maxFailures) {
                // This try ends the row: the lock starts now and is lifted again below should
                // the candidate turn out right.
                verdict.waitSeconds = lockLength(streak + 1);
                auto lockNow = m_db.prepare("INSERT INTO secode_lock(id, streak, until) VALUES(1, ?1, ?2) "
                                            "ON CONFLICT(id) DO UPDATE SET streak = ?1, until = ?2");
                lockNow.bind(1, streak + 1).bind(2, now + verdict.waitSeconds).run();
                m_db.execute("DELETE FROM secode_failure");
            }
            auto stored = m_db.prepare("SELECT salt, hash, iterations FROM secode WHERE id = 1");
            if (stored.step()) {
                salt = stored.blob(0);
                expected = stored.blob(1);
                iterations = stored.integer(2);
            }
        });
    }
    if (locked) {
        return verdict;
    }

    std::string hash;
    // A malformed candidate was already recorded as a failure above. CRYPTO_memcmp takes the same
    // time wherever the bytes differ, and an empty expected value (no code set) always refuses.
    const bool accepted = !expected.empty() && isWellFormed(candidate) &&
                          derive(candidate, salt, static_cast<int>(iterations), hash) &&
                          hash.size() == expected.size() &&
                          CRYPTO_memcmp(hash.data(), expected.data(), hash.size()) == 0;
    if (!accepted) {
        verdict.result = Result::Refused;
        return verdict;
    }
    // This also clears a lock that this same try has just started.
    lift();
    return Verdict{Result::Accepted, maxFailures, 0};
}

bool SecodeVault::lift() {
    std::lock_guard lock(m_writerMutex);
    int forgotten = 0;
    m_db.transaction([&] {
        m_db.execute("DELETE FROM secode_failure");
        // changes() counts the rows the last statement removed, so forgotten is above 0 when
        // either table held a row.
        forgotten += m_db.changes();
        m_db.execute("DELETE FROM secode_lock");
        forgotten += m_db.changes();
    });
    return forgotten > 0;
}

} // namespace tally::service
