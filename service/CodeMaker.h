#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tally::service {

// The code texts and the duration units of generation.
class CodeMaker {
public:
    // 32 characters without the look-alikes 0/O and 1/I, so a code read aloud or typed from a
    // print-out cannot be mistaken; 32 also divides 256, so every character is equally likely.
    static constexpr std::string_view alphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    static constexpr std::size_t randomLength = 16;

    // randomLength characters from OpenSSL's generator, after the unit's letter when given.
    // nullopt only when the generator itself fails.
    static std::optional<std::string> make(std::optional<char> prefix);

    // The unit keys that generation accepts: those the app offers.
    static bool isUnit(std::string_view unit);
    // "S", "F", "H", "D", "W", "M", "Y": the letter the configuration tab's legend promises.
    static char unitLetter(std::string_view unit);
    // "秒", "分", "时", "天", "周", "月", "年".
    static std::string unitName(std::string_view unit);
    // Display of a code's duration type, for example "7天" or "1月".
    static std::string unitDisplay(std::string_view unit, long long duration);
};

} // namespace tally::service
