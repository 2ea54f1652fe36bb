#pragma once

#include <QString>

namespace platform {

// Settings fixed when the app is built (CMake cache variables). Nothing changes them at run time.
struct BuildSettings {
    static QString baseUrl() { return QStringLiteral(TALLY_BASE_URL); }
    static QString extraCaFile() { return QStringLiteral(TALLY_EXTRA_CA_FILE); }
    static QString imageHost() { return QStringLiteral(TALLY_IMAGE_HOST); }
    static QString clientIpHost() { return QStringLiteral(TALLY_CLIENT_IP_HOST); }
    static QString supportAccount() { return QStringLiteral(TALLY_SUPPORT_ACCOUNT); }
    static QString websiteUrl() { return QStringLiteral(TALLY_WEBSITE_URL); }
    static QString appVersion() { return QStringLiteral(TALLY_APP_VERSION); }
};

} // namespace platform
