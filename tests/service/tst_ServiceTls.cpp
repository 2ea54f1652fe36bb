// What TLS the service speaks, seen by a real client held to one version and one cipher: TLS 1.3
// as it comes; TLS 1.2 only with ephemeral elliptic-curve key exchange and AES-GCM or
// ChaCha20-Poly1305, with an RSA certificate as with an EC one.
#include "tests/service/ServiceHarness.h"

#include <QProcess>
#include <QtTest>
#include <curl/curl.h>

using tally::servicetest::ServiceHarness;

// Each handshake row starts its own service with the default EC certificate or the RSA one made
// here, then connects with a client held to one TLS version and, optionally, one cipher; a row
// counts as accepted when the heartbeat answers status 200 with code 0.
class tst_ServiceTls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // An RSA certificate for localhost, its own trust anchor, made as an operator would.
        QVERIFY(m_dir.isValid());
        // Both files live in m_dir and are removed with it; the self-signed certificate also
        // serves as its own trust file in handshake.
        m_rsaCert = m_dir.filePath("rsa.pem").toStdString();
        m_rsaKey = m_dir.filePath("rsa.key").toStdString();
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                       "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout",
                       QString::fromStdString(m_rsaKey), "-out", QString::fromStdString(m_rsaCert)});
        // Waits up to 60 s; an openssl that is missing, hangs or fails stops the whole test
        // program here.
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
    }

    void handshake_data() {
        QTest::addColumn<bool>("rsa");
        QTest::addColumn<long>("versions");
        QTest::addColumn<QString>("ciphers");
        QTest::addColumn<bool>("accepted");
        // curl takes the minimum version in the low bits and the maximum in the MAX_ flags; OR-ing
        // both pins the client to exactly one version.
        const long tls12 = long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2);
        const long tls13 = long(CURL_SSLVERSION_TLSv1_3) | long(CURL_SSLVERSION_MAX_TLSv1_3);
        for (const bool rsa : {false, true}) {
            const QString key = rsa ? "RSA" : "ECDSA";
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", rsa ? "rsa" : "ec", name);
            };
            // An empty cipher string leaves the client's own cipher choice.
            row("TLS 1.3") << rsa << tls13 << QString() << true;
            row("TLS 1.2, whatever the client likes") << rsa << tls12 << QString() << true;
            row("TLS 1.2, AES-128-GCM") << rsa << tls12 << "ECDHE-" + key + "-AES128-GCM-SHA256" << true;
            row("TLS 1.2, AES-256-GCM") << rsa << tls12 << "ECDHE-" + key + "-AES256-GCM-SHA384" << true;
            row("TLS 1.2, ChaCha20-Poly1305")
                << rsa << tls12 << "ECDHE-" + key + "-CHACHA20-POLY1305" << true;
            row("TLS 1.2, CBC with SHA-1") << rsa << tls12 << "ECDHE-" + key + "-AES128-SHA" << false;
            row("TLS 1.2, CBC with SHA-256") << rsa << tls12 << "ECDHE-" + key + "-AES128-SHA256" << false;
            row("TLS 1.2, finite-field DHE") << rsa << tls12 << QString("DHE-RSA-AES128-GCM-SHA256") << false;
            // Plain RSA key exchange needs an RSA certificate, so this row exists only for the RSA
            // pass.
            if (rsa) {
                row("TLS 1.2, plain RSA key exchange")
                    << rsa << tls12 << QString("AES128-GCM-SHA256") << false;
            }
        }
    }
    void handshake() {
        QFETCH(bool, rsa);
        QFETCH(long, versions);
        QFETCH(QString, ciphers);
        QFETCH(bool, accepted);
        ServiceHarness::Options options;
        // By default the service uses the shared test certificate, trusted through the shared test
        // CA.
        std::string ca = tally::testsupport::TestPki::shared().caCertFile.toStdString();
        if (rsa) {
            options.certFile = m_rsaCert;
            options.keyFile = m_rsaKey;
            ca = m_rsaCert;
        }
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        tally::servicetest::HttpsTestClient client(harness.base(), ca);
        client.restrictTls(versions, ciphers.toStdString());
        const auto answer = client.get("//auth/heartbeatServerStateApi");
        QCOMPARE(answer.status == 200 && answer.code() == 0, accepted);
    }

private:
    // Lives as long as the test object, so the generated key and certificate last for every row.
    QTemporaryDir m_dir;
    std::string m_rsaCert;
    std::string m_rsaKey;
};

QTEST_GUILESS_MAIN(tst_ServiceTls)
#include "tst_ServiceTls.moc"
