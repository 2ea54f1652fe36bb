#pragma once

#include <QDateTime>

// "Now" and simple steps from it, in the device's time zone. "Now" is the app's clock, so tests
// that install a virtual clock move it too.
namespace DateArithmetic {

// The app's clock as a local date and time, to the millisecond.
QDateTime now();

// No screen calls the three below: they are kept as part of the utility set that Widgets offers
// every screen.
QDateTime nextDateWithMonth(int months);
QDateTime nextDateWithDay(int days);
// Whole minutes from begin to end, truncated toward zero (negative when end is earlier).
qint64 minutIntervalWithBeginDate(const QDateTime& begin, const QDateTime& end);

} // namespace DateArithmetic
