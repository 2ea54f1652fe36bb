#pragma once

#include <QString>

// The size of a file in megabytes (1,048,576 bytes). No screen calls them: they are kept as part
// of the utility set that Widgets offers every screen.
namespace FileSizes {

// Two decimals ("1.50MB"); "0.00MB" when nothing is there.
QString fileSizeAtPath(const QString& path);
// Whole megabytes, truncated; 0 when nothing is there.
qint64 fileSizeAtPath2(const QString& path);

} // namespace FileSizes
