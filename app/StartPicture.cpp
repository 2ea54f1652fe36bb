/*
 * Starts making the start screen's picture on a worker thread as the launch begins. The picture is
 * read from the cache, or decoded from the bundled JPEG and given the chrome effect. prepare parks
 * the future for the launch size and scale. take hands that future to the start screen when both
 * match, and otherwise begins a new one.
 */
#include "app/StartPicture.h"

#include "platform/media/ChromeEffect.h"

#include <QImageReader>
#include <QResource>
#include <optional>
#include <utility>

namespace {

const QString& picturePath() {
    static const QString path = QStringLiteral(":/images/root.jpg");
    return path;
}

// The size and scale the launch's picture was begun for, compared again in take.
struct Prepared {
    QSize size;
    qreal scale = 1;
    std::shared_future<StartPicture::Picture> picture;
};

// The picture begun for the launch, until the start screen takes it (the main thread only).
std::optional<Prepared>& prepared() {
    static std::optional<Prepared> slot;
    return slot;
}

// Shared, so the image view and the cache store can both wait on the same result.
std::shared_future<StartPicture::Picture> begin(const StartPictureCache::Key& key) {
    return std::async(std::launch::async,
                      [key] {
                          StartPicture::Picture picture{StartPictureCache::load(key)};
                          // A null image means the cache held nothing for this key.
                          if (picture.image.isNull()) {
                              const QSize shown = key.pixels();
                              // Named, so only the JPEG reader is loaded instead of every picture plugin
                              // being asked.
                              QImageReader reader(picturePath(), QByteArrayLiteral("jpeg"));
                              const QSize stored = reader.size();
                              // Only shrinks, and only when the stored picture is larger in both
                              // sides. Expanding keeps the screen covered: 3000x2000 shown in
                              // 1200x1200 becomes 1800x1200.
                              if (stored.width() > shown.width() && stored.height() > shown.height()) {
                                  reader.setScaledSize(stored.scaled(shown, Qt::KeepAspectRatioByExpanding));
                              }
                              picture.image = platform::ChromeEffect::apply(reader.read());
                              // made marks a freshly decoded picture, the only kind the start
                              // screen stores back into the cache.
                              picture.made = true;
                          }
                          return picture;
                      })
        .share();
}

} // namespace

// The key holds the resource's own bytes without copying them, so a changed picture gives a
// different key.
StartPictureCache::Key StartPicture::key(const QSize& size, qreal scale) {
    const QResource resource(picturePath());
    return {
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())),
        size, scale};
}

void StartPicture::prepare(const QSize& size, qreal scale) {
    prepared() = Prepared{size, scale, begin(key(size, scale))};
}

std::shared_future<StartPicture::Picture> StartPicture::take(const QSize& size, qreal scale) {
    // Empties the slot, so a second take never reuses the launch's future.
    std::optional<Prepared> begun = std::exchange(prepared(), std::nullopt);
    if (begun && begun->size == size && qFuzzyCompare(begun->scale, scale)) {
        return begun->picture;
    }
    return begin(key(size, scale));
}
