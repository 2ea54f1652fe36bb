/*
 * Checks the shared test certificates that the HTTPS tests use. The CA and server key files must
 * exist. When the openssl tool is on the path, the server certificate must verify against its own
 * CA and fail against the untrusted one.
 */
#include "tests/support/TestPki.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using tally::testsupport::TestPki;

// The certificates the HTTPS tests rely on must chain to their own CA and no other.
class TestTestPki : public QObject {
    Q_OBJECT
private slots:
    void serverCertificateChainsToItsOwnCaOnly() {
        const TestPki& pki = TestPki::shared();
        const TestPki& other = TestPki::untrusted();
        QVERIFY(QFile::exists(pki.caCertFile));
        QVERIFY(QFile::exists(pki.serverKeyFile));
        if (QStandardPaths::findExecutable("openssl").isEmpty()) {
            QSKIP("openssl command not present");
        }
        auto verify = [](const QString& ca, const QString& cert) {
            QProcess p;
            p.start("openssl", {"verify", "-CAfile", ca, "-verify_hostname", "localhost", "-verify_ip",
                                "127.0.0.1", cert});
            p.waitForFinished();
            return p.exitCode() == 0;
        };
        QVERIFY(verify(pki.caCertFile, pki.serverCertFile));
        QVERIFY(!verify(other.caCertFile, pki.serverCertFile));
    }
};

QTEST_GUILESS_MAIN(TestTestPki)
#include "tst_TestPki.moc"
