/*
 * Test network backend whose status the test sets by hand; install() puts it into the shared
 * reachability monitor, which then owns it.
 */
#include "tests/support/FakeReachabilityBackend.h"

namespace platform {

FakeReachabilityBackend* FakeReachabilityBackend::install(int status) {
    auto fake = std::make_unique<FakeReachabilityBackend>(status);
    // The raw pointer is taken before the move hands ownership to the monitor.
    FakeReachabilityBackend* raw = fake.get();
    ReachabilityMonitor::sharedManager().setBackend(std::move(fake));
    return raw;
}

void FakeReachabilityBackend::setStatus(int status) {
    m_status = status;
    ReachabilityMonitor::sharedManager().refresh();
}

} // namespace platform
