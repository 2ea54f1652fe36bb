/*
 * Fetches pictures and raw bytes over HttpClient and hands each outcome to the main thread. fetch
 * wraps the caller's handler in a MainQueue hop and passes it to httpTransport, which sends a GET
 * that accepts any content type, stops at maxBytes, and folds success or failure into an Answer.
 * downloadImage checks the mutex-guarded cache first; on a miss it decodes the fetched body with
 * decodeImage and caches only non-null results.
 */
#include "platform/foundation/ImageDownloader.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/MainQueue.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>

namespace platform {
namespace {

void httpTransport(const QString& url, std::function<void(const ImageDownloader::Answer&)> done) {
    HttpRequestOptions options;
    options.acceptAnyContentType = true;
    // The transfer stops at the cap instead of holding a huge answer in memory only to refuse it.
    options.maxAnswerBytes = ImageDownloader::maxBytes;
    HttpClient::request(
        "GET", url, ParameterSet(), options,
        [done](const QByteArray& body) {
            done(ImageDownloader::Answer{true, body, QString()});
        },
        [done](const HttpError& error) {
            done(ImageDownloader::Answer{false, QByteArray(), error.localizedDescription});
        });
}

void fetch(const QString& url, std::function<void(const ImageDownloader::Answer&)> done) {
    // Answers always reach the caller on the main thread.
    auto onMain = [done = std::move(done)](const ImageDownloader::Answer& answer) {
        MainQueue::async([done, answer] { done(answer); });
    };
    httpTransport(url, onMain);
}

} // namespace

ImageDownloader& ImageDownloader::sharedDownloader() {
    // Allocated once and never freed, so fetch handlers that capture this downloader stay valid
    // until the process ends.
    static ImageDownloader* shared = new ImageDownloader;
    return *shared;
}

QImage ImageDownloader::decodeImage(const QByteArray& bytes) {
    // Empty bodies and bodies over 16 MiB are refused before any reader is built.
    if (bytes.isEmpty() || bytes.size() > maxBytes) {
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size in the header is checked before a single pixel is decoded.
    const QSize size = reader.size();
    // The product is taken in qint64 so that large header sizes cannot overflow int: 6001 x 6000 =
    // 36,006,000 exceeds maxPixels (36,000,000) and is refused.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > maxPixels) {
        return QImage();
    }
    QImage image;
    if (!reader.read(&image)) {
        return QImage();
    }
    return image;
}

void ImageDownloader::downloadData(const QString& url, DataCompletion completion) {
    fetch(url, [completion = std::move(completion)](const Answer& answer) {
        if (!completion) {
            return;
        }
        // A body longer than maxBytes gives nullopt just as a failed request does.
        if (answer.ok && answer.body.size() <= maxBytes) {
            completion(answer.body);
        } else {
            completion(std::nullopt);
        }
    });
}

void ImageDownloader::downloadImage(const QString& url, ImageCompletion completion) {
    {
        QMutexLocker lock(&m_mutex);
        if (auto it = m_cache.constFind(url); it != m_cache.constEnd()) {
            const QImage cached = it.value();
            // Even a cache hit completes through MainQueue, so the completion never runs inside
            // this call.
            MainQueue::async([completion, cached] {
                if (completion) {
                    completion(cached, QString());
                }
            });
            return;
        }
    }
    fetch(url, [this, url, completion = std::move(completion)](const Answer& answer) {
        QImage image;
        QString error = answer.error;
        if (answer.ok) {
            image = decodeImage(answer.body);
            // A successful download that does not decode replaces the empty network error with
            // this text.
            if (image.isNull()) {
                error = QStringLiteral("The answer is not a picture.");
            }
        }
        // Failures are not cached, so the next call fetches again; two misses for one URL both
        // fetch, and the later insert wins.
        if (!image.isNull()) {
            QMutexLocker lock(&m_mutex);
            m_cache.insert(url, image);
        }
        if (completion) {
            completion(image, image.isNull() ? error : QString());
        }
    });
}

void ImageDownloader::clearMemoryCache() {
    QMutexLocker lock(&m_mutex);
    m_cache.clear();
}

int ImageDownloader::memoryCacheCount() const {
    QMutexLocker lock(&m_mutex);
    return int(m_cache.size());
}

} // namespace platform
