#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Dates written as and read from fixed texts.
//
// Fixed-format dates are always written and read in the Gregorian calendar with Latin digits,
// whatever the user's locale, in the device's time zone. "Now" is the app's clock. The stamps of
// now log "currentTimeString =  <text>".
namespace DateTexts {

// "yyyyMMddHHmmss" on the 24-hour clock, so stamps twelve hours apart differ (export file names).
QString getCurrentDate3();
// "yyyy-MM-dd" (the export's worksheet name).
QString getCurrentDate4();

// The fixed "yyyy-MM-dd HH:mm:ss" of every date and time sent to the service or written to a
// file: Gregorian fields, Latin digits, the 24-hour clock, in the device's time zone, whatever
// the locale. An invalid date, or a year outside 1 to 9999, gives the empty text.
QString fixedDateTimeString(const QDateTime& date);
// Reads exactly that form and nothing else: ASCII digits, one blank, hours 00 to 23, no leap
// second, a real calendar day (2024-02-30 is refused). A wall time that the time zone skips
// (the hour lost when daylight saving starts) names no moment and is refused; one it repeats
// (the hour when daylight saving ends) reads as its first occurrence, the earlier moment.
std::optional<QDateTime> fixedDateTimeFromString(const QString& text);

// No screen calls the four below: they are kept as part of the utility set that Widgets offers
// every screen.
// "yyyy-MM-dd HH:mm".
QString formatterDate(const QDateTime& date);
// "yyyy-MM-dd hh:mm:ss", hour on the 12-hour clock without a half-day mark.
QString getCurrentDate();
// "yyyyMMddhhmm", hour on the 12-hour clock.
QString getCurrentDate2();
// Reads "yyyy-MM-dd hh:mm:ss" (12-hour clock, so 12 is the first hour); nothing when the text
// does not fit.
std::optional<QDateTime> formatterDateStr(const QString& text);

} // namespace DateTexts
