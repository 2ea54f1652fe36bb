// The tally-service program itself: its command line, its start on a free port and its stop.
#include "tests/service/HttpsTestClient.h"
#include "tests/support/TestPki.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

using tally::servicetest::HttpsTestClient;
using tally::testsupport::TestPki;

// Each test runs the service binary as a child process and talks to it over HTTPS with
// certificates from TestPki; every test shares one temporary directory, so each database and code
// file gets its own name there.
class tst_ServiceCommandLine : public QObject {
    Q_OBJECT

private:
    // Path of the service binary, read from TALLY_SERVICE_BIN in initTestCase; when it is empty
    // the whole case is skipped.
    QString m_program;
    // Lives as long as the test object, so files written by one test are still there for the later
    // ones.
    QTemporaryDir m_dir;

    // Writes content to a file of that name in the temporary directory, replacing any earlier one,
    // and returns its full path for use as a command-line argument.
    QString file(const QString& name, const QByteArray& content) {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }

    // Starts the service on a free port over db; the port, or 0 when it did not come up.
    int startService(QProcess& process, const QString& db, const QString& secode) {
        // The code file is named after its code, so two starts with the same code share one file.
        // Port 0 lets the system pick a free port, which the service reports on its first line of
        // output, and 1000 KDF iterations keep the start short.
        const TestPki& pki = TestPki::shared();
        process.start(m_program, {"--listen", "127.0.0.1:0", "--db", db, "--cert", pki.serverCertFile,
                                  "--key", pki.serverKeyFile, "--secode-file",
                                  file("secode-" + secode, secode.toUtf8()), "--kdf-iterations", "1000"});
        // The port is only known once the service prints, so a start that never writes a line
        // counts as a failure even if the process is running.
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(10000)) {
            return 0;
        }
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        return QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)$").match(line).captured(1).toInt();
    }

    // Sends SIGTERM so the service can shut down by itself and exit normally, which
    // operatorLiftsLockOut checks through the exit code afterwards.
    static void stopService(QProcess& process) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        process.waitForFinished(10000);
    }

    // Keeps only the nine permission bits, so owner read and write gives 0600, and returns -1 when
    // stat fails, for example when a -wal file does not exist.
    static int permissions(const QString& path) {
        struct stat info {};
        return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777)
                                                                  : -1;
    }

private slots:
    void initTestCase() {
        m_program = qEnvironmentVariable("TALLY_SERVICE_BIN");
        if (m_program.isEmpty()) {
            QSKIP("TALLY_SERVICE_BIN is not set");
        }
        // Makes sure the shared test certificates exist before any test starts the service with
        // them.
        QVERIFY(!TestPki::shared().serverCertFile.isEmpty());
    }

    // Each row is one start the service must refuse. The good arguments supply a database and a
    // matching certificate and key, so that each row breaks only one thing.
    void badStartExitsWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        const TestPki& pki = TestPki::shared();
        const QString db = m_dir.filePath("bad.db");
        // Its code 1234 is what badStartExitsWithTwo looks for in the error output, so no refusal
        // may echo the code it was given.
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
        // These rows use the maintenance options, which run without certificate, key or listen
        // address. A database that does not exist must be refused, not created.
        QTest::newRow("unlock without a database")
            << QStringList{"--db", m_dir.filePath("nowhere.db"), "--unlock"};
        QTest::newRow("new code without a database")
            << QStringList{"--db", m_dir.filePath("nowhere.db"), "--set-secode-file", secode};
        // Unlike the two rows above, these name a database; the refusal must come from the letters
        // in the code and from asking for two actions at once.
        QTest::newRow("new code of letters")
            << QStringList{"--db", m_dir.filePath("good.db"), "--set-secode-file", file("letters", "12a4")};
        QTest::newRow("new code and unlock at once")
            << QStringList{"--db", m_dir.filePath("good.db"), "--set-secode-file", secode, "--unlock"};
    }
    void badStartExitsWithTwo() {
        QFETCH(QStringList, arguments);
        QProcess process;
        // The listen and KDF arguments are added to every row, including the empty one. Exit code
        // 2 then marks a refused start; a start that went on to listen would instead fail the wait
        // on the next line.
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
        // --seed-demo fills the database with demo entries, so the list asked for below reports a
        // total above 20.
        process.start(m_program, {"--listen", "127.0.0.1:0", "--db", m_dir.filePath("good.db"), "--cert",
                                  pki.serverCertFile, "--key", pki.serverKeyFile, "--secode-file",
                                  file("good-secode", "2468\n"), "--seed-demo", "--kdf-iterations", "1000"});
        QVERIFY(process.waitForStarted(5000));
        QVERIFY(process.waitForReadyRead(10000));
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const QRegularExpressionMatch match =
            QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)$").match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // The client trusts only the test CA file, so it connects only when the service presents
        // the certificate passed with --cert.
        HttpsTestClient client("https://localhost:" + match.captured(1).toStdString(),
                               pki.caCertFile.toStdString());
        // The JSON field code is 0 for success throughout these tests; 1 marks a wrong security
        // code and 429 a lock-out.
        const auto alive = client.get("//auth/heartbeatServerStateApi");
        QCOMPARE(alive.code(), 0);
        // The code must be passed first; the list request on the next line uses the session this
        // gives the client.
        QCOMPARE(client.send("POST", "//auth/verifySecodeApi", "secode=2468").code(), 0);
        QVERIFY(client.get("//auth/tallyListByPageApi?pageNum=1").data()["total"].get<int>() > 20);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!process.readAllStandardError().contains("2468"));
    }

    // The database holds the security code's hash: neither it nor its -wal and -shm files may be
    // readable by other local users, also when an earlier version left the file open to them.
    void filesAreForTheOwnerOnly_data() {
        QTest::addColumn<bool>("leftReadable");
        QTest::newRow("first start") << false;
        QTest::newRow("file left readable by an earlier start") << true;
    }
    void filesAreForTheOwnerOnly() {
        QFETCH(bool, leftReadable);
        // Each row has its own database, so the first-start row does not meet the permissions the
        // other row sets.
        const QString db = m_dir.filePath(leftReadable ? "readable.db" : "first.db");
        if (leftReadable) {
            // Creates an empty file at the database path that group and others can read, so the
            // service starts on an existing 0644 file that it must narrow.
            QVERIFY(QFile(file("readable.db", {}))
                        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther));
            QCOMPARE(permissions(db), 0644);
        }
        QProcess process;
        const int port = startService(process, db, "1357");
        QVERIFY(port > 0);
        HttpsTestClient client("https://localhost:" + std::to_string(port),
                               TestPki::shared().caCertFile.toStdString());
        QCOMPARE(client.send("POST", "//auth/verifySecodeApi", "secode=1357").code(), 0);
        // A missing -wal or -shm file also fails here, because permissions returns -1 for it.
        for (const QString& path : {db, db + "-wal", db + "-shm"}) {
            QVERIFY2(permissions(path) == 0600, qPrintable(path));
        }
        stopService(process);
    }

    // Someone may lock the owner out for a day with wrong codes; the operator lifts the lock from
    // the machine itself, while the service runs.
    void operatorLiftsLockOut() {
        const QString db = m_dir.filePath("locked.db");
        QProcess process;
        const int port = startService(process, db, "8642");
        QVERIFY(port > 0);
        HttpsTestClient client("https://localhost:" + std::to_string(port),
                               TestPki::shared().caCertFile.toStdString());
        // Ten wrong codes are sent and their answers are not checked; what matters is that the
        // right code is then answered 429.
        for (int i = 0; i < 10; ++i) {
            client.send("POST", "//auth/verifySecodeApi", "secode=0000");
        }
        QCOMPARE(client.send("POST", "//auth/verifySecodeApi", "secode=8642").code(), 429);

        QProcess unlock;
        // Runs while the first service still holds the database; the running service must honour
        // the lifted lock without a restart, as the next request shows.
        unlock.start(m_program, {"--db", db, "--unlock"});
        QVERIFY(unlock.waitForFinished(10000));
        QCOMPARE(unlock.exitCode(), 0);
        QVERIFY(unlock.readAllStandardOutput().contains("lifted"));

        QCOMPARE(client.send("POST", "//auth/verifySecodeApi", "secode=8642").code(), 0);
        stopService(process);
        QCOMPARE(process.exitCode(), 0);
    }

    // An owner who forgot the code sets a new one on the kept database (scripts/run does so when
    // its code file is gone): from then on the new code unlocks and the old one is refused, also
    // by a service that was already running, and a later start's --secode-file changes nothing.
    void ownerSetsNewCode() {
        const QString db = m_dir.filePath("forgotten.db");
        QProcess process;
        const int port = startService(process, db, "1111");
        QVERIFY(port > 0);
        HttpsTestClient client("https://localhost:" + std::to_string(port),
                               TestPki::shared().caCertFile.toStdString());

        QProcess set;
        // The new code goes in through a file with the same KDF option as a start, but without
        // certificate, key or listen address.
        set.start(m_program, {"--db", db, "--set-secode-file", file("new-secode", "5791\n"),
                              "--kdf-iterations", "1000"});
        QVERIFY(set.waitForFinished(10000));
        QCOMPARE(set.exitCode(), 0);
        // Both output streams are joined, so the new code may appear in neither of them.
        const QByteArray said = set.readAllStandardOutput() + set.readAllStandardError();
        QVERIFY(said.contains("set"));
        QVERIFY(!said.contains("5791"));

        // The service that was already running refuses the old code with 1 right away.
        QCOMPARE(client.send("POST", "//auth/verifySecodeApi", "secode=1111").code(), 1);
        QCOMPARE(client.send("POST", "//auth/verifySecodeApi", "secode=5791").code(), 0);
        stopService(process);

        QProcess again;
        // This start passes a file with 2222, but the database already holds a code, so only 5791
        // unlocks.
        const int laterPort = startService(again, db, "2222");
        QVERIFY(laterPort > 0);
        HttpsTestClient later("https://localhost:" + std::to_string(laterPort),
                              TestPki::shared().caCertFile.toStdString());
        QCOMPARE(later.send("POST", "//auth/verifySecodeApi", "secode=2222").code(), 1);
        QCOMPARE(later.send("POST", "//auth/verifySecodeApi", "secode=5791").code(), 0);
        stopService(again);
    }
};

// Runs the test slots without a GUI application; the moc include provides the meta-object code for
// this Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ServiceCommandLine)
#include "tst_ServiceCommandLine.moc"
