#include "platform/uikit/UIImage.h"

#include <QBuffer>
#include <QFile>

namespace platform {

QImage UIImage::imageNamed(const QString& name) {
    const QString base = QStringLiteral(":/images/") + name;
    for (const QString& candidate : {base, base + QStringLiteral(".png"), base + QStringLiteral(".jpg")}) {
        if (QFile::exists(candidate)) {
            QImage image(candidate);
            if (!image.isNull()) {
                return image;
            }
        }
    }
    return QImage();
}

QImage UIImage::imageWithData(const QByteArray& data) {
    QImage image;
    image.loadFromData(data);
    return image;
}

QByteArray UIImage::jpegRepresentation(const QImage& image, double quality) {
    if (image.isNull()) {
        return QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", qBound(0, qRound(quality * 100), 100));
    return bytes;
}

} // namespace platform
