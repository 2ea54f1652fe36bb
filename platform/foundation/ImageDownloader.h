#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// Fetches pictures and raw bytes from outside addresses. Pictures are kept in a
// memory cache only (never on disk). Every completion runs on the main thread.
// Only a 2xx answer counts; bytes beyond maxBytes and pictures beyond maxPixels
// are refused before they are decoded.
class ImageDownloader {
public:
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;
    static constexpr qint64 maxPixels = 6000LL * 6000LL;

    // What the network hands back: bytes of a 2xx answer, or an error text.
    struct Answer {
        bool ok = false;
        QByteArray body;
        QString error;
    };
    using DataCompletion = std::function<void(const std::optional<QByteArray>& bytes)>;
    using ImageCompletion = std::function<void(const QImage& image, const QString& error)>;

    static ImageDownloader& sharedDownloader();

    // The bytes of a 2xx answer, or nothing.
    void downloadData(const QString& url, DataCompletion completion);
    // A picture: from the memory cache, else fetched, checked and decoded. On
    // failure the image is null and error says why.
    void downloadImage(const QString& url, ImageCompletion completion);

    void clearMemoryCache();
    int memoryCacheCount() const;

    // Decodes bytes as a picture within the caps; a null image when they are none
    // or too big.
    static QImage decodeImage(const QByteArray& bytes);

private:
    ImageDownloader() = default;
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_cache;
};

} // namespace platform
