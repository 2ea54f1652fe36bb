#include "service/SecodeVault.h"

#include <array>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace tally::service {
namespace {

constexpr std::size_t saltSize = 16;
constexpr std::size_t hashSize = 32;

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

SecodeVault::SecodeVault(SqliteDatabase& db, int iterations) : m_db(db), m_iterations(iterations) {}

void SecodeVault::createSchema() {
    m_db.transaction([&] {
        m_db.execute("CREATE TABLE IF NOT EXISTS secode("
                     "id INTEGER PRIMARY KEY CHECK(id = 1), salt BLOB NOT NULL, hash BLOB NOT NULL, "
                     "iterations INTEGER NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS secode_failure(id INTEGER PRIMARY KEY, at INTEGER NOT NULL);"
                     "CREATE INDEX IF NOT EXISTS secode_failure_by_time ON secode_failure(at);");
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

bool SecodeVault::set(const std::string& code) {
    if (!isWellFormed(code)) {
        return false;
    }
    std::array<unsigned char, saltSize> salt{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        return false;
    }
    const std::string saltText(reinterpret_cast<const char*>(salt.data()), salt.size());
    std::string hash;
    if (!derive(code, saltText, m_iterations, hash)) {
        return false;
    }
    auto s = m_db.prepare("INSERT INTO secode(id, salt, hash, iterations) VALUES(1, ?1, ?2, ?3) "
                          "ON CONFLICT(id) DO UPDATE SET salt = ?1, hash = ?2, iterations = ?3");
    s.bindBlob(1, saltText.data(), saltText.size())
        .bindBlob(2, hash.data(), hash.size())
        .bind(3, m_iterations);
    m_db.transaction([&] { s.run(); });
    return true;
}

std::int64_t SecodeVault::recentFailures(std::int64_t now) {
    auto s = m_db.prepare("SELECT count(*) FROM secode_failure WHERE at > ?1");
    s.bind(1, now - failureWindowSeconds);
    s.step();
    return s.integer(0);
}

SecodeVault::Verdict SecodeVault::verify(const std::string& candidate, std::int64_t now) {
    Verdict verdict;
    m_db.transaction([&] {
        auto prune = m_db.prepare("DELETE FROM secode_failure WHERE at <= ?1");
        prune.bind(1, now - failureWindowSeconds).run();
        const std::int64_t failures = recentFailures(now);
        if (failures >= maxFailures) {
            // Locked: the candidate is not even looked at, so trying on tells nothing.
            verdict.result = Result::Locked;
            return;
        }
        bool accepted = false;
        auto stored = m_db.prepare("SELECT salt, hash, iterations FROM secode WHERE id = 1");
        if (stored.step() && isWellFormed(candidate)) {
            std::string hash;
            const std::string expected = stored.blob(1);
            accepted = derive(candidate, stored.blob(0), static_cast<int>(stored.integer(2)), hash) &&
                       hash.size() == expected.size() &&
                       CRYPTO_memcmp(hash.data(), expected.data(), hash.size()) == 0;
        }
        if (accepted) {
            m_db.execute("DELETE FROM secode_failure");
            verdict.result = Result::Accepted;
            return;
        }
        auto record = m_db.prepare("INSERT INTO secode_failure(at) VALUES(?1)");
        record.bind(1, now).run();
        verdict.result = Result::Refused;
        verdict.triesLeft = static_cast<int>(maxFailures - failures - 1);
    });
    return verdict;
}

} // namespace tally::service
