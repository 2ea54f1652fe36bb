/*
 * Keeps sessions as a map from the hex SHA-256 of each token to its expiry time, under one mutex.
 * open draws the random bytes before taking the lock, drops expired entries, evicts the earliest
 * expiry until there is room, and stores the new digest. keyOf hashes outside the lock, looks the
 * digest up, and erases an entry it finds expired.
 */
#include "service/SessionRegistry.h"

#include <algorithm>
#include <array>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace tally::service {
namespace {

std::string hex(const unsigned char* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, then low, so the byte 0xA3 becomes "a3".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

} // namespace

SessionRegistry::SessionRegistry(std::int64_t lifetimeSeconds, std::size_t capacity)
    : m_lifetime(lifetimeSeconds), m_capacity(std::max<std::size_t>(capacity, 1)) {}

std::string SessionRegistry::digest(std::string_view token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int size = 0;
    EVP_Digest(token.data(), token.size(), md.data(), &size, EVP_sha256(), nullptr);
    return hex(md.data(), size);
}

std::optional<std::string> SessionRegistry::open(std::int64_t now) {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    // An expiry equal to now already counts as expired, as in keyOf.
    std::erase_if(m_expiryByDigest, [now](const auto& entry) { return entry.second <= now; });
    // A linear scan picks the entry with the earliest expiry each time.
    while (m_expiryByDigest.size() >= m_capacity) {
        const auto oldest =
            std::min_element(m_expiryByDigest.begin(), m_expiryByDigest.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        m_expiryByDigest.erase(oldest);
    }
    std::string token = hex(bytes.data(), bytes.size());
    m_expiryByDigest[digest(token)] = now + m_lifetime;
    return token;
}

bool SessionRegistry::isValid(std::string_view token, std::int64_t now) {
    return !keyOf(token, now).empty();
}

std::string SessionRegistry::keyOf(std::string_view token, std::int64_t now) {
    // Two hex digits per random byte give 64; any other length is refused before any hashing.
    if (token.size() != 64) {
        return {};
    }
    const std::string key = digest(token);
    std::lock_guard lock(m_mutex);
    const auto it = m_expiryByDigest.find(key);
    if (it == m_expiryByDigest.end()) {
        return {};
    }
    if (it->second <= now) {
        m_expiryByDigest.erase(it);
        return {};
    }
    return key;
}

} // namespace tally::service
