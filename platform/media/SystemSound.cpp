#include "platform/media/SystemSound.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace platform {
namespace {

QMutex soundMutex;
QStringList calls;
QHash<QString, SystemSound::SoundID> registered;
SystemSound::SoundID nextId = 1;

// A Core Audio Format file starts with "caff" and a version; that is all we need to know here.
bool looksLikeSound(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = f.read(12);
    return head.startsWith("caff") || (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE");
}

} // namespace

SystemSound::SoundID SystemSound::createSystemSoundID(const QString& resourcePath) {
    QMutexLocker lock(&soundMutex);
    calls.append(QStringLiteral("register ") + resourcePath);
    if (auto it = registered.constFind(resourcePath); it != registered.constEnd()) {
        return it.value();
    }
    if (!looksLikeSound(resourcePath)) {
        return 0;
    }
    const SoundID id = nextId++;
    registered.insert(resourcePath, id);
    return id;
}

void SystemSound::playAlertSound(SoundID sound) {
    QMutexLocker lock(&soundMutex);
    calls.append(QStringLiteral("alert %1").arg(sound));
}

void SystemSound::playSystemSound(SoundID sound) {
    QMutexLocker lock(&soundMutex);
    calls.append(QStringLiteral("system %1").arg(sound));
}

QStringList SystemSound::recordedCalls() {
    QMutexLocker lock(&soundMutex);
    return calls;
}

void SystemSound::clearRecordedCalls() {
    QMutexLocker lock(&soundMutex);
    calls.clear();
}

} // namespace platform
