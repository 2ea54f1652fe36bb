#pragma once

#include "platform/foundation/ReachabilityMonitor.h"

#include <QString>

namespace platform {

// The network state of a Linux system, read from its routing tables: a default route on an
// interface that is up means reachable, WiFi when that interface is wireless, mobile data when it
// is a cellular modem or a point-to-point link, otherwise counted as WiFi (a local network).
class SystemReachabilityBackend final : public ReachabilityBackend {
public:
    // procRoot and sysRoot point at copies of /proc/net and /sys/class/net in tests.
    explicit SystemReachabilityBackend(const QString& procNet = QStringLiteral("/proc/net"),
                                       const QString& sysClassNet = QStringLiteral("/sys/class/net"));
    int currentStatus() override;

private:
    QString defaultRouteInterface(bool* tablesReadable) const;
    int kindOf(const QString& interface) const;

    QString m_procNet;
    QString m_sysClassNet;
};

} // namespace platform
