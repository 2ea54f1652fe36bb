/*
 * Each accessor wraps one compile-time macro in QStringLiteral, so the text is fixed in the binary
 * and no call reads the environment or a file.
 */
#include "platform/foundation/BuildSettings.h"

namespace platform {

QString BuildSettings::baseUrl() {
    return QStringLiteral(TALLY_BASE_URL);
}

QString BuildSettings::extraCaFile() {
    return QStringLiteral(TALLY_EXTRA_CA_FILE);
}

QString BuildSettings::imageHost() {
    return QStringLiteral(TALLY_IMAGE_HOST);
}

QString BuildSettings::clientIpHost() {
    return QStringLiteral(TALLY_CLIENT_IP_HOST);
}

QString BuildSettings::supportAccount() {
    return QStringLiteral(TALLY_SUPPORT_ACCOUNT);
}

QString BuildSettings::websiteUrl() {
    return QStringLiteral(TALLY_WEBSITE_URL);
}

QString BuildSettings::appVersion() {
    return QStringLiteral(TALLY_APP_VERSION);
}

} // namespace platform
