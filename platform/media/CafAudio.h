#pragma once

#include <QByteArray>
#include <optional>

namespace platform {

// Reads a Core Audio Format file of plain integer samples (the app's alert sound) and writes the
// same samples as a WAV file, the format the desktop's sound player takes. Anything else (other
// encodings, broken or truncated files) gives nothing.
class CafAudio {
public:
    static std::optional<QByteArray> toWav(const QByteArray& caf);
};

} // namespace platform
