#include "kit/services/SessionGuard.h"

#include "kit/services/AppNotifications.h"

#include "platform/foundation/NotificationCenter.h"

namespace {

// Main thread only, like every request handler.
quint64 session = 0;
bool open = false;

} // namespace

void SessionGuard::sessionOpened() {
    // A new number, so that answers to requests of earlier sessions are told apart.
    ++session;
    open = true;
}

void SessionGuard::sessionClosed() {
    open = false;
}

bool SessionGuard::isSessionOpen() {
    return open;
}

quint64 SessionGuard::currentSession() {
    return session;
}

void SessionGuard::answerHandled(quint64 sentInSession, std::optional<qint32> code) {
    if (!open || sentInSession != session || code != lostSessionCode) {
        return;
    }
    open = false;
    platform::NotificationCenter::defaultCenter().post(AppNotifications::loadSecodePanel());
}
