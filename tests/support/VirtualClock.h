#pragma once

#include "platform/foundation/MainQueue.h"

#include <QPointer>
#include <map>

namespace platform {

// A scheduler whose time only moves when told to. Installed by tests: a 300 s lock-out or a
// 3 s retry costs no real time. Blocks run in due order, each at its own due time.
class VirtualClock final : public Scheduler {
public:
    explicit VirtualClock(double startSeconds = 1'800'000'000.0);
    ~VirtualClock() override;

    void after(double seconds, QObject* context, std::function<void()> block) override;
    double now() const override { return m_now; }

    // Moves time forward, running every block that falls due on the way (also blocks that those
    // blocks schedule within the window).
    void advance(double seconds);
    // Runs what is due now (delay 0) without moving time.
    void runDue() { advance(0); }
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> block;
    };
    double m_now;
    quint64 m_sequence = 0;
    std::multimap<std::pair<double, quint64>, Pending> m_pending;
};

} // namespace platform
