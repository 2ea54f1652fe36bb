/*
 * Polls a replaceable backend on the main queue and hands the status to the last-set handler:
 * always on the first poll after a start, and afterwards only on change. A generation counter ties
 * each queued poll to one start, so stopping invalidates polls already waiting.
 */
#include "platform/foundation/ReachabilityMonitor.h"

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/SystemReachabilityBackend.h"

namespace platform {

ReachabilityMonitor::ReachabilityMonitor() : m_backend(std::make_unique<SystemReachabilityBackend>()) {}

ReachabilityMonitor& ReachabilityMonitor::sharedManager() {
    static ReachabilityMonitor* shared = new ReachabilityMonitor;
    return *shared;
}

void ReachabilityMonitor::setReachabilityStatusChangeBlock(std::function<void(int)> block) {
    m_block = std::move(block);
}

void ReachabilityMonitor::setTargetHost(const QString& host) {
    m_targetHost = host;
    if (m_backend) {
        m_backend->setTargetHost(host);
    }
}

void ReachabilityMonitor::startMonitoring() {
    if (m_monitoring) {
        return;
    }
    m_monitoring = true;
    m_reported = false;
    schedulePoll(firstReportDelay);
}

void ReachabilityMonitor::stopMonitoring() {
    m_monitoring = false;
    // Example: start queues a poll with generation 0, and stop makes it 1. A new start queues a
    // poll with 1, while the old one sees 0 and returns, so only one chain of polls runs.
    ++m_generation;
}

void ReachabilityMonitor::setBackend(std::unique_ptr<ReachabilityBackend> backend) {
    stopMonitoring();
    m_block = nullptr;
    m_status = Unknown;
    m_backend = backend ? std::move(backend) : std::make_unique<SystemReachabilityBackend>();
    m_backend->setTargetHost(m_targetHost);
}

void ReachabilityMonitor::schedulePoll(double delay) {
    const quint64 generation = m_generation;
    // With this as context the timer is dropped if the monitor is destroyed. Each run queues the
    // next, pollInterval seconds later.
    MainQueue::after(delay, this, [this, generation] {
        if (generation != m_generation || !m_monitoring) {
            return;
        }
        refresh();
        schedulePoll(pollInterval);
    });
}

void ReachabilityMonitor::refresh() {
    if (!m_monitoring) {
        return;
    }
    const int status = m_backend ? m_backend->currentStatus() : Unknown;
    const bool changed = status != m_status;
    m_status = status;
    // m_reported is cleared by startMonitoring, so the first poll reports even an unchanged
    // status.
    if (changed || !m_reported) {
        m_reported = true;
        report();
    }
}

void ReachabilityMonitor::report() {
    if (m_block) {
        // A copy: the handler may set another handler.
        auto block = m_block;
        block(m_status);
    }
}

} // namespace platform
