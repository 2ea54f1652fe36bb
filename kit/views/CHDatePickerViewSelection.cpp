/*
 * Turns the wheels' selected rows into one date and then keeps that date inside the bounds. Each
 * column code names the field its row sets. Twelve-hour columns are combined into the hour. The
 * day is cut to the month's length. The whole date is then compared field by field against the
 * maximum, then the minimum, and replaced by the bound it crosses.
 */
#include "kit/views/CHDatePickerView.h"

// The date picker's selection rule: what date the wheels' selected rows stand for, pulled into the
// month's length and then into the bounds. Calendar arithmetic only; no view is touched.

#include <tuple>

namespace {

auto fields(int y, int mo, int d, int h, int mi, int s) {
    return std::make_tuple(y, mo, d, h, mi, s);
}
auto fields(const DateComponents& c) {
    return fields(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

} // namespace

DatePickerSelection CHDatePickerView::resolveSelection(const QList<int>& codes, const QList<int>& rows,
                                                       const std::optional<QDateTime>& minimumDate,
                                                       const std::optional<QDateTime>& maximumDate) {
    DatePickerSelection s;
    int halfHour = 0;
    int half = 0;
    bool twelveHour = false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // A column without a row gets -1 here, and value() turns that into 0 rather than row plus
        // offset. Rows count from 0, so month row 0 gives January (1), and hour row 4 gives 4.
        const int r = rows.value(i, -1);
        auto value = [r](int plus) { return r < 0 ? 0 : r + plus; };
        switch (codes[i]) {
        case Year:
            s.year = value(1);
            break;
        case Month:
            s.month = value(1);
            break;
        case Day:
            s.day = value(1);
            break;
        case Hour:
            s.hour = value(0);
            break;
        case Minute:
            s.minute = value(0);
            break;
        case Second:
            s.second = value(0);
            break;
        case HourOfHalfDay:
            halfHour = value(0);
            twelveHour = true;
            break;
        case HalfOfDay:
            half = value(0);
            twelveHour = true;
            break;
        default:
            break;
        }
    }
    if (twelveHour) {
        // For example, half row 1 with hour row 3 gives hour 15; this replaces any value an Hour
        // column set.
        s.hour = 12 * half + halfHour;
    }
    // The month length comes from the first of year and month, with the month rolling over. An
    // invalid date gives 0, which skips the cut. For example, February 2023 gives 28, so day 31
    // becomes 28 and clampedDay records 28.
    const int days = DatePickerDates::ch_getDays(DatePickerDates::ch_setYear(s.year, s.month));
    if (days > 0 && s.day > days) {
        s.clampedDay = days;
        s.day = days;
    }
    // All six fields are replaced, not just the ones past the bound, and boundComponents keeps the
    // whole bound.
    auto pullTo = [&s](const DateComponents& bound, DatePickerSelection::Bound which) {
        s.year = bound.year;
        s.month = bound.month;
        s.day = bound.day;
        s.hour = bound.hour;
        s.minute = bound.minute;
        s.second = bound.second;
        s.bound = which;
        s.boundComponents = bound;
    };
    if (maximumDate && maximumDate->isValid()) {
        const DateComponents max = DatePickerDates::ch_getComponents(*maximumDate);
        // Tuples compare lexicographically, year first: 2024-01-01 00:00:00 is past 2023-12-31
        // 23:59:59.
        if (fields(s.year, s.month, s.day, s.hour, s.minute, s.second) > fields(max)) {
            pullTo(max, DatePickerSelection::Bound::Maximum);
        }
    }
    // The minimum is checked after the maximum, so when the minimum is later than the maximum, the
    // minimum's result stands.
    if (minimumDate && minimumDate->isValid()) {
        const DateComponents min = DatePickerDates::ch_getComponents(*minimumDate);
        if (fields(s.year, s.month, s.day, s.hour, s.minute, s.second) < fields(min)) {
            pullTo(min, DatePickerSelection::Bound::Minimum);
        }
    }
    return s;
}
