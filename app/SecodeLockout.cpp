/*
 * Reads the wait a 429 lock-out answer states from its message and builds the lock line showing
 * until when the entry stays blocked.
 */
#include "app/SecodeLockout.h"

#include <QDateTime>
#include <QRegularExpression>

namespace SecodeLockout {

// Any code but 429, an absent one included, gives nothing, whatever the message says.
std::optional<int> statedWait(std::optional<int> code, const QString& message) {
    if (code != lockedCode) {
        return std::nullopt;
    }
    // Each unit once, as a number of at most six digits right before it.
    static const QRegularExpression parts(QStringLiteral("(\\d{1,6})\\s*(小时|分钟|秒)"));
    qint64 seconds = 0;
    bool stated = false;
    QRegularExpressionMatchIterator it = parts.globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qint64 value = match.captured(1).toLongLong();
        const QString unit = match.captured(2);
        // For example, "请 1 小时 30 分钟后再试" gives 3600 + 1800 = 5400 seconds.
        seconds += unit == QStringLiteral("小时")   ? value * 3600
                   : unit == QStringLiteral("分钟") ? value * 60
                                                    : value;
        stated = true;
    }
    // A message with no unit, a total of zero, or more than seven days gives nothing. The caller
    // then falls back to its own block time.
    if (!stated || seconds <= 0 || seconds > longestWaitSeconds) {
        return std::nullopt;
    }
    return int(seconds);
}

// Both arguments are seconds since the epoch, shown in local time. Only the wall-clock dates are
// compared, not the difference between them.
QString untilText(double untilSeconds, double nowSeconds) {
    const QDateTime until = QDateTime::fromMSecsSinceEpoch(qint64(untilSeconds * 1000));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(qint64(nowSeconds * 1000));
    const QString time = until.toString(QStringLiteral("HH:mm"));
    // If the block ends today, only "HH:mm" is shown. Otherwise month and day come before the
    // time.
    const QString when =
        until.date() == now.date()
            ? time
            : QStringLiteral("%1月%2日 %3").arg(until.date().month()).arg(until.date().day()).arg(time);
    return QStringLiteral("已锁定，请于 %1 后再试").arg(when);
}

} // namespace SecodeLockout
