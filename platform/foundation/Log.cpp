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
        const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
        std::fprintf(stderr, "%s %s\n", stamp.constData(), line.toUtf8().constData());
    }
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
