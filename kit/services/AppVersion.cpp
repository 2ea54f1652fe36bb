/*
 * Reads the version build setting and takes its leading integer as the build number.
 */
#include "kit/services/AppVersion.h"

#include "platform/foundation/BuildSettings.h"

#include <QRegularExpression>

namespace AppVersion {

QString appVersion() {
    return platform::BuildSettings::appVersion();
}

qint64 appBuild() {
    // " -3b" gives -3, and "v2" gives 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?[0-9]+)"));
    const QRegularExpressionMatch m = leading.match(appVersion());
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

} // namespace AppVersion
