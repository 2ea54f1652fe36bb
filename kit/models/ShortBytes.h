#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Comparing and hashing the short byte strings a decode meets by the million: JSON keys and the
// texts of records, mostly under 20 bytes. A call to memcmp or to the standard hash costs more than
// the work itself at these sizes; whole words are read instead (overlapping at the tail).
namespace ShortBytes {

inline std::uint64_t load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint32_t load32(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline bool same(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (b.size() != n) {
        return false;
    }
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8) {
        if (n > 32) {
            return std::memcmp(x, y, n) == 0;
        }
        if (n > 16) {
            return load64(x) == load64(y) && load64(x + 8) == load64(y + 8) &&
                   load64(x + n - 16) == load64(y + n - 16) && load64(x + n - 8) == load64(y + n - 8);
        }
        return load64(x) == load64(y) && load64(x + n - 8) == load64(y + n - 8);
    }
    if (n >= 4) {
        return load32(x) == load32(y) && load32(x + n - 4) == load32(y + n - 4);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return false;
        }
    }
    return true;
}

// Spreads every byte over the result, which is enough to pick a slot of a small table; not meant to
// stand up to chosen input (the tables check equality and only lose a share on a collision).
inline std::size_t hash(std::string_view bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t h = (n + 1) * kMultiplier;
    const auto add = [&h](std::uint64_t word) {
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    };
    for (; n >= 8; p += 8, n -= 8) {
        add(load64(p));
    }
    if (n >= 4) {
        add(load32(p) | (std::uint64_t(load32(p + n - 4)) << 32));
    } else if (n > 0) {
        add(std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[n / 2])) << 8 |
            std::uint64_t(std::uint8_t(p[n - 1])) << 16);
    }
    // The last word's high bytes have reached only the high bits so far; mixed down so that every
    // bit of the result depends on every byte (texts that differ in their last character, like
    // group names numbered 1 to 17, must not share their low bits).
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

} // namespace ShortBytes
