#include "kit/screenservices/UnlockResends.h"

#include "kit/services/AppNotifications.h"
#include "kit/services/SessionGuard.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>
#include <deque>
#include <memory>

namespace {

// Main thread only, like every answer handler.
std::deque<UnlockResends::Work> pending;
bool running = false;
QPointer<QObject> observer;

void runNext() {
    if (running || pending.empty()) {
        return;
    }
    UnlockResends::Work work = std::move(pending.front());
    pending.pop_front();
    running = true;
    auto ended = std::make_shared<bool>(false);
    work([ended] {
        if (std::exchange(*ended, true)) {
            return;
        }
        running = false;
        runNext();
    });
}

// After the unlock the lock screen posts "Load_Main_Panel"; the kept work starts once the new
// frame has been built by that posting (its observer came first), so its announcements reach it.
void observeUnlocks() {
    if (observer || !QCoreApplication::instance()) {
        return;
    }
    observer = new QObject(QCoreApplication::instance());
    platform::NotificationCenter::defaultCenter().addObserver(
        observer, AppNotifications::loadMainPanel(),
        [](const platform::Notification&) { platform::MainQueue::after(0, observer, [] { runNext(); }); });
}

} // namespace

void UnlockResends::keep(Work work) {
    if (!work) {
        return;
    }
    observeUnlocks();
    pending.push_back(std::move(work));
    // The session this answer lost is closed right after its handler; a session open by then is a
    // newer one, and the work need not wait for another unlock.
    platform::MainQueue::after(0, observer, [] {
        if (SessionGuard::isSessionOpen()) {
            runNext();
        }
    });
}

int UnlockResends::pendingCount() {
    return int(pending.size());
}

void UnlockResends::clear() {
    pending.clear();
}
