/*
 * Builds QR-code images from text and scales one-pixel-per-module images with smoothing turned
 * off, so every module stays a solid block of grey. createQRCode encodes at level H and scales by
 * a width in points through scaleImage, which also applies the screen's scale.
 * createQRCodeWithTargetStr encodes at level M, scales to a side in pixels through
 * createNonInterpolatedUIImageFromCIImage, and draws a logo over the middle. Every path returns a
 * null image when the input or the computed size is unusable.
 */
#include "kit/screenservices/QRCodeImages.h"

#include "platform/foundation/UIScreen.h"
#include "platform/media/QRCode.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using platform::QRCode;

namespace QRCodeImages {

QImage createQRCode(const std::optional<QString>& text, const QSizeF& size) {
    if (!text) {
        return QImage();
    }
    const QRCode::Matrix matrix = QRCode::encode(text->toUtf8(), QRCode::CorrectionLevel::H);
    // The encoder's image has one pixel per module; only scaleImage sets the final size.
    return scaleImage(QRCode::image(matrix, 1), size);
}

QImage scaleImage(const QImage& image, const QSizeF& size) {
    if (image.isNull() || !(size.width() > 0) || !std::isfinite(size.width())) {
        return QImage();
    }
    // Example: a 25-module image, width 100 points, screen scale 2 gives k 4, factor 8, and a 200
    // by 200 pixel image that still measures 100 points.
    const double screenScale = platform::UIScreen::mainScreen().scale();
    // Only the requested width counts, as for the phone's own scaling.
    const float k =
        std::min(float(size.width()) / float(image.width()), float(size.width()) / float(image.height()));
    const double factor = double(k) * screenScale;
    const double w = std::ceil(image.width() * factor);
    const double h = std::ceil(image.height() * factor);
    // Sizes under one pixel or over 16384 pixels a side give a null image rather than an empty or
    // huge allocation.
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        return QImage();
    }
    QImage out(int(w), int(h), QImage::Format_Grayscale8);
    // White is painted first, so anything the source leaves uncovered reads as a light module.
    out.fill(255);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(factor, factor);
    p.drawImage(QPointF(0, 0), image);
    p.end();
    // With the device pixel ratio set, layouts measure the result in points rather than pixels.
    out.setDevicePixelRatio(screenScale);
    return out;
}

QImage createQRCodeWithTargetStr(const QString& text, double size, const QImage& logoImage) {
    const QRCode::Matrix matrix = QRCode::encode(text.toUtf8(), QRCode::CorrectionLevel::M);
    const QImage code = createNonInterpolatedUIImageFromCIImage(QRCode::image(matrix, 1), size);
    if (code.isNull()) {
        return QImage();
    }
    // The transparent ARGB canvas lets the logo keep its own alpha over the grey code.
    QImage result(code.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.drawImage(QPointF(0, 0), code);
    const double w = code.width();
    const double h = code.height();
    // Example: a 200-pixel code gets a 50-pixel logo whose corner is at (75, 75).
    const double l = w / 4;
    if (!logoImage.isNull()) {
        // Smoothing is switched on only for the logo; the code itself was already scaled sharply.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF((w - l) / 2, (h - l) / 2, l, l), logoImage);
    }
    p.end();
    return result;
}

QImage createNonInterpolatedUIImageFromCIImage(const QImage& image, double size) {
    if (image.isNull() || !(size > 0) || !std::isfinite(size)) {
        return QImage();
    }
    const double k = std::min(size / image.width(), size / image.height());
    // The side is truncated, so a side of 110.9 becomes 110 pixels.
    const int w = int(image.width() * k);
    const int h = int(image.height() * k);
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        return QImage();
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    out.fill(255);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(k, k);
    p.drawImage(QPointF(0, 0), image);
    p.end();
    return out;
}

} // namespace QRCodeImages
