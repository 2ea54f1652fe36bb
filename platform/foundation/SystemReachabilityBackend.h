#pragma once

#include "platform/foundation/ReachabilityMonitor.h"

#include <QString>

namespace platform {

// The network state of a Linux system toward one host, read from its routing tables. A loopback
// host (127.0.0.0/8, ::1, "localhost") is always reachable, routes or not. Toward an IPv4 address
// the most specific route that covers it counts; toward a name (or with no host) the default
// route. Reachable when that route's interface is up: WiFi when it is wireless, mobile data when
// it is a cellular modem or a point-to-point link, otherwise counted as WiFi (a local network).
class SystemReachabilityBackend final : public ReachabilityBackend {
public:
    // procRoot and sysRoot point at copies of /proc/net and /sys/class/net in tests.
    explicit SystemReachabilityBackend(const QString& procNet = QStringLiteral("/proc/net"),
                                       const QString& sysClassNet = QStringLiteral("/sys/class/net"));
    int currentStatus() override;
    void setTargetHost(const QString& host) override { m_host = host; }

    static bool isLoopbackHost(const QString& host);

private:
    QString defaultRouteInterface(bool* tablesReadable) const;
    // The interface of the most specific IPv4 route covering the address (as /proc/net/route
    // writes it: network order read as a little-endian number).
    QString routeInterfaceFor(quint32 address, bool* tablesReadable) const;
    int kindOf(const QString& interface) const;

    QString m_procNet;
    QString m_sysClassNet;
    QString m_host;
};

} // namespace platform
