#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <optional>

// QR-code images, drawn sharp (one module never blurs into the next). No screen calls them: they
// are kept as part of the utility set that Widgets offers every screen.
namespace QRCodeImages {

// QR code (correction level H) of the text's UTF-8 bytes, scaled sharply to size.width();
// a null image for a missing text.
QImage createQRCode(const std::optional<QString>& text, const QSizeF& size);
// Sharp grey-scale scaling of a one-pixel-per-module image by the requested width (in points,
// rendered at the screen's scale).
QImage scaleImage(const QImage& image, const QSizeF& size);
// QR code (correction level M) with the logo drawn in the middle, a quarter of the side.
QImage createQRCodeWithTargetStr(const QString& text, double size, const QImage& logoImage);
// Sharp grey-scale scaling of a one-pixel-per-module image to a side in pixels.
QImage createNonInterpolatedUIImageFromCIImage(const QImage& image, double size);

} // namespace QRCodeImages
