#include "app/StartPictureCache.h"

#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/Log.h"
#include "platform/media/ChromeEffect.h"
#include "platform/uikit/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QWidget>
#include <QtEndian>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr char magic[4] = {'T', 'S', 'P', '2'};
// The magic, the length of the key text, the key text (UTF-8), then width, height, bytes per line
// and image format as little-endian 32-bit numbers, then the pixel lines as they lie in memory.
constexpr qint64 fixedHeader = 4 + 4;
constexpr qint64 pictureHeader = 4 * 4;
// A key text is a few dozen bytes; one that says more is foreign. So is a picture no screen needs.
constexpr quint32 longestKey = 4096;
constexpr quint32 largestSide = 16384;

std::atomic<int> pendingStores{0};

// Everything the picture depends on, as one text: written into the entry and compared on reading,
// so that two keys whose names collide still never hand out each other's picture.
QByteArray keyText(const StartPictureCache::Key& key) {
    return QStringLiteral("app %1; %2; picture %3 bytes %4; screen %5x%6 at %7")
        .arg(platform::BuildSettings::appVersion(), platform::ChromeEffect::parameters())
        .arg(key.source.size())
        .arg(qHash(QByteArrayView(key.source), 0), 16, 16, QLatin1Char('0'))
        .arg(key.size.width())
        .arg(key.size.height())
        .arg(key.scale)
        .toUtf8();
}

QString folderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString entryPath(const QByteArray& text) {
    const QString folder = folderPath();
    if (folder.isEmpty()) {
        return {};
    }
    // A plain hash with a fixed seed: the same on every launch, and cheap on a launch's path.
    return QDir(folder).filePath(
        QStringLiteral("start-picture-%1.raw").arg(qHash(QByteArrayView(text), 0), 16, 16, QLatin1Char('0')));
}

bool keptFormat(quint32 format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

bool readExactly(QFile& file, void* into, qint64 length) {
    return file.read(static_cast<char*>(into), length) == length;
}

// Keeps the newest entries and removes the rest, with what an interrupted write left behind.
void trim(const QDir& folder) {
    const QFileInfoList entries =
        folder.entryInfoList({QStringLiteral("start-picture-*.raw")}, QDir::Files, QDir::Time);
    for (qsizetype i = StartPictureCache::keptEntries; i < entries.size(); ++i) {
        QFile::remove(entries[i].absoluteFilePath());
    }
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo& part :
         folder.entryInfoList({QStringLiteral("start-picture-*.part")}, QDir::Files)) {
        if (part.lastModified() < stale) {
            QFile::remove(part.absoluteFilePath());
        }
    }
}

} // namespace

QImage StartPictureCache::load(const Key& key) {
    const QByteArray text = keyText(key);
    const QString path = entryPath(text);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Read, not mapped: another program may cut or change the file at any moment, and a mapped file
    // cut short faults when its lost pages are drawn. Every length is checked before it is used.
    char head[fixedHeader];
    if (!readExactly(file, head, fixedHeader) || !std::equal(magic, magic + 4, head)) {
        return {};
    }
    const quint32 keyLength = qFromLittleEndian<quint32>(head + 4);
    if (keyLength != quint32(text.size()) || keyLength > longestKey || file.read(keyLength) != text) {
        return {};
    }
    uchar fields[pictureHeader];
    if (!readExactly(file, fields, pictureHeader)) {
        return {};
    }
    const auto field = [&fields](int i) { return qFromLittleEndian<quint32>(fields + 4 * i); };
    const quint32 width = field(0);
    const quint32 height = field(1);
    const quint32 bytesPerLine = field(2);
    const quint32 format = field(3);
    // Nothing is allocated for a picture that the file does not hold whole.
    if (width == 0 || height == 0 || width > largestSide || height > largestSide || !keptFormat(format) ||
        bytesPerLine != width * 4 || file.size() != file.pos() + qint64(bytesPerLine) * height) {
        return {};
    }
    QImage picture{int(width), int(height), QImage::Format(format)};
    if (picture.isNull() || picture.bytesPerLine() != qsizetype(bytesPerLine) ||
        !readExactly(file, picture.bits(), picture.sizeInBytes())) {
        return {};
    }
    return picture;
}

void StartPictureCache::store(const Key& key, const QImage& picture) {
    const QByteArray text = keyText(key);
    const QString path = entryPath(text);
    if (path.isEmpty() || picture.isNull() || !keptFormat(quint32(picture.format()))) {
        return;
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    folder.mkpath(QStringLiteral("."));
    QByteArray header(magic, 4);
    const auto append = [&header](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        header.append(bytes, 4);
    };
    append(quint32(text.size()));
    header.append(text);
    append(quint32(picture.width()));
    append(quint32(picture.height()));
    append(quint32(picture.bytesPerLine()));
    append(quint32(picture.format()));
    // Written under a name of its own and then renamed over the entry, so a reader sees the old
    // entry or the whole new one. No waiting for the disk: an entry lost or cut by a crash is a miss.
    QTemporaryFile part(folder.filePath(QStringLiteral("start-picture-XXXXXX.part")));
    part.setAutoRemove(true);
    const bool written = part.open() && part.write(header) == header.size() &&
                         part.write(reinterpret_cast<const char*>(picture.constBits()),
                                    picture.sizeInBytes()) == picture.sizeInBytes() &&
                         part.flush();
    if (!written || std::rename(QFile::encodeName(part.fileName()).constData(),
                                QFile::encodeName(path).constData()) != 0) {
        platform::Log::write(QStringLiteral("the start picture cannot be kept in %1").arg(path));
        return;
    }
    part.setAutoRemove(false); // it is the entry now
    trim(folder);
}

void StartPictureCache::storeAfterFirstPaint(QWidget* shown, const Key& key,
                                             std::function<QImage()> picture) {
    if (!shown) {
        return;
    }
    // Pending until written or given up, also when the screen goes before its first paint and the
    // block with it.
    ++pendingStores;
    const std::shared_ptr<void> pending(nullptr, [](void*) { --pendingStores; });
    // Once the first paint is done: the first frame pays nothing for the store.
    platform::AfterFirstPaint::run(shown, shown, [key, picture = std::move(picture), pending] {
        const QImage made = picture();
        if (!made.isNull()) {
            QThreadPool::globalInstance()->start(
                [key, made, pending] { StartPictureCache::store(key, made); });
        }
    });
}

void StartPictureCache::waitForStores() {
    const QDeadlineTimer deadline(5000);
    while (pendingStores > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThreadPool::globalInstance()->waitForDone(10);
    }
}
