#pragma once

#include <QString>

namespace platform {

// Settings fixed when the app is built (CMake cache variables). Nothing changes them at run time.
// Their values are compiled into BuildSettings.cpp alone, so that another address or port
// rebuilds that one file and relinks instead of recompiling everything that includes this header.
struct BuildSettings {
    static QString baseUrl();
    static QString extraCaFile();
    static QString imageHost();
    static QString clientIpHost();
    static QString supportAccount();
    static QString websiteUrl();
    static QString appVersion();
};

} // namespace platform
