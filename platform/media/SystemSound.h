#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// System sounds: a short sound resource registered once and played as an alert, and the
// vibration. A desktop has no vibration and no alert-sound service of ours: every call is
// recorded (tests read the record) and nothing is played.
class SystemSound {
public:
    using SoundID = quint32;
    static constexpr SoundID vibrate = 4095;

    // Registers a sound resource (":/sounds/sound.caf"); 0 when the resource is missing or is no
    // sound file.
    static SoundID createSystemSoundID(const QString& resourcePath);
    static void playAlertSound(SoundID sound);
    static void playSystemSound(SoundID sound);

    // What was asked for, in order: "register <path>", "alert <id>", "system <id>".
    static QStringList recordedCalls();
    static void clearRecordedCalls();
};

} // namespace platform
