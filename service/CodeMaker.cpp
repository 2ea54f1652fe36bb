/*
 * Generates random code texts and maps unit keys to their letters and display names through one
 * fixed seven-entry table. Each lookup is a linear search over that table, and an unknown key gets
 * a fallback instead of an error.
 */
#include "service/CodeMaker.h"

#include <array>
#include <openssl/rand.h>

namespace tally::service {
namespace {

struct Unit {
    std::string_view key;
    char letter;
    std::string_view name;
};

constexpr std::array<Unit, 7> units{{
    {"second", 'S', "秒"},
    {"minute", 'F', "分"},
    {"hour", 'H', "时"},
    {"day", 'D', "天"},
    {"week", 'W', "周"},
    {"month", 'M', "月"},
    {"year", 'Y', "年"},
}};

const Unit* findUnit(std::string_view key) {
    for (const Unit& unit : units) {
        if (unit.key == key) {
            return &unit;
        }
    }
    return nullptr;
}

} // namespace

std::optional<std::string> CodeMaker::make(std::optional<char> prefix) {
    static_assert(alphabet.size() == 32, "one random byte must map to one character without bias");
    std::array<unsigned char, randomLength> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return std::nullopt;
    }
    std::string code;
    code.reserve(randomLength + 1);
    if (prefix) {
        code.push_back(*prefix);
    }
    for (const unsigned char b : bytes) {
        // Masking keeps the low five bits, an index 0–31 into the 32-character alphabet: byte 0xA7
        // gives index 7, the character '9'.
        code.push_back(alphabet[b & 0x1F]);
    }
    return code;
}

bool CodeMaker::isUnit(std::string_view unit) {
    return findUnit(unit) != nullptr;
}

char CodeMaker::unitLetter(std::string_view unit) {
    const Unit* u = findUnit(unit);
    // An unknown unit gives '?', so a caller still has a letter to pass to make().
    return u ? u->letter : '?';
}

std::string CodeMaker::unitName(std::string_view unit) {
    const Unit* u = findUnit(unit);
    // An unknown key is shown as the key text itself, so unitDisplay("fortnight", 2) gives
    // "2fortnight".
    return u ? std::string(u->name) : std::string(unit);
}

std::string CodeMaker::unitDisplay(std::string_view unit, long long duration) {
    return std::to_string(duration) + unitName(unit);
}

} // namespace tally::service
