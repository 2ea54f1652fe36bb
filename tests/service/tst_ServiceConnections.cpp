// Connections as an outsider may open them: more than the cap, silent ones that never finish
// their handshake. The service stays within its cap and keeps answering normal clients.
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using tally::servicetest::ServiceHarness;

namespace {

// A plain TCP connection that says nothing: it holds a place until the service closes it.
class SilentConnection {
public:
    // `from`: the loopback address to connect from (every 127.x.y.z is this machine).
    explicit SilentConnection(unsigned short port, const char* from = "127.0.0.1") {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        ::bind(m_fd, reinterpret_cast<const sockaddr*>(&source), sizeof source);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~SilentConnection() { ::close(m_fd); }
    SilentConnection(const SilentConnection&) = delete;
    SilentConnection& operator=(const SilentConnection&) = delete;

    bool connected() const { return m_connected; }
    // Waits (at most `guardSeconds`, a guard against a hang, not a measurement) until the service
    // closes the connection. true when it did.
    bool closedByService(int guardSeconds = 20) const {
        timeval guard{guardSeconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        char byte = 0;
        return ::recv(m_fd, &byte, 1, 0) == 0;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

} // namespace

class tst_ServiceConnections : public QObject {
    Q_OBJECT

private slots:
    void normalClientIsServedBeyondTheCap() {
        constexpr std::size_t cap = 4;
        ServiceHarness harness(ServiceHarness::Options{false, 20, {}, cap});
        QVERIFY2(harness.started(), harness.error().c_str());
        std::vector<std::unique_ptr<SilentConnection>> silent;
        for (std::size_t i = 0; i < cap; ++i) {
            silent.push_back(std::make_unique<SilentConnection>(harness.port()));
            QVERIFY(silent.back()->connected());
        }
        // The cap is full of silent peers; every new client still gets its answer, each time at
        // the cost of the peer that has waited longest.
        for (int i = 0; i < 3; ++i) {
            const auto answer = harness.newClient()->get("//auth/heartbeatServerStateApi");
            QVERIFY2(answer.code() == 0, answer.body.c_str());
        }
        QVERIFY(silent.front()->closedByService());
        // A client that keeps its connection keeps being served.
        auto client = harness.verifiedClient();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(client->get("//auth/groupListApi").code(), 0);
        }
    }

    // One address cannot take every place: beyond its share its own longest-waiting connection
    // makes room, and another address keeps its connection.
    void onePeerMakesRoomFromItsOwnShare() {
        ServiceHarness::Options options;
        options.maxConnections = 8;
        options.connectionsPerPeer = 2;
        ServiceHarness harness(options);
        QVERIFY(harness.started());
        std::vector<std::unique_ptr<SilentConnection>> connections;
        for (const char* from : {"127.0.0.3", "127.0.0.2", "127.0.0.2", "127.0.0.2"}) {
            connections.push_back(std::make_unique<SilentConnection>(harness.port(), from));
            QVERIFY(connections.back()->connected());
            QThread::msleep(50); // accepted in this order
        }
        QVERIFY(connections[1]->closedByService(5)); // well before the handshake limit closes it
        QVERIFY(!connections[0]->closedByService(1));
        QVERIFY(!connections[2]->closedByService(1));
    }

    void manySilentPeersDoNotStopTheService() {
        ServiceHarness harness(ServiceHarness::Options{false, 20, {}, 8});
        QVERIFY(harness.started());
        std::vector<std::unique_ptr<SilentConnection>> silent;
        for (int i = 0; i < 64; ++i) {
            silent.push_back(std::make_unique<SilentConnection>(harness.port()));
        }
        QCOMPARE(harness.newClient()->get("//auth/heartbeatServerStateApi").code(), 0);
        // The ones the cap pushed out were closed, the oldest first.
        QVERIFY(silent.front()->closedByService());
        QVERIFY(silent[40]->closedByService());
    }
};

QTEST_GUILESS_MAIN(tst_ServiceConnections)
#include "tst_ServiceConnections.moc"
