/*
 * Tests SystemReachabilityBackend against fake routing and interface files written into a
 * temporary directory, whose proc and sys paths the backend takes in place of the system ones.
 * Each row gives a target host and a routing table in the /proc/net/route text layout. The slot
 * then compares currentStatus() with the expected number.
 */
#include "platform/foundation/ReachabilityMonitor.h"
#include "platform/foundation/SystemReachabilityBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {

// Header line of the routing-table text; every table the rows use starts with it, and the one
// called none holds nothing else.
const QByteArray kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Builds one route row: destination and mask as eight hex digits, a zero gateway, flags 0001, and
// zero counters, MTU, window and IRTT.
QByteArray route(const char* iface, const char* destination, const char* mask) {
    return QByteArray(iface) + "\t" + destination + "\t00000000\t0001\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}

// Creates the parent directories first, and succeeds only if the file opens and every byte is
// written.
bool writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

// Reachability is judged toward the service's host: a service on this machine needs no route.
class TestReachability : public QObject {
    Q_OBJECT
private slots:
    void judgedTowardTheServiceHost_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("routes"); // null: no routing tables at all
        QTest::addColumn<int>("status");
        const QByteArray none = kHeader;
        const QByteArray lanOnly = kHeader + route("eth0", "0000000A", "000000FF"); // 10.0.0.0/8
        const QByteArray withDefault = lanOnly + route("eth0", "00000000", "00000000");
        // Loopback hosts, whether given by name, IPv4, IPv6 or bracketed IPv6, expect 2 with no
        // routes, and even with no routing files at all.
        QTest::newRow("127.0.0.1 without any route") << "127.0.0.1" << none << 2;
        QTest::newRow("localhost without any route") << "localhost" << none << 2;
        QTest::newRow("::1 without routing tables") << "::1" << QByteArray() << 2;
        QTest::newRow("[::1]") << "[::1]" << none << 2;
        QTest::newRow("elsewhere in 127/8") << "127.8.9.10" << none << 2;
        QTest::newRow("LAN address by its own route") << "10.1.2.3" << lanOnly << 2;
        // Other hosts need a route covering them: a LAN address matches its own route, any other
        // address expects 2 only once a default route exists, and so does a name.
        QTest::newRow("address outside every route") << "192.0.2.7" << lanOnly << 0;
        QTest::newRow("address by the default route") << "192.0.2.7" << withDefault << 2;
        QTest::newRow("name without a default route") << "tally.example.com" << lanOnly << 0;
        QTest::newRow("name by the default route") << "tally.example.com" << withDefault << 2;
        QTest::newRow("not an address") << "127.0.0.300" << lanOnly << 0;
    }
    void judgedTowardTheServiceHost() {
        QFETCH(QString, host);
        QFETCH(QByteArray, routes);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString proc = dir.filePath(QStringLiteral("proc"));
        const QString sys = dir.filePath(QStringLiteral("sys"));
        // A null routes column writes neither route file, unlike an empty table that holds only
        // the header.
        if (!routes.isNull()) {
            QVERIFY(writeFile(proc + QStringLiteral("/route"), routes));
            QVERIFY(writeFile(proc + QStringLiteral("/ipv6_route"), QByteArray()));
        }
        // Every row has eth0 present and up in the fake sys tree, so only the host and the routes
        // vary.
        QVERIFY(writeFile(sys + QStringLiteral("/eth0/operstate"), "up\n"));
        QVERIFY(writeFile(sys + QStringLiteral("/eth0/type"), "1\n"));
        SystemReachabilityBackend backend(proc, sys);
        backend.setTargetHost(host);
        QCOMPARE(backend.currentStatus(), status);
    }
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_Reachability.moc"
