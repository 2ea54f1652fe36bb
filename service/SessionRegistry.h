#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tally::service {

// Sessions opened by a correct security code. Only a SHA-256 of each token is kept, so the
// table holds nothing that could be replayed, and a lookup compares digests, not secrets.
// Sessions live in memory: a restart of the service asks for the security code again. Safe to
// use from several threads.
class SessionRegistry {
public:
    static constexpr std::int64_t defaultLifetimeSeconds = 12 * 3600;
    static constexpr std::size_t defaultCapacity = 256;

    explicit SessionRegistry(std::int64_t lifetimeSeconds = defaultLifetimeSeconds,
                             std::size_t capacity = defaultCapacity);

    // A new token: 32 random bytes as 64 lower-case hexadecimal digits. nullopt when the
    // random source fails. The oldest session makes room when the table is full.
    std::optional<std::string> open(std::int64_t now);
    bool isValid(std::string_view token, std::int64_t now);
    // A name of a valid token's session that is no secret (its digest); empty for a token
    // that is not valid.
    std::string keyOf(std::string_view token, std::int64_t now);

private:
    static std::string digest(std::string_view token);

    std::int64_t m_lifetime;
    std::size_t m_capacity;
    std::mutex m_mutex;
    std::map<std::string, std::int64_t> m_expiryByDigest;
};

} // namespace tally::service
