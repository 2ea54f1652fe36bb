// A database that another process holds past the wait, or a disk that is full, is not a fault of
// the service: the client is told to come back later, and nothing is half done.
#include "service/OperationReply.h"
#include "service/SqliteDatabase.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <sqlite3.h>

using tally::servicetest::ServiceHarness;

class tst_ServiceStoreFailures : public QObject {
    Q_OBJECT

private slots:
    void answerTellsWhatWentWrong_data() {
        QTest::addColumn<int>("sqliteResult");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("retryAfter");
        QTest::addColumn<QString>("message");
        const QString busy = QStringLiteral("服务器繁忙，请稍后再试");
        QTest::newRow("busy") << SQLITE_BUSY << 503 << 5 << busy;
        QTest::newRow("busy, extended") << SQLITE_BUSY_SNAPSHOT << 503 << 5 << busy;
        QTest::newRow("locked") << SQLITE_LOCKED << 503 << 5 << busy;
        QTest::newRow("full") << SQLITE_FULL << 507 << 0
                              << QStringLiteral("服务器存储空间已满，暂时无法保存，请稍后再试");
        QTest::newRow("disk error") << SQLITE_IOERR_WRITE << 500 << 0
                                    << QStringLiteral("服务器内部错误，请稍后再试");
        QTest::newRow("corrupt") << SQLITE_CORRUPT << 500 << 0
                                 << QStringLiteral("服务器内部错误，请稍后再试");
    }
    void answerTellsWhatWentWrong() {
        QFETCH(int, sqliteResult);
        QFETCH(int, status);
        QFETCH(int, retryAfter);
        QFETCH(QString, message);
        const tally::service::ServiceAnswer answer =
            tally::service::operations::storeFailureAnswer(sqliteResult);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.retryAfterSeconds, retryAfter);
        QCOMPARE(answer.body.size(), std::size_t(1));
        const nlohmann::json envelope = nlohmann::json::parse(answer.body.front());
        QCOMPARE(envelope.value("code", 0), status);
        QCOMPARE(QString::fromStdString(envelope.value("message", std::string())), message);
    }

    // Another process holds the database past the wait: changes and security codes are told the
    // service is busy, nothing of them is kept, and once the holder lets go they go through.
    void databaseHeldElsewhereAnswersBusy() {
        ServiceHarness::Options options;
        options.seedDemo = true;
        options.busyWait = std::chrono::milliseconds(100);
        ServiceHarness harness(options);
        QVERIFY2(harness.started(), harness.error().c_str());
        auto owner = harness.verifiedClient();
        const auto codes = owner->get("//auth/tallyListByPageApi?pageNum=1");
        const std::string id = std::to_string(codes.data()["list"][0]["id"].get<long long>());

        tally::service::SqliteDatabase holder;
        std::string error;
        QVERIFY2(holder.open(harness.databasePath(), error), error.c_str());
        holder.execute("BEGIN IMMEDIATE");

        const auto change = owner->send("PUT", "//auth/updateRemarkApi", "id=" + id + "&remark=held");
        QCOMPARE(change.status, 503L);
        QCOMPARE(change.retryAfter, std::string("5"));
        QCOMPARE(change.code(), 503);
        QCOMPARE(QString::fromStdString(change.message()), QStringLiteral("服务器繁忙，请稍后再试"));
        const auto login = harness.newClient()->send("POST", "//auth/verifySecodeApi",
                                                     std::string("secode=") + ServiceHarness::secode);
        QCOMPARE(login.status, 503L);
        // Reads go on from their own snapshot meanwhile.
        QCOMPARE(owner->get("//auth/queryTallyApi?id=" + id).code(), 0);

        holder.execute("ROLLBACK");
        QCOMPARE(owner->get("//auth/queryTallyApi?id=" + id).data()["remark"].get<std::string>() == "held",
                 false);
        QCOMPARE(owner->send("PUT", "//auth/updateRemarkApi", "id=" + id + "&remark=free").code(), 0);
        QCOMPARE(owner->get("//auth/queryTallyApi?id=" + id).data()["remark"].get<std::string>(),
                 std::string("free"));
    }
};

QTEST_GUILESS_MAIN(tst_ServiceStoreFailures)
#include "tst_ServiceStoreFailures.moc"
