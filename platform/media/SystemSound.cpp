#include "platform/media/SystemSound.h"

#include "platform/media/CafAudio.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>

namespace platform {
namespace {

QMutex soundMutex;
QStringList calls;
QHash<QString, SystemSound::SoundID> registered;
QHash<SystemSound::SoundID, QUrl> playable;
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

// The WAV files made from the resources live in a private folder of this run.
QTemporaryDir& soundFolder() {
    static QTemporaryDir dir;
    return dir;
}

// The player's form of a sound resource: a WAV file in the private folder.
QUrl writePlayable(const QString& resourcePath, SystemSound::SoundID id) {
    QFile in(resourcePath);
    if (!in.open(QIODevice::ReadOnly) || !soundFolder().isValid()) {
        return {};
    }
    const QByteArray bytes = in.readAll();
    const std::optional<QByteArray> wav = bytes.startsWith("RIFF") ? bytes : CafAudio::toWav(bytes);
    if (!wav) {
        return {};
    }
    QFile out(soundFolder().filePath(QStringLiteral("sound-%1.wav").arg(id)));
    if (!out.open(QIODevice::WriteOnly) || out.write(*wav) != wav->size()) {
        return {};
    }
    return QUrl::fromLocalFile(out.fileName());
}

using PlaySound = void (*)(quint32 id, const char* localFile);

// The player lives in a module of its own with Qt Multimedia behind it, loaded on the first sound:
// first from beside the program, then from where the build put it. Without it the app stays
// silent, which it is anyway where there is no audio output.
PlaySound soundPlayer() {
    static const PlaySound play = [] {
        const QString name = QStringLiteral("tally_sound_player.so");
        for (const QString& path : {QDir(QCoreApplication::applicationDirPath()).filePath(name),
                                    QStringLiteral(TALLY_SOUND_PLAYER_MODULE)}) {
            QLibrary module(path);
            if (auto function = reinterpret_cast<PlaySound>(module.resolve("tallyPlaySound"))) {
                return function;
            }
        }
        Log::write(QStringLiteral("SystemSound: the sound player module cannot be loaded"));
        return PlaySound(nullptr);
    }();
    return play;
}

// Plays a sound where an audio output exists.
void playOnDevice(SystemSound::SoundID id, const QUrl& source) {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || source.isEmpty()) {
        return;
    }
    if (PlaySound play = soundPlayer()) {
        play(id, source.toLocalFile().toUtf8().constData());
    }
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
    playable.insert(id, writePlayable(resourcePath, id));
    return id;
}

QUrl SystemSound::playableSource(SoundID sound) {
    QMutexLocker lock(&soundMutex);
    return playable.value(sound);
}

void SystemSound::playAlertSound(SoundID sound) {
    QUrl source;
    {
        QMutexLocker lock(&soundMutex);
        calls.append(QStringLiteral("alert %1").arg(sound));
        source = playable.value(sound);
    }
    playOnDevice(sound, source);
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
