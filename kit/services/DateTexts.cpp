#include "kit/services/DateTexts.h"

#include "kit/services/DateArithmetic.h"
#include "platform/foundation/Log.h"

#include <QRegularExpression>
#include <array>

using DateArithmetic::now;

namespace {

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
QString four(int n) {
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}
int hour12(int hour) {
    return hour % 12 == 0 ? 12 : hour % 12;
}

// Fixed formats are written by hand: Gregorian fields, Latin digits, no locale involved.
QString ymd(const QDate& d, const QString& separator) {
    return four(d.year()) + separator + two(d.month()) + separator + two(d.day());
}

QString hms(const QTime& t, int hour) {
    return two(hour) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
}

// The six fields of "yyyy-MM-dd HH:mm:ss" in ASCII digits, nothing when the text has another form.
std::optional<std::array<int, 6>> fixedFields(const QString& text) {
    // \z, not $: a trailing line break is not part of the form.
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    std::array<int, 6> fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i] = m.capturedView(int(i) + 1).toInt();
    }
    return fields;
}

// The moment a local wall time names. Every offset in force around that day is tried, so a time
// the zone skips gives nothing and a time it repeats gives its first occurrence, whatever the Qt
// version's own rule for such times.
std::optional<QDateTime> localMoment(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    std::optional<QDateTime> earliest;
    for (const qint64 probe : {wall - 86400, wall, wall + 86400}) {
        const int offset = QDateTime::fromSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc();
        const QDateTime candidate = QDateTime::fromSecsSinceEpoch(wall - offset, Qt::LocalTime);
        if (candidate.date() == date && candidate.time() == time && (!earliest || candidate < *earliest)) {
            earliest = candidate;
        }
    }
    return earliest;
}

QString logged(const QString& text) {
    platform::Log::write(QStringLiteral("currentTimeString =  ") + text);
    return text;
}

} // namespace

namespace DateTexts {

QString getCurrentDate3() {
    const QDateTime t = now();
    return logged(ymd(t.date(), QString()) + two(t.time().hour()) + two(t.time().minute()) +
                  two(t.time().second()));
}

QString getCurrentDate4() {
    return logged(ymd(now().date(), QStringLiteral("-")));
}

QString fixedDateTimeString(const QDateTime& date) {
    if (!date.isValid()) {
        return QString();
    }
    const QDateTime t = date.toLocalTime();
    if (t.date().year() < 1 || t.date().year() > 9999) {
        return QString(); // four digits cannot hold it, and the reader would refuse it
    }
    return ymd(t.date(), QStringLiteral("-")) + QLatin1Char(' ') + hms(t.time(), t.time().hour());
}

std::optional<QDateTime> fixedDateTimeFromString(const QString& text) {
    const auto f = fixedFields(text);
    if (!f) {
        return std::nullopt;
    }
    return localMoment(QDate((*f)[0], (*f)[1], (*f)[2]), QTime((*f)[3], (*f)[4], (*f)[5]));
}

QString formatterDate(const QDateTime& date) {
    if (!date.isValid()) {
        return QString();
    }
    const QDateTime t = date.toLocalTime();
    return ymd(t.date(), QStringLiteral("-")) + QLatin1Char(' ') + two(t.time().hour()) + QLatin1Char(':') +
           two(t.time().minute());
}

QString getCurrentDate() {
    const QDateTime t = now();
    return logged(ymd(t.date(), QStringLiteral("-")) + QLatin1Char(' ') +
                  hms(t.time(), hour12(t.time().hour())));
}

QString getCurrentDate2() {
    const QDateTime t = now();
    return logged(ymd(t.date(), QString()) + two(hour12(t.time().hour())) + two(t.time().minute()));
}

std::optional<QDateTime> formatterDateStr(const QString& text) {
    const auto f = fixedFields(text);
    // The 12-hour clock has no hour 0; 12 is the first hour of the day.
    if (!f || (*f)[3] < 1 || (*f)[3] > 12) {
        return std::nullopt;
    }
    return localMoment(QDate((*f)[0], (*f)[1], (*f)[2]), QTime((*f)[3] % 12, (*f)[4], (*f)[5]));
}

} // namespace DateTexts
