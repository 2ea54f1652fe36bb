#include "platform/media/ChromeEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// A gentle S-curve on each channel: shadows a little deeper, highlights a little brighter. Indexed
// from -256 to 511 so the saturated values need no clamping before the lookup.
struct ToneCurve {
    std::array<quint8, 768> table{};
    ToneCurve() {
        for (int i = 0; i < 768; ++i) {
            const double x = std::clamp(i - 256, 0, 255) / 255.0;
            const double s = x - ChromeEffect::curveDepth * std::sin(2 * M_PI * x);
            const double y = std::clamp(0.5 + (s - 0.5) * ChromeEffect::contrast, 0.0, 1.0);
            table[static_cast<size_t>(i)] = static_cast<quint8>(std::lround(y * 255));
        }
    }
    quint8 operator()(int v) const { return table[static_cast<size_t>(std::clamp(v, -256, 511) + 256)]; }
};

// The effect on one channel for each grey level of its pixel and each value of the channel: the
// saturation and the curve in one lookup. Made once (64 KB, a fraction of the work on one
// picture); the start screen runs the effect on every launch, before its first frame.
struct ChannelTable {
    static constexpr int saturation = ChromeEffect::saturation;
    std::array<quint8, 256 * 256> table{};
    ChannelTable() {
        const ToneCurve curve;
        for (int grey = 0; grey < 256; ++grey) {
            for (int value = 0; value < 256; ++value) {
                table[static_cast<size_t>(grey * 256 + value)] =
                    curve(grey + (((value - grey) * saturation) >> 8));
            }
        }
    }
    const quint8* forGrey(int grey) const { return table.data() + grey * 256; }
};

} // namespace

QString ChromeEffect::parameters() {
    return QStringLiteral("chrome saturation %1 curve %2 contrast %3")
        .arg(saturation)
        .arg(curveDepth)
        .arg(contrast);
}

QImage ChromeEffect::apply(QImage image) {
    if (image.isNull()) {
        return QImage();
    }
    static const ChannelTable channels;
    // An opaque picture stays opaque (RGB32, which a painter draws as it is): as ARGB32 every
    // paint would first convert the whole picture, and the first one start a pool of threads to
    // do it, in the start screen's first frame.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage out = std::move(image).convertToFormat(format);
    const int width = out.width();
    const int height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb px = line[x];
            const int r = qRed(px), g = qGreen(px), b = qBlue(px);
            const quint8* channel = channels.forGrey((77 * r + 150 * g + 29 * b) >> 8);
            line[x] = qRgba(channel[r], channel[g], channel[b], qAlpha(px));
        }
    }
    return out;
}

} // namespace platform
