#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Images that come with the app, looked up by name in the resources (":/images/<name>", with or
// without its extension).
class UIImage {
public:
    static QImage imageNamed(const QString& name);
    static QImage imageWithData(const QByteArray& data);
    // JPEG bytes at the given quality (0..1); empty for a null image.
    static QByteArray jpegRepresentation(const QImage& image, double quality);
};

} // namespace platform
