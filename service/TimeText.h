#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tally::service {

// Times travel as local-time texts "yyyy-MM-dd HH:mm:ss", the form the app parses and sends;
// the database keeps seconds since 1970 so that comparisons are plain integer comparisons.
class TimeText {
public:
    static std::string format(std::int64_t seconds);
    // Only "yyyy-MM-dd" (launch statistics).
    static std::string day(std::int64_t seconds);
    // Strict: exactly 19 characters, a real calendar date and time; nothing else is accepted.
    static std::optional<std::int64_t> parse(std::string_view text);
    // start + duration units by the calendar ("month" and "year" move the date, not 30 days).
    static std::optional<std::int64_t> add(std::int64_t start, std::string_view unit, int duration);
    // Whole days left until end, rounded up; 0 once end has passed.
    static int daysLeft(std::int64_t now, std::int64_t end);
};

} // namespace tally::service
