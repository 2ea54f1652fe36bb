#pragma once

#include <QDateTime>

// The calendar fields of one moment, in the device's calendar and time zone. weekday counts
// from 1 (Sunday) to 7 (Saturday). Years before 1 count on: 0 is the year before 1.
struct DateComponents {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;
    bool operator==(const DateComponents&) const = default;
};

// Date helpers of the date picker. The fields go to the calendar as given and roll over like a
// calendar does: month 13 is January of the next year, day 0 the last day of the previous month.
class DatePickerDates {
public:
    static QDateTime ch_setYear(int year);
    static QDateTime ch_setYear(int year, int month);
    static QDateTime ch_setYear(int year, int month, int day);
    static QDateTime ch_setYear(int year, int month, int day, int hour);
    static QDateTime ch_setYear(int year, int month, int day, int hour, int minute);
    static QDateTime ch_setYear(int year, int month, int day, int hour, int minute, int second);

    static DateComponents ch_getComponents(const QDateTime& date);
    // The number of days of the month that holds the date (0 for an invalid date).
    static int ch_getDays(const QDateTime& date);
};
