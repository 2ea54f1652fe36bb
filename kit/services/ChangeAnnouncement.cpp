#include "kit/services/ChangeAnnouncement.h"

#include "kit/services/AppNotifications.h"
#include "platform/foundation/NotificationCenter.h"

void ChangeAnnouncement::announce(Touches touches, QObject* origin) {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Groups first: a list that shows group names reloads once for the codes that follow.
    if (touches.testFlag(Touch::Groups)) {
        center.post(AppNotifications::refreshGroup(), origin);
    }
    if (touches.testFlag(Touch::Codes)) {
        center.post(AppNotifications::refreshTally(), origin);
    }
    if (touches.testFlag(Touch::ServiceTexts)) {
        center.post(AppNotifications::refreshServiceText(), origin);
    }
}
