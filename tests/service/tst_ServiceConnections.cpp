// Connections as an outsider may open them: more than the cap, silent ones that never finish
// their handshake, many sending large bodies slowly. The service stays within its cap and its
// budget of bodies in flight, and keeps answering normal clients.
#include "service/BodyBudget.h"
#include "tests/service/RawTlsExchange.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <arpa/inet.h>
#include <boost/asio/ssl.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using tally::service::BodyBudget;
using tally::servicetest::RawTlsExchange;
using tally::servicetest::ServiceHarness;

namespace {

std::string caFile() {
    return tally::testsupport::TestPki::shared().caCertFile.toStdString();
}

// A request head announcing a body of `bodySize` bytes, for a path that needs no session (and
// reads no body, but the body is still taken in whole before the request is answered).
std::string headWithBody(std::size_t bodySize, bool chunked = false) {
    return std::string(
               "GET //auth/heartbeatServerStateApi HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n") +
           (chunked ? "Transfer-Encoding: chunked\r\n"
                    : "Content-Length: " + std::to_string(bodySize) + "\r\n") +
           "\r\n";
}

// A client that sends a head and the first bytes of its body, then nothing more until it leaves:
// its body stays in flight.
class UnfinishedBody {
public:
    UnfinishedBody(unsigned short port, std::size_t bodySize)
        : m_tls(boost::asio::ssl::context::tls_client), m_stream(m_io, m_tls) {
        namespace asio = boost::asio;
        m_tls.load_verify_file(caFile());
        boost::system::error_code ec;
        m_stream.lowest_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        m_stream.handshake(asio::ssl::stream_base::client, ec);
        asio::write(m_stream, asio::buffer(headWithBody(bodySize) + std::string(100, 'b')), ec);
        m_sent = !ec;
        // Ordering, not a measurement: the service takes the head in before the next client comes.
        QThread::msleep(200);
    }
    ~UnfinishedBody() {
        boost::system::error_code ignored;
        m_stream.lowest_layer().close(ignored);
    }
    UnfinishedBody(const UnfinishedBody&) = delete;
    UnfinishedBody& operator=(const UnfinishedBody&) = delete;

    bool sent() const { return m_sent; }

private:
    boost::asio::io_context m_io;
    boost::asio::ssl::context m_tls;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> m_stream;
    bool m_sent = false;
};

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

    // Each reservation is given back exactly once, however it ends: released twice, moved from,
    // overwritten, destroyed, or outliving its budget.
    void bodyBudgetGivesBackEachReservationOnce() {
        BodyBudget budget(100);
        BodyBudget::Reservation first = budget.reserve(60);
        QVERIFY(first);
        QVERIFY(!budget.reserve(41)); // a refusal takes nothing
        QCOMPARE(budget.reserved(), std::size_t(60));
        BodyBudget::Reservation second = budget.reserve(40);
        QVERIFY(second);
        second.release();
        second.release();
        QCOMPARE(budget.reserved(), std::size_t(60));

        BodyBudget::Reservation moved = std::move(first);
        first.release();
        QCOMPARE(budget.reserved(), std::size_t(60));
        moved = budget.reserve(30); // the one it held goes back
        QCOMPARE(budget.reserved(), std::size_t(30));
        {
            const BodyBudget::Reservation scoped = budget.reserve(70);
            QVERIFY(scoped);
            QCOMPARE(budget.reserved(), std::size_t(100));
        }
        QCOMPARE(budget.reserved(), std::size_t(30));
        moved.release();
        QCOMPARE(budget.reserved(), std::size_t(0));
        QVERIFY(budget.reserve(100));

        auto shortLived = std::make_unique<BodyBudget>(10);
        BodyBudget::Reservation outliving = shortLived->reserve(10);
        shortLived.reset();
        outliving.release(); // safe: the budget's state goes with its last reservation
    }

    // Bodies in flight share one budget: while unfinished bodies hold most of it, a body that
    // does not fit is refused 503 with Retry-After before it is read, a small one is still
    // answered, and once the holders leave, the large body fits again.
    void bodiesBeyondTheBudgetAreRefused_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("statusWhileHeld");
        const std::string large = headWithBody(100'000) + std::string(100'000, 'x');
        QTest::newRow("large body") << QByteArray::fromStdString(large) << 503;
        // Its length is unknown, so it asks for the largest a body may be.
        QTest::newRow("chunked body")
            << QByteArray::fromStdString(headWithBody(0, true) + "5\r\nhello\r\n0\r\n\r\n") << 503;
        QTest::newRow("small body") << QByteArray::fromStdString(headWithBody(1000) + std::string(1000, 's'))
                                    << 200;
        QTest::newRow("no body") << QByteArray("GET //auth/heartbeatServerStateApi HTTP/1.1\r\nHost: "
                                               "localhost\r\nConnection: close\r\n\r\n")
                                 << 200;
    }
    void bodiesBeyondTheBudgetAreRefused() {
        QFETCH(QByteArray, request);
        QFETCH(int, statusWhileHeld);
        ServiceHarness::Options options;
        // Room for the two holders and 64 KiB more; a chunked body asks for 1 MiB.
        options.requestBodies = (1024 + 64) * 1024;
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        std::vector<std::unique_ptr<UnfinishedBody>> holders;
        for (int i = 0; i < 2; ++i) {
            holders.push_back(std::make_unique<UnfinishedBody>(harness.port(), 512 * 1024));
            QVERIFY(holders.back()->sent());
        }

        const RawTlsExchange whileHeld(harness.port(), caFile(), request.toStdString());
        QCOMPARE(whileHeld.status(), statusWhileHeld);
        QVERIFY(whileHeld.closed);
        if (statusWhileHeld == 503) {
            QVERIFY(whileHeld.received.find("Retry-After: 5\r\n") != std::string::npos);
            const nlohmann::json envelope = nlohmann::json::parse(whileHeld.body(), nullptr, false);
            QCOMPARE(envelope.value("code", 0), 503);
        }

        holders.clear();
        // The service learns of their leaving as it reads: a guard against a hang, not a timing.
        int status = 0;
        for (int tries = 0; tries < 50 && status != 200; ++tries) {
            status = RawTlsExchange(harness.port(), caFile(), request.toStdString()).status();
            if (status != 200) {
                QThread::msleep(100);
            }
        }
        QCOMPARE(status, 200);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceConnections)
#include "tst_ServiceConnections.moc"
