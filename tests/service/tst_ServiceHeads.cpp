// Request heads that cannot be served: too large, malformed, or with a body length that two
// readers could take two ways. Each is answered with its HTTP status and the envelope, and the
// connection is closed, so a client can tell a refusal from a network fault.
#include "tests/service/RawTlsExchange.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

using tally::servicetest::RawTlsExchange;
using tally::servicetest::ServiceHarness;

namespace {

const std::string bigText(100 * 1024, 'a');

std::string head(const std::string& requestLine, const std::string& headers = {}) {
    return requestLine + "\r\nHost: localhost\r\n" + headers + "\r\n";
}

// `count` header fields of `valueSize` bytes each, so that a head of any size can be built from
// fields of any size.
std::string fields(int count, std::size_t valueSize) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += "X-" + std::to_string(i) + ": " + std::string(valueSize, 'v') + "\r\n";
    }
    return all;
}

const std::string heartbeat = "GET //auth/heartbeatServerStateApi HTTP/1.1";

// A head that never ends: the request line, then `bytes` of fields of the given size, and never
// the blank line. Eight-byte fields ("X-A: b") end exactly where 4 KB and 16 KB writes end.
std::string endlessHead(const std::string& requestLine, std::size_t bytes, std::size_t fieldSize) {
    const std::string field = "X-A: " + std::string(fieldSize - 7, 'b') + "\r\n";
    std::string all = requestLine + "\r\nHost: x\r\n";
    while (all.size() < bytes) {
        all += field;
    }
    return all;
}

// The most memory this process has held so far, in KiB.
long peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

} // namespace

class tst_ServiceHeads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_harness.started(), m_harness.error().c_str()); }

    void brokenHeadIsAnsweredAndClosed_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const std::string post = "POST //auth/batchDeleteTallyApi HTTP/1.1";
        QTest::newRow("100 KB header")
            << QByteArray::fromStdString(
                   head("GET //auth/heartbeatServerStateApi HTTP/1.1", "X-Big: " + bigText + "\r\n"))
            << 431;
        QTest::newRow("many headers")
            << QByteArray::fromStdString(head("GET //auth/heartbeatServerStateApi HTTP/1.1",
                                              [] {
                                                  std::string many;
                                                  for (int i = 0; i < 2000; ++i) {
                                                      many += "X-" + std::to_string(i) + ": 1\r\n";
                                                  }
                                                  return many;
                                              }()))
            << 431;
        QTest::newRow("100 KB target")
            << QByteArray::fromStdString(head("GET //auth/queryTallyApi?id=" + bigText + " HTTP/1.1")) << 414;
        QTest::newRow("9 KB target") << QByteArray::fromStdString(
                                            head("GET //auth/queryTallyApi?id=" + std::string(9 * 1024, '1') +
                                                 " HTTP/1.1"))
                                     << 414;
        QTest::newRow("garbage request line") << QByteArray::fromStdString(head("\x01\x02garbage")) << 400;
        QTest::newRow("no target") << QByteArray::fromStdString(head("GET HTTP/1.1")) << 400;
        QTest::newRow("unknown version") << QByteArray::fromStdString(head("GET / HTTP/7.3")) << 400;
        QTest::newRow("length and chunked")
            << QByteArray::fromStdString(head(post, "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") +
                                         "0\r\n\r\n")
            << 400;
        QTest::newRow("chunked and length")
            << QByteArray::fromStdString(head(post, "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n") +
                                         "0\r\n\r\n")
            << 400;
        QTest::newRow("two lengths")
            << QByteArray::fromStdString(head(post, "Content-Length: 5\r\nContent-Length: 6\r\n") + "123456")
            << 400;
        QTest::newRow("unknown coding")
            << QByteArray::fromStdString(head(post, "Transfer-Encoding: gzip\r\n") + "GET / HTTP/1.1\r\n\r\n")
            << 400;
        // Read as chunked, the body would reach the handler still gzip-coded.
        QTest::newRow("a coding before chunked")
            << QByteArray::fromStdString(head(post, "Transfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n")
            << 400;
        QTest::newRow("chunked twice")
            << QByteArray::fromStdString(
                   head(post, "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n")
            << 400;
        QTest::newRow("many tiny fields")
            << QByteArray::fromStdString(head(heartbeat, fields(150, 1))) << 431;
    }
    void brokenHeadIsAnsweredAndClosed() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const RawTlsExchange exchange(m_harness.port(), caFile(), request.toStdString());
        QCOMPARE(exchange.status(), status);
        QVERIFY(exchange.closed);
        QVERIFY(exchange.received.find("Connection: close\r\n") != std::string::npos);
        // Exactly one answer: nothing after the refusal was read as a request of its own.
        QCOMPARE(exchange.received.find("HTTP/1.1", 1), std::string::npos);
        const nlohmann::json envelope = nlohmann::json::parse(exchange.body(), nullptr, false);
        QCOMPARE(envelope.value("code", 0), status);
        const std::map<int, std::string> messages{
            {400, "请求格式不正确"}, {414, "请求地址过长"}, {431, "请求头过大"}};
        QCOMPARE(envelope.value("message", std::string()), messages.at(status));
    }

    // The limits count the whole head however the client cuts its writes: fields split across
    // writes are counted as they are taken in, not only while they wait unparsed.
    void headCutIntoWritesIsCounted_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<int>("status");
        // Fields of 1000 bytes in 4 KB writes: every write ends in the middle of a field.
        QTest::newRow("32 KB in 4 KB writes")
            << QByteArray::fromStdString(head(heartbeat, fields(32, 1000))) << 4096 << 431;
        QTest::newRow("1 MB in 4 KB writes")
            << QByteArray::fromStdString(head(heartbeat, fields(1000, 1000))) << 4096 << 431;
        QTest::newRow("small fields in 4 KB writes")
            << QByteArray::fromStdString(head(heartbeat, fields(4000, 1))) << 4096 << 431;
        QTest::newRow("tiny fields one byte a write")
            << QByteArray::fromStdString(head(heartbeat, fields(150, 1))) << 1 << 431;
        QTest::newRow("15 KB in 1 KB writes")
            << QByteArray::fromStdString(head(heartbeat, fields(15, 900) + "Connection: close\r\n")) << 1024
            << 200;
        QTest::newRow("90 fields in 100 byte writes")
            << QByteArray::fromStdString(head(heartbeat, fields(90, 10) + "Connection: close\r\n")) << 100
            << 200;
        // A head over the limit is refused as soon as the limit is reached, whatever its fields
        // look like and however it is cut: the service never waits for the end of a head it will
        // refuse, and only a long request line is called a long address.
        const auto row = [](const char* name, const std::string& bytes, int pieceSize, int status) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes) << pieceSize << status;
        };
        row("endless tiny fields, one write", endlessHead(heartbeat, 1024 * 1024, 8), 0, 431);
        row("endless tiny fields, 4 KB writes", endlessHead(heartbeat, 1024 * 1024, 8), 4096, 431);
        row("endless tiny fields, 1-byte writes", endlessHead(heartbeat, 20 * 1024, 8), 1, 431);
        row("endless large fields, 4 KB writes", endlessHead(heartbeat, 1024 * 1024, 1000), 4096, 431);
        row("endless large fields, 1-byte writes", endlessHead(heartbeat, 20 * 1024, 1000), 1, 431);
        row("endless many fields, 100 byte writes", endlessHead(heartbeat, 64 * 1024, 20), 100, 431);
        row("long request line, 4 KB writes", "GET //auth/queryTallyApi?id=" + std::string(64 * 1024, '1'),
            4096, 414);
        row("long request line, 1-byte writes", "GET //auth/queryTallyApi?id=" + std::string(20 * 1024, '1'),
            1, 414);
        row("101 fields", head(heartbeat, fields(100, 1)), 0, 431);
        row("100 fields", head(heartbeat, fields(98, 1) + "Connection: close\r\n"), 0, 200);
    }
    void headCutIntoWritesIsCounted() {
        QFETCH(QByteArray, request);
        QFETCH(int, pieceSize);
        QFETCH(int, status);
        const RawTlsExchange exchange(m_harness.port(), caFile(), request.toStdString(),
                                      static_cast<std::size_t>(pieceSize));
        QCOMPARE(exchange.status(), status);
        QVERIFY(exchange.closed);
        const nlohmann::json envelope = nlohmann::json::parse(exchange.body(), nullptr, false);
        QCOMPARE(envelope.value("code", -1), status == 200 ? 0 : status);
    }

    // Heads that never end, from several connections at once, cost the service no more than its
    // buffers: what arrives beyond the head limit is never kept, field by field or otherwise.
    void endlessHeadsKeepNothing() {
        constexpr int connections = 6;
        const std::string request = endlessHead(heartbeat, 2 * 1024 * 1024, 8);
        const long before = peakResidentKiB();
        std::vector<std::thread> clients;
        std::atomic<int> refused{0};
        for (int i = 0; i < connections; ++i) {
            clients.emplace_back([&] {
                if (RawTlsExchange(m_harness.port(), caFile(), request, 4096).status() == 431) {
                    ++refused;
                }
            });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        QCOMPARE(refused.load(), connections);
        // Kept field by field, these heads would take well over 100 MB.
        QVERIFY2(peakResidentKiB() - before < 16 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peakResidentKiB() - before)));
    }

    // The same through an HTTP client, which reads the refusal instead of a dropped connection.
    void clientReadsTheRefusal() {
        auto client = m_harness.newClient();
        client->addHeader("X-Big: " + bigText);
        const auto header = client->get("//auth/heartbeatServerStateApi");
        QCOMPARE(header.status, 431L);
        QCOMPARE(header.code(), 431);
        QCOMPARE(header.contentType, std::string("application/json; charset=utf-8"));

        const auto target = m_harness.newClient()->get("//auth/queryTallyApi?id=" + bigText);
        QCOMPARE(target.status, 414L);
        QCOMPARE(target.code(), 414);
    }

    // A head within the limits still works on the same kind of connection.
    void soundRequestAfterwards() {
        const RawTlsExchange exchange(
            m_harness.port(), caFile(),
            head("GET //auth/heartbeatServerStateApi HTTP/1.1",
                 "X-Fair: " + std::string(8 * 1024, 'b') + "\r\nConnection: close\r\n"));
        QCOMPARE(exchange.status(), 200);
    }

private:
    static std::string caFile() { return tally::testsupport::TestPki::shared().caCertFile.toStdString(); }

    ServiceHarness m_harness;
};

QTEST_GUILESS_MAIN(tst_ServiceHeads)
#include "tst_ServiceHeads.moc"
