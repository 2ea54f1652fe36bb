#pragma once

#include <QString>

// The app-wide notifications, named in one place so that a poster and its observers cannot drift
// apart. The names are the app's own and stay as they are ("Refesh" included).
namespace AppNotifications {

// The window shows the main tab bar.
inline QString loadMainPanel() {
    return QStringLiteral("Load_Main_Panel");
}
// The window shows the lock screen.
inline QString loadSecodePanel() {
    return QStringLiteral("Load_Secode_Panel");
}
// The service accepted a change of codes: every screen that shows codes follows.
inline QString refreshTally() {
    return QStringLiteral("RefeshData_Tally");
}
// The managed-code count was stored anew: the user page redraws it.
inline QString refreshUser() {
    return QStringLiteral("RefeshData_User");
}
// The service accepted a change of groups: every group list follows.
inline QString refreshGroup() {
    return QStringLiteral("RefeshData_Group");
}
// The service accepted a change of the texts it shows to users (notices, jumps, title, tip).
inline QString refreshServiceText() {
    return QStringLiteral("RefeshData_ServiceText");
}

} // namespace AppNotifications
