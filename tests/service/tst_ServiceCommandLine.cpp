// The tally-service program itself: its command line, its start on a free port and its stop.
#include "tests/service/HttpsTestClient.h"
#include "tests/support/TestPki.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using tally::servicetest::HttpsTestClient;
using tally::testsupport::TestPki;

class tst_ServiceCommandLine : public QObject {
    Q_OBJECT

private:
    QString m_program;
    QTemporaryDir m_dir;

    QString file(const QString& name, const QByteArray& content) {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }

private slots:
    void initTestCase() {
        m_program = qEnvironmentVariable("TALLY_SERVICE_BIN");
        if (m_program.isEmpty()) {
            QSKIP("TALLY_SERVICE_BIN is not set");
        }
        QVERIFY(!TestPki::shared().serverCertFile.isEmpty());
    }

    void badStartExitsWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        const TestPki& pki = TestPki::shared();
        const QString db = m_dir.filePath("bad.db");
        const QString secode = file("secode", "1234\n");
        const QStringList good = {"--db", db, "--cert", pki.serverCertFile, "--key", pki.serverKeyFile};
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown option") << (good + QStringList{"--secode-file", secode, "--verbose"});
        QTest::newRow("no db") << QStringList{"--cert", pki.serverCertFile, "--key", pki.serverKeyFile};
        QTest::newRow("listen without port")
            << (good + QStringList{"--secode-file", secode, "--listen", "127.0.0.1"});
        QTest::newRow("listen bad port")
            << (good + QStringList{"--secode-file", secode, "--listen", "127.0.0.1:70000"});
        QTest::newRow("page size 0") << (good + QStringList{"--secode-file", secode, "--page-size", "0"});
        QTest::newRow("missing certificate") << QStringList{
            "--db",          db,    "--cert", m_dir.filePath("none.pem"), "--key", pki.serverKeyFile,
            "--secode-file", secode};
        QTest::newRow("key of another certificate") << QStringList{
            "--db",          db,    "--cert", pki.serverCertFile, "--key", TestPki::untrusted().serverKeyFile,
            "--secode-file", secode};
        QTest::newRow("not a database")
            << QStringList{"--db",          file("garbage.db", QByteArray(4096, 'x')),
                           "--cert",        pki.serverCertFile,
                           "--key",         pki.serverKeyFile,
                           "--secode-file", secode};
        QTest::newRow("database is a folder")
            << QStringList{"--db",  m_dir.path(),      "--cert",        pki.serverCertFile,
                           "--key", pki.serverKeyFile, "--secode-file", secode};
        // A database of its own: the rows above may have set a code in theirs.
        QTest::newRow("no security code on first run") << QStringList{
            "--db", m_dir.filePath("fresh.db"), "--cert", pki.serverCertFile, "--key", pki.serverKeyFile};
        QTest::newRow("security code of letters")
            << (good + QStringList{"--secode-file", file("letters", "12a4")});
        QTest::newRow("security code too long")
            << (good + QStringList{"--secode-file", file("long", "12345")});
        QTest::newRow("security code file missing")
            << (good + QStringList{"--secode-file", m_dir.filePath("nowhere")});
    }
    void badStartExitsWithTwo() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(m_program,
                      arguments + QStringList{"--listen", "127.0.0.1:0", "--kdf-iterations", "1000"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(!process.readAllStandardError().isEmpty());
        QVERIFY(!process.readAllStandardError().contains("1234"));
    }

    void startsOnFreePortAndStopsOnSigterm() {
        const TestPki& pki = TestPki::shared();
        QProcess process;
        process.start(m_program, {"--listen", "127.0.0.1:0", "--db", m_dir.filePath("good.db"), "--cert",
                                  pki.serverCertFile, "--key", pki.serverKeyFile, "--secode-file",
                                  file("good-secode", "2468\n"), "--seed-demo", "--kdf-iterations", "1000"});
        QVERIFY(process.waitForStarted(5000));
        QVERIFY(process.waitForReadyRead(10000));
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const QRegularExpressionMatch match =
            QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)$").match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        HttpsTestClient client("https://localhost:" + match.captured(1).toStdString(),
                               pki.caCertFile.toStdString());
        const auto alive = client.get("//auth/heartbeatServerStateApi");
        QCOMPARE(alive.code(), 0);
        QCOMPARE(client.send("POST", "//auth/verifySecodeApi", "secode=2468").code(), 0);
        QVERIFY(client.get("//auth/tallyListByPageApi?pageNum=1").data()["total"].get<int>() > 20);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!process.readAllStandardError().contains("2468"));
    }
};

QTEST_GUILESS_MAIN(tst_ServiceCommandLine)
#include "tst_ServiceCommandLine.moc"
