/*
 * Keeps pending blocks in a multimap ordered by due time, then by a running sequence number, so
 * blocks due together run in the order they were scheduled. Installs itself as the main queue's
 * scheduler when made, and uninstalls only if still installed when destroyed.
 */
#include "tests/support/VirtualClock.h"

namespace platform {

VirtualClock::VirtualClock(double startSeconds) : m_now(startSeconds) {
    MainQueue::install(this);
}

VirtualClock::~VirtualClock() {
    if (&MainQueue::scheduler() == this) {
        MainQueue::install(nullptr);
    }
}

void VirtualClock::after(double seconds, QObject* context, std::function<void()> block) {
    Pending p;
    p.context = context;
    p.hasContext = context != nullptr;
    p.block = std::move(block);
    m_pending.emplace(std::make_pair(m_now + (seconds > 0 ? seconds : 0), m_sequence++), std::move(p));
}

void VirtualClock::advance(double seconds) {
    const double end = m_now + (seconds > 0 ? seconds : 0);
    while (!m_pending.empty() && m_pending.begin()->first.first <= end) {
        auto node = m_pending.extract(m_pending.begin());
        m_now = node.key().first;
        Pending& p = node.mapped();
        // A block whose context object has been deleted is dropped without running.
        if (p.hasContext && !p.context) {
            continue;
        }
        p.block();
    }
    m_now = end;
}

} // namespace platform
