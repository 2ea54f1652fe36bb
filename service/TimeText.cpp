/*
 * Converts between seconds since 1970 and local-time texts. format and day render a timestamp
 * through localTm; parse goes the other way, checking shape, then digits, then ranges, then that
 * mktime gives the same date back; add moves a start time by fixed seconds or by calendar fields;
 * daysLeft rounds a remaining span up to whole days.
 */
#include "service/TimeText.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace tally::service {
namespace {

// localtime_r fills the caller's own tm rather than a shared static one, so threads can call this
// at the same time.
std::tm localTm(std::int64_t seconds) {
    std::tm tm{};
    const auto t = static_cast<std::time_t>(seconds);
    localtime_r(&t, &tm);
    return tm;
}

// The caller keeps at+count within text (parse checks for 19 characters first); out is left
// untouched on any non-digit.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

} // namespace

std::string TimeText::format(std::int64_t seconds) {
    const std::tm tm = localTm(seconds);
    // Room for six full ints, so no field can ever be cut, whatever the calendar hands back.
    std::array<char, 80> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer.data();
}

// The first ten characters are the date part, "yyyy-MM-dd", while the year has four digits.
std::string TimeText::day(std::int64_t seconds) {
    return format(seconds).substr(0, 10);
}

std::optional<std::int64_t> TimeText::parse(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    int year = 0, month = 0, mday = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) || !readDigits(text, 8, 2, mday) ||
        !readDigits(text, 11, 2, hour) || !readDigits(text, 14, 2, minute) ||
        !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || mday < 1 || mday > 31 || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime quietly rolls 31 February over into March; a date that does not come back the
    // same was never a date.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != mday || tm.tm_mon != month - 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> TimeText::add(std::int64_t start, std::string_view unit, int duration) {
    if (unit == "second") {
        return start + duration;
    }
    if (unit == "minute") {
        return start + std::int64_t{duration} * 60;
    }
    if (unit == "hour") {
        return start + std::int64_t{duration} * 3600;
    }
    // Day, week, month and year change calendar fields and let mktime normalise them: 31 January
    // plus one month becomes 31 February, which comes back as 3 March in a non-leap year.
    std::tm tm = localTm(start);
    if (unit == "day") {
        tm.tm_mday += duration;
    } else if (unit == "week") {
        tm.tm_mday += duration * 7;
    } else if (unit == "month") {
        tm.tm_mon += duration;
    } else if (unit == "year") {
        tm.tm_year += duration;
    } else {
        return std::nullopt;
    }
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

int TimeText::daysLeft(std::int64_t now, std::int64_t end) {
    if (end <= now) {
        return 0;
    }
    // Rounds up: 90000 seconds left gives (90000 + 86399) / 86400 = 2 days, and exactly 86400
    // seconds gives 1.
    return static_cast<int>((end - now + 86399) / 86400);
}

} // namespace tally::service
