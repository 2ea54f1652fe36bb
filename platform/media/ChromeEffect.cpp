#include "platform/media/ChromeEffect.h"

#include <array>
#include <cmath>

namespace platform {
namespace {

// A gentle S-curve on each channel: shadows a little deeper, highlights a little brighter.
const std::array<quint8, 256>& toneCurve() {
    static const std::array<quint8, 256> curve = [] {
        std::array<quint8, 256> c{};
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            const double s = x - 0.06 * std::sin(2 * M_PI * x);
            const double y = std::clamp(0.5 + (s - 0.5) * 1.12, 0.0, 1.0);
            c[i] = static_cast<quint8>(std::lround(y * 255));
        }
        return c;
    }();
    return curve;
}

int clamp255(double v) {
    return static_cast<int>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

QImage ChromeEffect::apply(const QImage& image) {
    if (image.isNull()) {
        return QImage();
    }
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const auto& curve = toneCurve();
    constexpr double saturation = 1.25;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const double r = qRed(px), g = qGreen(px), b = qBlue(px);
            const double grey = 0.299 * r + 0.587 * g + 0.114 * b;
            const int sr = clamp255(grey + (r - grey) * saturation);
            const int sg = clamp255(grey + (g - grey) * saturation);
            const int sb = clamp255(grey + (b - grey) * saturation);
            line[x] = qRgba(curve[sr], curve[sg], curve[sb], qAlpha(px));
        }
    }
    return out;
}

} // namespace platform
