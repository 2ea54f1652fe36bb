#pragma once

#include <QImage>
#include <QString>

namespace platform {

// The chrome photo effect: livelier colours and a firmer contrast, like an old slide film.
class ChromeEffect {
public:
    // The image with the effect; a null image gives a null image. An image handed over (moved or
    // a temporary) is changed where it lies rather than copied first: at a screen's size that is
    // a megabyte less to allocate and touch on the start screen's way to its first frame.
    static QImage apply(QImage image);

    // What the effect does to a picture, as numbers: how much the colours move away from grey (in
    // 1/256 steps), how deep the S-curve on each channel bends and how much it stretches the
    // contrast. A copy of a picture made with other values is another picture.
    static constexpr int saturation = 320;
    static constexpr double curveDepth = 0.06;
    static constexpr double contrast = 1.12;
    // The values above as one text, for whatever keeps the effect's output.
    static QString parameters();
};

} // namespace platform
