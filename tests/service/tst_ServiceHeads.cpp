// Request heads that cannot be served: too large, malformed, or with a body length that two
// readers could take two ways. Each is answered with its HTTP status and the envelope, and the
// connection is closed, so a client can tell a refusal from a network fault.
#include "tests/service/RawTlsExchange.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>

using tally::servicetest::RawTlsExchange;
using tally::servicetest::ServiceHarness;

namespace {

const std::string bigText(100 * 1024, 'a');

std::string head(const std::string& requestLine, const std::string& headers = {}) {
    return requestLine + "\r\nHost: localhost\r\n" + headers + "\r\n";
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
