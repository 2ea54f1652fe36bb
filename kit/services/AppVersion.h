#pragma once

#include <QString>

// The app's version, a build setting.
namespace AppVersion {

// The version text (the user page shows it).
QString appVersion();
// The leading number of the version (the app has no separate build number). No screen calls it:
// it is kept as part of the utility set that Widgets offers every screen.
qint64 appBuild();

} // namespace AppVersion
