#include "platform/uikit/UIImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace platform {

namespace {

// The app's own pictures are named for what they are. Read as their suffix says, a picture costs
// no look at the content by every picture plugin, which loads them all (the first named picture is
// read at launch, before the first frame); only a picture that does not read so is looked at.
QImage readNamed(const QString& path) {
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    return image.isNull() ? QImage(path) : image;
}

} // namespace

QImage UIImage::imageNamed(const QString& name) {
    const QString base = QStringLiteral(":/images/") + name;
    for (const QString& candidate : {base, base + QStringLiteral(".png"), base + QStringLiteral(".jpg"),
                                     base + QStringLiteral(".bmp")}) {
        if (QFile::exists(candidate)) {
            QImage image = readNamed(candidate);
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
