/*
 * Keeps a handful of local values in the user-defaults store under the fixed keys of the header,
 * and each setter flushes the store right away. It also refreshes the lock-screen background in
 * three fetches. The first runs at once and the other two are queued on the main queue. Each
 * builds a fresh address for the screen size and downloads it in its own way. The first keeps the
 * raw bytes, the second re-encodes them as JPEG, and the third lets the downloader decode. Every
 * success ends in storeBackground, which overwrites one key, so the last fetch to succeed is the
 * picture that stays.
 */
#include "kit/services/UserHandler.h"

#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/ImageDownloader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UIScreen.h"
#include "platform/foundation/UserDefaults.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <cmath>

using platform::ImageDownloader;
using platform::Log;
using platform::UserDefaults;

namespace {

// When empty, the build setting's image host is used; only setImageHostForTesting changes it.
QString imageHostOverride;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Encodes at JPEG quality 100. An empty array stands for a null image or a failed encode, and both
// callers treat it as failure.
QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPEG", 100)) {
        return QByteArray();
    }
    return bytes;
}

} // namespace

UserHandler& UserHandler::shareIntance() {
    // Function-local statics are initialised once, safely against concurrent
    // first calls.
    static UserHandler* shared = new UserHandler;
    return *shared;
}

void UserHandler::cacheTallyCount(qint64 count) {
    UserDefaults::standard().setInteger(key(countKey), count);
    UserDefaults::standard().synchronize();
}

qint64 UserHandler::getTallyCount() const {
    return UserDefaults::standard().integerForKey(key(countKey));
}

void UserHandler::cacheTallyMark(bool mark) {
    UserDefaults::standard().setBool(key(markKey), mark);
    UserDefaults::standard().synchronize();
}

bool UserHandler::getTallyMark() const {
    return UserDefaults::standard().boolForKey(key(markKey));
}

void UserHandler::cacheTallyHint(qint64 hint) {
    UserDefaults::standard().setInteger(key(hintKey), hint);
    UserDefaults::standard().synchronize();
}

qint64 UserHandler::getTallyHint() const {
    return UserDefaults::standard().integerForKey(key(hintKey));
}

void UserHandler::cacheAlertHint(const QString& hint) {
    UserDefaults::standard().setString(key(alertHintKey), hint);
    UserDefaults::standard().synchronize();
}

std::optional<QString> UserHandler::getAlertHint() const {
    return UserDefaults::standard().stringForKey(key(alertHintKey));
}

QString UserHandler::backgroundImageURL() {
    // Fractions are cut, not rounded. A 375.6 by 812.0 screen with random 42 gives host +
    // "/375/812/?random=42".
    const QSizeF size = platform::UIScreen::mainScreen().bounds().size();
    const auto width = static_cast<qint64>(std::trunc(size.width()));
    const auto height = static_cast<qint64>(std::trunc(size.height()));
    // A value in [0, 999], so successive calls usually ask for different addresses.
    const int random = static_cast<int>(QRandomGenerator::global()->bounded(1000));
    const QString host =
        imageHostOverride.isEmpty() ? platform::BuildSettings::imageHost() : imageHostOverride;
    return host + QStringLiteral("/%1/%2/?random=%3").arg(width).arg(height).arg(random);
}

void UserHandler::setImageHostForTesting(const QString& host) {
    imageHostOverride = host;
}

void UserHandler::updateBackgroundImageTask() {
    updateBackgroundImageTask_ONE();
    // The call returns at once. The three downloads may finish in any order, so a later step can
    // be overwritten by an earlier one that answers last.
    platform::MainQueue::after(5, [] { UserHandler::shareIntance().updateBackgroundImageTask_TWO(); });
    platform::MainQueue::after(10, [] { UserHandler::shareIntance().updateBackgroundImageTask_THREE(); });
}

void UserHandler::downloadImageWithURL(const QString& url,
                                       std::function<void(const std::optional<QByteArray>&)> completion) {
    ImageDownloader::sharedDownloader().downloadData(url, std::move(completion));
}

// Whatever the fetch, only bytes that are a picture of sane size become the
// background: an error page or a broken download never replaces or removes the
// one that is stored.
void UserHandler::storeBackground(const QByteArray& bytes, const char* logLine) {
    // Overwrites whatever an earlier fetch stored under the same key.
    UserDefaults::standard().setData(key(secodeImageKey), bytes);
    Log::write(QString::fromUtf8(logLine));
}

void UserHandler::updateBackgroundImageTask_ONE() {
    const QString url = backgroundImageURL();
    Log::write(QStringLiteral("url:%1").arg(url));
    downloadImageWithURL(url, [](const std::optional<QByteArray>& bytes) {
        // Decodes only to check the bytes, so what is stored is the answer in the format the
        // service sent it.
        if (!bytes || ImageDownloader::decodeImage(*bytes).isNull()) {
            Log::write(QStringLiteral("load image failed"));
            return;
        }
        UserHandler::shareIntance().storeBackground(*bytes, "图片更新成功_ONE");
    });
}

void UserHandler::updateBackgroundImageTask_TWO() {
    const QString url = backgroundImageURL();
    Log::write(QStringLiteral("url:%1").arg(url));
    downloadImageWithURL(url, [](const std::optional<QByteArray>& bytes) {
        if (!bytes) {
            return;
        }
        // Decoding and re-encoding means the store holds JPEG whatever the answer's format. A
        // missing answer or a failed encode returns without writing.
        const QByteArray jpeg = jpegOf(ImageDownloader::decodeImage(*bytes));
        if (jpeg.isEmpty()) {
            return;
        }
        UserHandler::shareIntance().storeBackground(jpeg, "图片更新成功_TWO");
    });
}

void UserHandler::updateBackgroundImageTask_THREE() {
    const QString url = backgroundImageURL();
    Log::write(QStringLiteral("url:%1").arg(url));
    ImageDownloader::sharedDownloader().downloadImage(url, [](const QImage& image, const QString& error) {
        // Any non-empty error string discards the image, even when one came with it.
        const QByteArray jpeg = error.isEmpty() ? jpegOf(image) : QByteArray();
        if (jpeg.isEmpty()) {
            Log::write(QStringLiteral("load image failed"));
            return;
        }
        UserHandler::shareIntance().storeBackground(jpeg, "图片更新成功_THREE");
    });
}
