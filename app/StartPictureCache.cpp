#include "app/StartPictureCache.h"

#include "platform/foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>
#include <array>
#include <memory>

namespace {

constexpr char magic[4] = {'T', 'S', 'P', 'C'};
// The magic, then width, height, bytes per line and image format as little-endian 32-bit numbers,
// then the pixel lines as they lie in memory.
constexpr qint64 headerSize = 4 + 4 * 4;

// A picture no screen needs; a header that says more is foreign.
constexpr quint32 largestSide = 16384;

QString entryPath(const QByteArray& source, const QSize& screen) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) {
        return {};
    }
    // A plain hash with a fixed seed: the same on every launch, and cheap on a launch's path.
    const size_t digest = qHash(QByteArrayView(source), 0);
    return QDir(folder).filePath(QStringLiteral("start-picture-%1-%2-%3x%4-v%5.raw")
                                     .arg(quint64(digest), 16, 16, QLatin1Char('0'))
                                     .arg(source.size())
                                     .arg(screen.width())
                                     .arg(screen.height())
                                     .arg(StartPictureCache::effectVersion));
}

bool keptFormat(quint32 format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

} // namespace

QImage StartPictureCache::load(const QByteArray& source, const QSize& screen) {
    const QString path = entryPath(source, screen);
    auto file = std::make_unique<QFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly) || file->size() < headerSize) {
        return {};
    }
    // Mapped, not read: the picture's pages come straight from the file cache as they are drawn.
    const uchar* bytes = file->map(0, file->size());
    if (!bytes || !std::equal(magic, magic + 4, reinterpret_cast<const char*>(bytes))) {
        return {};
    }
    const auto field = [bytes](int i) { return qFromLittleEndian<quint32>(bytes + 4 + 4 * i); };
    const quint32 width = field(0);
    const quint32 height = field(1);
    const quint32 bytesPerLine = field(2);
    const quint32 format = field(3);
    if (width == 0 || height == 0 || width > largestSide || height > largestSide || !keptFormat(format) ||
        bytesPerLine < width * 4 || bytesPerLine % 4 != 0 ||
        file->size() != headerSize + qint64(bytesPerLine) * qint64(height)) {
        return {};
    }
    // The image keeps the file, and with it the mapping, for as long as it lives.
    QFile* kept = file.release();
    return QImage(
        bytes + headerSize, int(width), int(height), qsizetype(bytesPerLine), QImage::Format(format),
        [](void* mapped) { delete static_cast<QFile*>(mapped); }, kept);
}

void StartPictureCache::store(const QByteArray& source, const QSize& screen, const QImage& picture) {
    const QString path = entryPath(source, screen);
    if (path.isEmpty() || picture.isNull() || !keptFormat(quint32(picture.format()))) {
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::array<char, headerSize> header{};
    std::copy(magic, magic + 4, header.data());
    const std::array<quint32, 4> fields = {quint32(picture.width()), quint32(picture.height()),
                                           quint32(picture.bytesPerLine()), quint32(picture.format())};
    for (int i = 0; i < 4; ++i) {
        qToLittleEndian(fields[size_t(i)], header.data() + 4 + 4 * i);
    }
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(header.data(), headerSize) == headerSize &&
        file.write(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()) ==
            picture.sizeInBytes() &&
        file.commit();
    if (!written) {
        platform::Log::write(QStringLiteral("the start picture cannot be kept in %1").arg(path));
        return;
    }
    // One entry is kept: those of an older picture, screen or effect would never be read again.
    QDir folder = QFileInfo(path).absoluteDir();
    const QString kept = QFileInfo(path).fileName();
    for (const QString& name : folder.entryList({QStringLiteral("start-picture-*")}, QDir::Files)) {
        if (name != kept) {
            folder.remove(name);
        }
    }
}
