/*
 * Converts a file's byte size (zero when the path is empty or names nothing) to megabytes, either
 * as two-decimal text or as a truncated whole number.
 */
#include "kit/services/FileSizes.h"

#include <QFileInfo>

namespace {

constexpr double kBytesPerMB = 1048576.0;

qint64 sizeAt(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() ? info.size() : 0;
}

} // namespace

namespace FileSizes {

QString fileSizeAtPath(const QString& path) {
    return QString::asprintf("%.2fMB", double(sizeAt(path)) / kBytesPerMB);
}

qint64 fileSizeAtPath2(const QString& path) {
    // For example, 1,572,864 bytes give 1.5, which the cast truncates to 1; the other function
    // shows the same size as "1.50MB".
    return qint64(double(sizeAt(path)) / kBytesPerMB);
}

} // namespace FileSizes
