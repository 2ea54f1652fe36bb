#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Tells where the current network state comes from: the system (real) or a test (fake).
class ReachabilityBackend {
public:
    virtual ~ReachabilityBackend() = default;
    // One of ReachabilityMonitor::Status.
    virtual int currentStatus() = 0;
    // The host the app needs to reach; empty: any host (the network as a whole).
    virtual void setTargetHost(const QString& host) { Q_UNUSED(host); }
};

// Watches whether the network can be reached: -1 undetermined, 0 not reachable, 1 mobile data,
// 2 WiFi (or any other local network). One shared monitor for the app; once monitoring starts it
// reports the current state shortly afterwards and again on every change, always on the main
// thread, to the one handler that was set last.
class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    enum Status { Unknown = -1, NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

    static ReachabilityMonitor& sharedManager();

    // Judges reachability toward this host (the service's) rather than the network as a whole: a
    // loopback host is always reachable, whatever the routes say. Empty: the network as a whole.
    void setTargetHost(const QString& host);
    QString targetHost() const { return m_targetHost; }

    void setReachabilityStatusChangeBlock(std::function<void(int status)> block);
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitoring; }

    // Replaces where the state comes from (tests install a fake); nullptr restores the system's.
    // Also forgets the handler and stops monitoring, so each test starts clean.
    void setBackend(std::unique_ptr<ReachabilityBackend> backend);
    // Reads the state now and reports it if it changed (the poll calls it; fakes may too).
    void refresh();

    // How often the system backend is read while monitoring.
    static constexpr double pollInterval = 2.0;
    // The first report comes this long after monitoring starts.
    static constexpr double firstReportDelay = 0.1;

private:
    ReachabilityMonitor();
    void schedulePoll(double delay);
    void report();

    std::unique_ptr<ReachabilityBackend> m_backend;
    std::function<void(int)> m_block;
    QString m_targetHost;
    int m_status = Unknown;
    bool m_monitoring = false;
    bool m_reported = false;
    quint64 m_generation = 0;
};

} // namespace platform
