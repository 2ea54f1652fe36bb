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

// The cookie of a new session, as a client sends it once it has passed the security code.
std::string sessionCookie(const ServiceHarness& harness) {
    const auto answer = harness.newClient()->send("POST", "//auth/verifySecodeApi",
                                                  std::string("secode=") + ServiceHarness::secode);
    return answer.setCookie.substr(0, answer.setCookie.find(';'));
}

// A request head announcing a body of `bodySize` bytes, for a path that reads no body: with a
// session, the body is still taken in whole before the request is answered.
std::string headWithBody(std::size_t bodySize, const std::string& cookie, bool chunked = false) {
    return std::string(
               "GET //auth/heartbeatServerStateApi HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n") +
           (cookie.empty() ? std::string() : "Cookie: " + cookie + "\r\n") +
           (chunked ? "Transfer-Encoding: chunked\r\n"
                    : "Content-Length: " + std::to_string(bodySize) + "\r\n") +
           "\r\n";
}

// A change of a code's remark with a body of `bodySize` bytes, of which `sent` are sent.
std::string remarkChange(std::size_t bodySize, const std::string& cookie, std::size_t sent) {
    return "PUT //auth/updateRemarkApi HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" +
           (cookie.empty() ? std::string() : "Cookie: " + cookie + "\r\n") +
           "Content-Length: " + std::to_string(bodySize) + "\r\n\r\n" +
           ("id=1&remark=" + std::string(bodySize, 'r')).substr(0, sent);
}

// A client that sends a head and the first bytes of its body, then nothing more until it leaves:
// its body stays in flight.
class UnfinishedBody {
public:
    UnfinishedBody(unsigned short port, const std::string& bytes, const char* from = "127.0.0.1")
        : m_tls(boost::asio::ssl::context::tls_client), m_stream(m_io, m_tls) {
        namespace asio = boost::asio;
        m_tls.load_verify_file(caFile());
        boost::system::error_code ec;
        m_stream.lowest_layer().open(asio::ip::tcp::v4(), ec);
        m_stream.lowest_layer().bind({asio::ip::make_address(from), 0}, ec);
        m_stream.lowest_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        m_stream.handshake(asio::ssl::stream_base::client, ec);
        asio::write(m_stream, asio::buffer(bytes), ec);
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
    // Whether the service has ended the connection (a guard against a hang, not a measurement).
    bool closedByService() {
        timeval guard{20, 0};
        ::setsockopt(m_stream.lowest_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        char chunk[4096];
        boost::system::error_code ec;
        while (!ec) {
            m_stream.read_some(boost::asio::buffer(chunk), ec);
        }
        return ec != boost::asio::error::would_block && ec != boost::asio::error::try_again &&
               ec != boost::asio::error::timed_out;
    }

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
        BodyBudget budget(100, 100);
        BodyBudget::Reservation first = budget.reserve(60, "a");
        QVERIFY(first);
        QVERIFY(!budget.reserve(41, "a")); // a refusal takes nothing
        QCOMPARE(budget.reserved(), std::size_t(60));
        BodyBudget::Reservation second = budget.reserve(40, "a");
        QVERIFY(second);
        second.release();
        second.release();
        QCOMPARE(budget.reserved(), std::size_t(60));

        BodyBudget::Reservation moved = std::move(first);
        first.release();
        QCOMPARE(budget.reserved(), std::size_t(60));
        moved = budget.reserve(30, "a"); // the one it held goes back
        QCOMPARE(budget.reserved(), std::size_t(30));
        {
            const BodyBudget::Reservation scoped = budget.reserve(70, "a");
            QVERIFY(scoped);
            QCOMPARE(budget.reserved(), std::size_t(100));
        }
        QCOMPARE(budget.reserved(), std::size_t(30));
        moved.release();
        QCOMPARE(budget.reserved(), std::size_t(0));
        QVERIFY(budget.reserve(100, "a"));

        auto shortLived = std::make_unique<BodyBudget>(10, 10);
        BodyBudget::Reservation outliving = shortLived->reserve(10, "a");
        shortLived.reset();
        outliving.release(); // safe: the budget's state goes with its last reservation
    }

    // One address holds at most its share; what it gives back is its own again, and another
    // address still finds the rest.
    void bodyBudgetKeepsEachAddressToItsShare() {
        BodyBudget budget(100, 40);
        BodyBudget::Reservation first = budget.reserve(30, "a");
        QVERIFY(first);
        QVERIFY(!budget.reserve(11, "a"));
        BodyBudget::Reservation second = budget.reserve(10, "a");
        QVERIFY(second);
        QVERIFY(budget.reserve(40, "b"));
        first.release();
        QVERIFY(budget.reserve(30, "a"));
        QCOMPARE(BodyBudget(99).sharePerAddress(), std::size_t(33));
    }

    // Bodies in flight share one budget: while unfinished bodies hold most of it, a body that
    // does not fit is refused 503 with Retry-After before it is read, a small one is still
    // answered, and once the holders leave, the large body fits again.
    void bodiesBeyondTheBudgetAreRefused_data() {
        QTest::addColumn<int>("bodySize"); // -1: chunked, 0: no body
        QTest::addColumn<int>("statusWhileHeld");
        QTest::newRow("large body") << 100'000 << 503;
        // Its length is unknown, so it asks for the largest a body may be.
        QTest::newRow("chunked body") << -1 << 503;
        QTest::newRow("small body") << 1000 << 200;
        QTest::newRow("no body") << 0 << 200;
    }
    void bodiesBeyondTheBudgetAreRefused() {
        QFETCH(int, bodySize);
        QFETCH(int, statusWhileHeld);
        ServiceHarness::Options options;
        // Room for the two holders and 64 KiB more; a chunked body asks for 1 MiB.
        options.requestBodies = (1024 + 64) * 1024;
        options.requestBodiesPerPeer = options.requestBodies;
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        const std::string cookie = sessionCookie(harness);
        const std::string request = bodySize < 0 ? headWithBody(0, cookie, true) + "5\r\nhello\r\n0\r\n\r\n"
                                    : bodySize == 0 ? "GET //auth/heartbeatServerStateApi HTTP/1.1\r\nHost: "
                                                      "localhost\r\nConnection: close\r\n\r\n"
                                                    : headWithBody(std::size_t(bodySize), cookie) +
                                                          std::string(std::size_t(bodySize), 'x');
        std::vector<std::unique_ptr<UnfinishedBody>> holders;
        for (int i = 0; i < 2; ++i) {
            holders.push_back(std::make_unique<UnfinishedBody>(
                harness.port(), headWithBody(512 * 1024, cookie) + std::string(100, 'b')));
            QVERIFY(holders.back()->sent());
        }

        const RawTlsExchange whileHeld(harness.port(), caFile(), request);
        QCOMPARE(whileHeld.status(), statusWhileHeld);
        QVERIFY(whileHeld.closed);
        if (statusWhileHeld == 503) {
            QVERIFY(whileHeld.received.find("Retry-After: 5\r\n") != std::string::npos);
            const nlohmann::json envelope = nlohmann::json::parse(whileHeld.body(), nullptr, false);
            QCOMPARE(envelope.value("code", 0), 503);
        }

        holders.clear();
        QCOMPARE(statusOnceFree(harness, request), 200);
    }

    // A client without a session reserves nothing, however many bodies it announces: its request
    // is answered from its head and the connection closed, and the owner's small changes and
    // security codes from another address go through.
    void bodiesWithoutASessionTakeNothing() {
        ServiceHarness::Options options;
        options.requestBodies = 1024 * 1024;
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        std::vector<std::unique_ptr<UnfinishedBody>> holders;
        for (int i = 0; i < 4; ++i) {
            holders.push_back(std::make_unique<UnfinishedBody>(
                harness.port(), remarkChange(1024 * 1024, {}, 100), "127.0.0.3"));
            QVERIFY(holders.back()->sent());
            QVERIFY(holders.back()->closedByService());
        }
        holders.push_back(std::make_unique<UnfinishedBody>(harness.port(),
                                                           headWithBody(1024 * 1024, {}) + "b", "127.0.0.3"));

        auto owner = harness.verifiedClient();
        const auto change = owner->send("PUT", "//auth/updateRemarkApi", "id=999&remark=owner");
        QCOMPARE(change.status, 200L);
        QCOMPARE(change.code(), 2); // refused for the unknown code, not for lack of room
        const auto login = harness.newClient()->send("POST", "//auth/verifySecodeApi",
                                                     std::string("secode=") + ServiceHarness::secode);
        QCOMPARE(login.status, 200L);
        QCOMPARE(login.code(), 0);

        // What such a request is told, from its head alone.
        const RawTlsExchange refused(harness.port(), caFile(), remarkChange(1024 * 1024, {}, 100), 0,
                                     "127.0.0.3");
        QCOMPARE(refused.status(), 200);
        QVERIFY(refused.closed);
        QCOMPARE(nlohmann::json::parse(refused.body(), nullptr, false).value("code", 0), 401);
    }

    // The bodies from one address hold at most its share of the budget: the rest stays for
    // everybody else.
    void oneAddressHoldsOnlyItsShare() {
        ServiceHarness::Options options;
        options.requestBodies = 3 * 1024 * 1024;
        options.requestBodiesPerPeer = 1024 * 1024;
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        const std::string cookie = sessionCookie(harness);
        const UnfinishedBody holder(harness.port(), remarkChange(1000 * 1000, cookie, 100), "127.0.0.3");
        QVERIFY(holder.sent());

        const std::string change = remarkChange(100'000, cookie, std::string::npos);
        QCOMPARE(RawTlsExchange(harness.port(), caFile(), change, 0, "127.0.0.3").status(), 503);
        QCOMPARE(RawTlsExchange(harness.port(), caFile(), change, 0, "127.0.0.1").status(), 200);
    }

    // The security code needs no session and so reserves nothing: its body is a few bytes, and a
    // longer one is refused before it is read.
    void securityCodeBodyHasASmallAllowance_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        const auto login = [](const std::string& headers, const std::string& body) {
            return QByteArray::fromStdString(
                "POST //auth/verifySecodeApi HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n" +
                headers + "\r\n" + body);
        };
        const std::string secode = std::string("secode=") + ServiceHarness::secode;
        QTest::newRow("the code") << login("Content-Length: 11\r\n", secode) << 200 << 0;
        QTest::newRow("the code, chunked")
            << login("Transfer-Encoding: chunked\r\n", "b\r\n" + secode + "\r\n0\r\n\r\n") << 200 << 0;
        QTest::newRow("256 bytes") << login("Content-Length: 256\r\n", secode + "&x=" + std::string(246, 'x'))
                                   << 200 << 0;
        QTest::newRow("257 bytes") << login("Content-Length: 257\r\n", secode + "&x=" + std::string(247, 'x'))
                                   << 413 << 413;
        QTest::newRow("1 MiB announced") << login("Content-Length: 1048576\r\n", secode) << 413 << 413;
        QTest::newRow("chunked beyond the allowance")
            << login("Transfer-Encoding: chunked\r\n", "1000\r\n" + std::string(4096, 'x') + "\r\n0\r\n\r\n")
            << 413 << 413;
    }
    void securityCodeBodyHasASmallAllowance() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(int, code);
        const RawTlsExchange exchange(m_harness.port(), caFile(), request.toStdString());
        QCOMPARE(exchange.status(), status);
        QCOMPARE(nlohmann::json::parse(exchange.body(), nullptr, false).value("code", -1), code);
    }

    // A body that arrives slower than the minimum rate is cut, and its part of the budget comes
    // back without its client having to leave.
    void slowBodyIsCut() {
        ServiceHarness::Options options;
        options.requestBodies = 100 * 1024;
        options.requestBodiesPerPeer = options.requestBodies;
        options.bodyGrace = std::chrono::milliseconds(300);
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        const std::string cookie = sessionCookie(harness);
        UnfinishedBody slow(harness.port(), remarkChange(64 * 1024, cookie, 100));
        QVERIFY(slow.sent());
        const std::string change = remarkChange(64 * 1024, cookie, std::string::npos);
        QCOMPARE(RawTlsExchange(harness.port(), caFile(), change).status(), 503);
        QVERIFY(slow.closedByService());
        QCOMPARE(statusOnceFree(harness, change), 200);
    }

private:
    // The status of `request` once the service has taken back what leaving clients held: it
    // learns of their leaving as it reads. A guard against a hang, not a timing.
    static int statusOnceFree(const ServiceHarness& harness, const std::string& request) {
        int status = 0;
        for (int tries = 0; tries < 50 && status != 200; ++tries) {
            status = RawTlsExchange(harness.port(), caFile(), request).status();
            if (status != 200) {
                QThread::msleep(100);
            }
        }
        return status;
    }

    ServiceHarness m_harness;
};

QTEST_GUILESS_MAIN(tst_ServiceConnections)
#include "tst_ServiceConnections.moc"
