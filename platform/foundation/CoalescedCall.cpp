/*
 * The first request schedules m_call through MainQueue::after; later requests are ignored until
 * that run fires.
 */
#include "platform/foundation/CoalescedCall.h"

#include "platform/foundation/MainQueue.h"

namespace platform {

void CoalescedCall::request() {
    if (m_pending) {
        return;
    }
    m_pending = true;
    MainQueue::after(m_seconds, m_context, [this] {
        // Reset before the call, so m_call may itself request a new run.
        m_pending = false;
        m_call();
    });
}

} // namespace platform
