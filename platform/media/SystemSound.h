#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// System sounds: a short sound resource registered once and played as an alert, and the
// vibration. Every call is recorded (tests read the record). An alert sound plays through the
// default audio output where there is one; without one it is silent, and that is no error. A
// desktop has no vibration: that call is only recorded.
class SystemSound {
public:
    using SoundID = quint32;
    static constexpr SoundID vibrate = 4095;

    // Registers a sound resource (":/sounds/sound.caf"); 0 when the resource is missing or is no
    // sound file.
    static SoundID createSystemSoundID(const QString& resourcePath);
    static void playAlertSound(SoundID sound);
    static void playSystemSound(SoundID sound);

    // The file the player plays for a registered sound (a WAV made from the resource), or an
    // empty URL for an unknown sound.
    static QUrl playableSource(SoundID sound);

    // What was asked for, in order: "register <path>", "alert <id>", "system <id>".
    static QStringList recordedCalls();
    static void clearRecordedCalls();
};

} // namespace platform
