/*
 * Sends each log line to an optional installed sink and, unless echo is off, to standard error
 * behind a millisecond time stamp. All three globals are read and changed only under one mutex,
 * which is also held while the sink runs, so a sink must not call write itself.
 */
#include "platform/foundation/Log.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace platform {
namespace {
QMutex logMutex;
std::function<void(const QString&)> logSink;
bool echo = true;
} // namespace

void Log::write(const QString& line) {
    QMutexLocker lock(&logMutex);
    if (logSink) {
        logSink(line);
    }
    if (echo) {
        const QByteArray stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
        std::fprintf(stderr, "%s %s\n", stamp.constData(), consoleLine(line).toUtf8().constData());
    }
}

// Example: a 1000-character line keeps 400 characters and notes 600 more; if index 399 is a high
// surrogate, the cut moves to 399 and the note says 601.
QString Log::consoleLine(const QString& line) {
    if (line.size() <= consoleLineLength) {
        return line;
    }
    qsizetype cut = consoleLineLength;
    if (line.at(cut - 1).isHighSurrogate()) {
        --cut; // never half a character
    }
    return line.left(cut) + QStringLiteral(" … [%1 more characters not shown]").arg(line.size() - cut);
}

void Log::setSink(std::function<void(const QString&)> sink) {
    QMutexLocker lock(&logMutex);
    logSink = std::move(sink);
}

void Log::setEchoToStderr(bool e) {
    QMutexLocker lock(&logMutex);
    echo = e;
}

} // namespace platform
