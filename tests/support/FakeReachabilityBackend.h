#pragma once

#include "platform/foundation/ReachabilityMonitor.h"

namespace platform {

// A network state that tests set by hand. Installing one in the shared monitor and calling
// setStatus reports the change as the system backend would on its next poll.
class FakeReachabilityBackend final : public ReachabilityBackend {
public:
    explicit FakeReachabilityBackend(int status = ReachabilityMonitor::Unknown) : m_status(status) {}
    int currentStatus() override { return m_status; }

    // Installs a fake in the shared monitor and returns it (owned by the monitor).
    static FakeReachabilityBackend* install(int status);
    // Changes the state and lets the shared monitor see it at once.
    void setStatus(int status);

private:
    int m_status;
};

} // namespace platform
