/*
 * Judges reachability on Linux from the routing tables under a proc directory and interface
 * details under a sys directory, both configurable. currentStatus picks an interface: none for a
 * loopback host, the longest-prefix IPv4 route for an address literal, the default route
 * otherwise. kindOf then turns that interface into a status. Unreadable route tables give Unknown,
 * and a readable table with no matching route gives NotReachable.
 */
#include "platform/foundation/SystemReachabilityBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <bit>
#include <optional>

namespace platform {
namespace {

// Route flag bits as the kernel writes them: up, and reject for routes that refuse traffic.
constexpr unsigned routeUp = 0x0001;
constexpr unsigned routeReject = 0x0200;
constexpr int pppType = 512;    // ARPHRD_PPP
constexpr int noneType = 65534; // ARPHRD_NONE: tun devices of cellular modems

// An IPv4 address in dotted form, as /proc/net/route writes addresses; nothing for anything else.
std::optional<quint32> routeTableAddress(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint byte = parts[i].toUInt(&ok, 10);
        if (!ok || byte > 255 || parts[i].isEmpty() || parts[i].size() > 3) {
            return std::nullopt;
        }
        value |= byte << (8 * i);
    }
    return value;
}

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // At most 4096 bytes are read; a missing file reads as empty text.
    return QString::fromLatin1(f.read(4096)).trimmed();
}

} // namespace

SystemReachabilityBackend::SystemReachabilityBackend(const QString& procNet, const QString& sysClassNet)
    : m_procNet(procNet), m_sysClassNet(sysClassNet) {}

// The IPv6 table is read only when IPv4 has no usable default. tablesReadable turns true if either
// file opens, so an empty result with it set means there is no default route.
QString SystemReachabilityBackend::defaultRouteInterface(bool* tablesReadable) const {
    *tablesReadable = false;
    QFile v4(m_procNet + QStringLiteral("/route"));
    if (v4.open(QIODevice::ReadOnly)) {
        *tablesReadable = true;
        QTextStream in(&v4);
        in.readLine(); // header
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
            if (f.size() < 8) {
                continue;
            }
            bool ok = false;
            const unsigned flags = f[3].toUInt(&ok, 16);
            // A default route has destination and mask 00000000 and must be up and not rejecting;
            // f[0] is the interface and f[3] the flags in hex.
            if (ok && f[1] == QLatin1String("00000000") && f[7] == QLatin1String("00000000") &&
                (flags & routeUp) && !(flags & routeReject)) {
                return f[0];
            }
        }
    }
    QFile v6(m_procNet + QStringLiteral("/ipv6_route"));
    if (v6.open(QIODevice::ReadOnly)) {
        *tablesReadable = true;
        QTextStream in(&v6);
        while (!in.atEnd()) {
            const QStringList f = in.readLine().simplified().split(QLatin1Char(' '));
            if (f.size() < 10) {
                continue;
            }
            bool ok = false;
            const unsigned flags = f[8].toUInt(&ok, 16);
            // IPv6 rows are space-separated: a default has a 32-digit all-zero destination and
            // prefix length 00, f[8] holds the flags and f[9] the device, and the loopback device
            // is passed over.
            if (ok && f[0] == QString(32, QLatin1Char('0')) && f[1] == QLatin1String("00") &&
                (flags & routeUp) && !(flags & routeReject) && f[9] != QLatin1String("lo")) {
                return f[9];
            }
        }
    }
    return QString();
}

bool SystemReachabilityBackend::isLoopbackHost(const QString& host) {
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) {
        h = h.mid(1, h.size() - 2);
    }
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost")) ||
        h == QLatin1String("::1")) {
        return true;
    }
    const std::optional<quint32> address = routeTableAddress(h);
    // The first octet is the low byte, so any 127.x.y.z matches.
    return address && (*address & 0xFF) == 127;
}

QString SystemReachabilityBackend::routeInterfaceFor(quint32 address, bool* tablesReadable) const {
    *tablesReadable = false;
    QFile v4(m_procNet + QStringLiteral("/route"));
    if (!v4.open(QIODevice::ReadOnly)) {
        return QString();
    }
    *tablesReadable = true;
    QTextStream in(&v4);
    in.readLine(); // header
    QString best;
    int bestLength = -1;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (f.size() < 8) {
            continue;
        }
        bool okDestination = false, okFlags = false, okMask = false;
        const quint32 destination = f[1].toUInt(&okDestination, 16);
        const unsigned flags = f[3].toUInt(&okFlags, 16);
        const quint32 mask = f[7].toUInt(&okMask, 16);
        if (!okDestination || !okFlags || !okMask || !(flags & routeUp) || (flags & routeReject) ||
            (address & mask) != destination) {
            continue;
        }
        // The count of mask bits is the prefix length; only a strictly longer one replaces the
        // best, so the default route loses to any covering specific route, and among equal lengths
        // the first is kept.
        const int length = std::popcount(mask);
        if (length > bestLength) {
            bestLength = length;
            best = f[0];
        }
    }
    return best;
}

int SystemReachabilityBackend::kindOf(const QString& interface) const {
    // Names come from the kernel's tables; anything odd is not looked up on disk.
    if (interface.isEmpty() || interface.contains(QLatin1Char('/')) ||
        interface.startsWith(QLatin1Char('.'))) {
        return ReachabilityMonitor::NotReachable;
    }
    const QString dir = m_sysClassNet + QLatin1Char('/') + interface;
    // Only an explicit down counts here; a missing file or another state goes on to the checks
    // below.
    if (readText(dir + QStringLiteral("/operstate")) == QLatin1String("down")) {
        return ReachabilityMonitor::NotReachable;
    }
    if (QFileInfo::exists(dir + QStringLiteral("/wireless")) ||
        QFileInfo::exists(dir + QStringLiteral("/phy80211"))) {
        return ReachabilityMonitor::ReachableViaWiFi;
    }
    const QString uevent = readText(dir + QStringLiteral("/uevent"));
    // A missing type file reads as 0, matching neither type constant.
    const int type = readText(dir + QStringLiteral("/type")).toInt();
    if (uevent.contains(QLatin1String("DEVTYPE=wwan")) || type == pppType ||
        (type == noneType &&
         (interface.startsWith(QLatin1String("rmnet")) || interface.startsWith(QLatin1String("wwan")))) ||
        interface.startsWith(QLatin1String("wwan")) || interface.startsWith(QLatin1String("ppp"))) {
        return ReachabilityMonitor::ReachableViaWWAN;
    }
    return ReachabilityMonitor::ReachableViaWiFi;
}

int SystemReachabilityBackend::currentStatus() {
    // The service on this machine needs no network at all.
    if (isLoopbackHost(m_host)) {
        return ReachabilityMonitor::ReachableViaWiFi;
    }
    bool readable = false;
    const std::optional<quint32> address = routeTableAddress(m_host);
    const QString interface =
        address ? routeInterfaceFor(*address, &readable) : defaultRouteInterface(&readable);
    if (!readable) {
        return ReachabilityMonitor::Unknown;
    }
    return kindOf(interface);
}

} // namespace platform
