// The one piece of the app that uses Qt Multimedia: it plays an alert sound through the default
// audio output. Built as a module of its own that SystemSound loads when a sound first plays, so
// Qt Multimedia and the audio libraries under it cost the start-up nothing.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QHash>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

// Plays the WAV file at localFile (UTF-8) as sound `id`. The players live with the application,
// one per sound, so a sound played again restarts in its own player. Without an audio output
// nothing plays. Main thread only.
extern "C" Q_DECL_EXPORT void tallyPlaySound(quint32 id, const char* localFile) {
    auto* app = QCoreApplication::instance();
    if (!app || !localFile || QMediaDevices::defaultAudioOutput().isNull()) {
        return;
    }
    static QHash<quint32, QPointer<QSoundEffect>> players;
    QPointer<QSoundEffect>& player = players[id];
    if (!player) {
        player = new QSoundEffect(app);
        player->setSource(QUrl::fromLocalFile(QString::fromUtf8(localFile)));
    }
    player->play();
}
