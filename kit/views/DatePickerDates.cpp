#include "kit/views/DatePickerDates.h"

namespace {

// Qt has no year 0 (1 BC is -1); the picker's fields count on through it like a calendar's.
int toQtYear(qint64 year) {
    return int(year <= 0 ? year - 1 : year);
}
int fromQtYear(int year) {
    return year < 0 ? year + 1 : year;
}

qint64 floorDiv(qint64 a, qint64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

constexpr qint64 secondsPerDay = 24 * 3600;

// The moment that the local clock shows as date and time. A time that the clock skips (it jumps
// forward at the start of summer time) moves on by the length of the jump, as a calendar does:
// 02:30 on the night the clock goes from 02:00 to 03:00 is 03:30.
QDateTime localDateTime(const QDate& date, const QTime& time) {
    const QDateTime direct(date, time, Qt::LocalTime);
    if (direct.isValid()) {
        return direct;
    }
    const qint64 asIfUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // The offset in force before the jump: a day earlier no jump is in between.
    const int offsetBefore =
        QDateTime::fromSecsSinceEpoch(asIfUtc - secondsPerDay, Qt::LocalTime).offsetFromUtc();
    return QDateTime::fromSecsSinceEpoch(asIfUtc - offsetBefore, Qt::LocalTime);
}

} // namespace

QDateTime DatePickerDates::ch_setYear(int year) {
    return ch_setYear(year, 1);
}
QDateTime DatePickerDates::ch_setYear(int year, int month) {
    return ch_setYear(year, month, 1);
}
QDateTime DatePickerDates::ch_setYear(int year, int month, int day) {
    return ch_setYear(year, month, day, 0);
}
QDateTime DatePickerDates::ch_setYear(int year, int month, int day, int hour) {
    return ch_setYear(year, month, day, hour, 0);
}
QDateTime DatePickerDates::ch_setYear(int year, int month, int day, int hour, int minute) {
    return ch_setYear(year, month, day, hour, minute, 0);
}

QDateTime DatePickerDates::ch_setYear(int year, int month, int day, int hour, int minute, int second) {
    // Month overflow moves the year; day, hour, minute and second overflow move on from the
    // first of the month, as a calendar's date-from-components does. The overflow is worked out
    // on the clock's fields: counting elapsed seconds from midnight would be an hour off on a day
    // that changes to or from summer time, and would find no midnight where it is skipped.
    const qint64 monthIndex = qint64(month) - 1;
    const qint64 y = qint64(year) + floorDiv(monthIndex, 12);
    const int m = int(monthIndex - floorDiv(monthIndex, 12) * 12) + 1;
    if (y < -100000 || y > 100000) {
        return QDateTime();
    }
    const qint64 clockSeconds = qint64(hour) * 3600 + qint64(minute) * 60 + qint64(second);
    const qint64 extraDays = floorDiv(clockSeconds, secondsPerDay);
    const QTime time =
        QTime::fromMSecsSinceStartOfDay(int((clockSeconds - extraDays * secondsPerDay) * 1000));
    const QDate first(toQtYear(y), m, 1);
    const QDate date = first.addDays(qint64(day) - 1 + extraDays);
    if (!date.isValid()) {
        return QDateTime();
    }
    return localDateTime(date, time);
}

DateComponents DatePickerDates::ch_getComponents(const QDateTime& date) {
    DateComponents c;
    if (!date.isValid()) {
        return c;
    }
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    c.year = fromQtYear(d.year());
    c.month = d.month();
    c.day = d.day();
    c.hour = t.hour();
    c.minute = t.minute();
    c.second = t.second();
    c.weekday = d.dayOfWeek() % 7 + 1;
    return c;
}

int DatePickerDates::ch_getDays(const QDateTime& date) {
    return date.isValid() ? date.toLocalTime().date().daysInMonth() : 0;
}
