/*
 * Derives local dates and minute spans from the app's clock.
 */
#include "kit/services/DateArithmetic.h"

#include "platform/foundation/MainQueue.h"

#include <cmath>

namespace DateArithmetic {

QDateTime now() {
    // The clock's seconds are floored to whole milliseconds, so 1.0005 s becomes 1000 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(platform::Clock::now() * 1000.0)), Qt::LocalTime);
}

QDateTime nextDateWithMonth(int months) {
    return now().addMonths(months);
}

QDateTime nextDateWithDay(int days) {
    return now().addDays(days);
}

qint64 minutIntervalWithBeginDate(const QDateTime& begin, const QDateTime& end) {
    const double seconds = double(begin.msecsTo(end)) / 1000.0;
    // 119 seconds gives 1, and -119 gives -1.
    return qint64(std::trunc(seconds / 60.0));
}

} // namespace DateArithmetic
