// Who may call what: the session that a correct security code opens, the server-side limit on
// wrong codes, the routing of both path forms, and the two outside services.
#include "tests/service/ServiceHarness.h"

#include <QtTest>

using tally::servicetest::HttpsTestClient;
using tally::servicetest::ServiceHarness;

class tst_ServiceAccess : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceHarness> m_harness;

private slots:
    void init() {
        // Demo data on, 20 rows per page, and an empty path, so each test gets a fresh database in
        // a temporary folder and a clock at startTime.
        m_harness = std::make_unique<ServiceHarness>(ServiceHarness::Options{true, 20, {}});
        QVERIFY2(m_harness->started(), m_harness->error().c_str());
    }
    // Dropping the harness stops the server and removes its database before the next test.
    void cleanup() { m_harness.reset(); }

    void everyOperationNeedsSession_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("contentType");
        // The content type used by every row that does not give a fourth column; only the JSON
        // batch delete gives one.
        const QString form = "application/x-www-form-urlencoded";
        // Demo data: group 1 holds codes, group 4 is empty, code 1 exists.
        const QList<QStringList> rows = {
            {"GET", "//auth/tallyListByPageApi?pageNum=1", ""},
            {"GET", "//auth/tallyListByGroupIDApi?groupid=1", ""},
            {"GET", "//auth/tallyListByExpireApi", ""},
            {"GET", "//auth/tallyListByStateApi?state=1", ""},
            {"GET", "//auth/tallyListByOpenApi?open=0", ""},
            {"DELETE", "//auth/deleteTallyByGroupIDApi?groupid=1", ""},
            {"DELETE", "//auth/deleteTallyByExpireApi", ""},
            {"DELETE", "//auth/deleteTallyByOpenApi?open=0", ""},
            {"DELETE", "//auth/deleteTallyByStateApi?state=1", ""},
            {"PUT", "//auth/updateStateByGroupIDAndUIDApi", "groupid=1&state=0"},
            {"DELETE", "//auth/deleteTallyApi?id=1", ""},
            {"PUT", "//auth/updateOpenApi", "id=1&open=0"},
            {"PUT", "//auth/updateEndtimeApi", "endtime=2030-01-02%2003%3A04%3A05&id=1"},
            {"PUT", "//auth/updateStateApi", "id=1&state=0"},
            {"PUT", "//auth/updateGroupIDByIDApi", "groupid=2&id=1"},
            {"PUT", "//auth/updateHintApi", "hint=hello&id=1"},
            {"PUT", "//auth/updateRemarkApi", "id=1&remark=hello"},
            {"GET", "//auth/queryTallyApi?id=1", ""},
            {"GET", "//auth/searchTallyApi?key=VIP", ""},
            {"GET", "//auth/groupListApi", ""},
            {"POST", "//auth/insertGroupApi", "name=new"},
            {"PUT", "//auth/updateGroupNameApi", "id=1&name=renamed"},
            {"DELETE", "//auth/deleteGroupApi?groupid=4", ""},
            {"POST", "//auth/insertTallyApi", "count=2&duration=1&groupid=1&hint=&mark=1&unit=day"},
            {"POST", "//auth/batchDeleteTallyApi", R"({"tallys":"NOPE"})", "application/json"},
            {"GET", "//auth/queryCommonApi", ""},
            {"PUT", "//auth/updateCommonEndtipApi", "endtip=0"},
            {"GET", "//auth/queryNoticeApi", ""},
            {"PUT", "//auth/updateNoticeApi", "compel=0&content=hi&state=1&url="},
            {"GET", "//auth/queryNoticeGroupByGroupIDApi?groupid=2", ""},
            {"PUT", "//auth/updateNoticeGroupApi", "compel=1&content=hi&groupid=1&state=1&url=x"},
            {"GET", "//auth/queryJumpApi", ""},
            {"PUT", "//auth/updateJumpApi", "name=go&state=1&url=https%3A//x"},
            {"GET", "//auth/queryJumpGroupByGroupIDApi?groupid=2", ""},
            {"PUT", "//auth/updateJumpGroupApi", "groupid=1&name=go&state=0&url=tel%3A1"},
            {"PUT", "//auth/updateCommonTitleApi", "title=t"},
            {"GET", "//auth/launchListApi", ""},
        };
        for (const QStringList& row : rows) {
            // Each row is named after its path without the query, e.g. "//auth/queryTallyApi?id=1"
            // becomes "//auth/queryTallyApi".
            QTest::newRow(qPrintable(row[1].section('?', 0, 0)))
                << row[0] << row[1] << row[2] << (row.size() > 3 ? row[3] : form);
        }
    }
    void everyOperationNeedsSession() {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(QString, body);
        QFETCH(QString, contentType);
        auto stranger = m_harness->newClient();
        const auto refused = stranger->send(method.toStdString(), target.toStdString(), body.toStdString(),
                                            contentType.toStdString());
        // A refusal still comes back as HTTP 200; the refusal shows only in the JSON code 401.
        QCOMPARE(refused.status, 200L);
        QCOMPARE(refused.code(), 401);
        QCOMPARE(QString::fromStdString(refused.message()), QString("请先验证安全码"));

        auto verified = m_harness->verifiedClient();
        const auto answered = verified->send(method.toStdString(), target.toStdString(), body.toStdString(),
                                             contentType.toStdString());
        QVERIFY2(answered.code() == 0, answered.body.c_str());
        QCOMPARE(QString::fromStdString(answered.contentType), QString("application/json; charset=utf-8"));
        // The single-slash form reaches the same operation.
        const auto single = verified->send(method.toStdString(), target.mid(1).toStdString(),
                                           body.toStdString(), contentType.toStdString());
        QVERIFY(single.code() != 401 && single.code() != 404);
    }

    void livenessNeedsNoSession() {
        auto client = m_harness->newClient();
        // The heartbeat answers in both path forms to a client without a cookie.
        for (const char* target : {"//auth/heartbeatServerStateApi", "/auth/heartbeatServerStateApi"}) {
            const auto answer = client->get(target);
            QCOMPARE(answer.status, 200L);
            QCOMPARE(answer.code(), 0);
        }
    }

    void correctCodeOpensSession() {
        auto client = m_harness->newClient();
        // 7391 is the same code as ServiceHarness::secode.
        const auto answer = client->send("POST", "//auth/verifySecodeApi", "secode=7391");
        QCOMPARE(answer.code(), 0);
        QCOMPARE(QString::fromStdString(answer.message()), QString("验证成功"));
        const QString cookie = QString::fromStdString(answer.setCookie);
        // The value must be exactly 64 lowercase hex digits, directly followed by the attribute
        // separator.
        QVERIFY(cookie.contains(QRegularExpression("^tally_session=[0-9a-f]{64};")));
        QVERIFY(cookie.contains("HttpOnly"));
        QVERIFY(cookie.contains("Secure"));
        QVERIFY(cookie.contains("SameSite=Strict"));
        // The client's cookie engine sends the session back, which alone lets this request
        // through.
        QCOMPARE(client->get("//auth/groupListApi").code(), 0);
    }

    void forgedSessionIsRefused_data() {
        QTest::addColumn<QString>("cookie");
        QTest::newRow("made up") << "tally_session=" + QString(64, 'a');
        QTest::newRow("too short") << "tally_session=abc";
        QTest::newRow("empty") << "tally_session=";
        QTest::newRow("other name") << "session=" + QString(64, 'a');
    }
    void forgedSessionIsRefused() {
        QFETCH(QString, cookie);
        auto client = m_harness->newClient();
        // A new client keeps no cookies, so the forged header is the only one sent.
        client->addCookieHeader(cookie.toStdString());
        QCOMPARE(client->get("//auth/groupListApi").code(), 401);
    }

    void sessionEndsAfterItsLifetime() {
        auto verified = m_harness->verifiedClient();
        QCOMPARE(verified->get("//auth/groupListApi").code(), 0);
        // At exactly twelve hours past verification, the same cookie is refused.
        m_harness->advance(12 * 3600);
        QCOMPARE(verified->get("//auth/groupListApi").code(), 401);
    }

    void secodeNeverLeaves() {
        auto client = m_harness->verifiedClient();
        const auto common = client->get("//auth/queryCommonApi");
        QCOMPARE(common.code(), 0);
        // Neither a data field nor any stretch of the raw body may carry the code.
        QVERIFY(!common.data().contains("secode"));
        QVERIFY(common.body.find(ServiceHarness::secode) == std::string::npos);
        // A wrong attempt is made too, so the log is checked for both the real code and a refused
        // one.
        client->send("POST", "//auth/verifySecodeApi", "secode=1111");
        for (const std::string& line : m_harness->log()) {
            QVERIFY2(line.find(ServiceHarness::secode) == std::string::npos, line.c_str());
            QVERIFY2(line.find("1111") == std::string::npos, line.c_str());
        }
    }

    void wrongCodes_data() {
        QTest::addColumn<QString>("candidate");
        QTest::newRow("wrong digits") << "1111";
        QTest::newRow("three digits") << "739";
        QTest::newRow("five digits") << "73910";
        QTest::newRow("letters") << "abcd";
        QTest::newRow("empty") << "";
        // %20 decodes to a trailing blank; "7391 " must not be trimmed into the right code.
        QTest::newRow("right code with a blank") << "7391%20";
    }
    void wrongCodes() {
        QFETCH(QString, candidate);
        auto client = m_harness->newClient();
        const auto answer =
            client->send("POST", "//auth/verifySecodeApi", "secode=" + candidate.toStdString());
        QVERIFY(answer.code() != 0);
        // A failed try never sets a cookie.
        QVERIFY(answer.setCookie.empty());
        QCOMPARE(client->get("//auth/groupListApi").code(), 401);
    }

    void wrongCodeLimitHoldsAcrossClientRestarts() {
        for (int i = 0; i < 10; ++i) {
            // Each try comes from a fresh client with no cookies, so only the service itself can
            // be counting them.
            auto client = m_harness->newClient(); // each try from a client started afresh
            QVERIFY(client->send("POST", "//auth/verifySecodeApi", "secode=0000").code() != 0);
        }
        auto fresh = m_harness->newClient();
        const auto locked = fresh->send("POST", "//auth/verifySecodeApi", "secode=7391");
        // After ten wrong tries, even the correct code gets 429 and no session.
        QCOMPARE(locked.code(), 429);
        QVERIFY(locked.setCookie.empty());
        m_harness->advance(299);
        // 299 seconds in, the lock still holds; one more second ends it, so this first lock lasts
        // 300 s.
        QCOMPARE(fresh->send("POST", "//auth/verifySecodeApi", "secode=7391").code(), 429);
        m_harness->advance(1);
        QCOMPARE(fresh->send("POST", "//auth/verifySecodeApi", "secode=7391").code(), 0);
    }

    void wrongCodeLimitHoldsAcrossServiceRestarts() {
        QTemporaryDir keep;
        // The database lives in a folder of its own that outlives the first harness.
        const std::string copy = (keep.path() + "/tally.db").toStdString();
        {
            ServiceHarness first(ServiceHarness::Options{false, 20, copy});
            QVERIFY(first.started());
            for (int i = 0; i < 10; ++i) {
                QVERIFY(first.newClient()->send("POST", "//auth/verifySecodeApi", "secode=0000").code() != 0);
            }
        }
        // The second harness's clock starts again at startTime, so no time has passed and the lock
        // read from the file still holds.
        ServiceHarness second(ServiceHarness::Options{false, 20, copy});
        QVERIFY(second.started());
        QCOMPARE(second.newClient()->send("POST", "//auth/verifySecodeApi", "secode=7391").code(), 429);
    }

    // Each lock in a row lasts longer, also across a restart of the service, until a correct code
    // ends the streak. Time moves on the harness's clock only.
    void lockOutGrowsWithEachLockInARow() {
        QTemporaryDir keep;
        const std::string path = (keep.path() + "/tally.db").toStdString();
        auto harness = std::make_unique<ServiceHarness>(ServiceHarness::Options{false, 20, path});
        QVERIFY(harness->started());
        // Counts every wait, so a harness rebuilt mid-streak can be moved to the same point in
        // time.
        std::int64_t elapsed = 0;
        const auto wait = [&](std::int64_t seconds) {
            harness->advance(seconds);
            elapsed += seconds;
        };
        const auto tryCode = [&](const char* code) {
            return harness->newClient()->send("POST", "//auth/verifySecodeApi",
                                              std::string("secode=") + code);
        };
        const auto lockedFor = [](const HttpsTestClient::Answer& answer, const std::string& wait) {
            return answer.code() == 429 && answer.message() == "安全码错误次数过多，请 " + wait + "后再试";
        };
        struct Lock {
            std::int64_t seconds;
            std::string shown;       // at once
            std::string minuteLater; // 61 s later, minutes rounded up
        };
        // Lock lengths of 300, 900, 3600, 14400 and 86400 s; the sixth equals the fifth, so the
        // length stops growing at 24 hours.
        const std::vector<Lock> locks = {{300, "5 分钟", "4 分钟"},
                                         {900, "15 分钟", "14 分钟"},
                                         {3600, "1 小时", "59 分钟"},
                                         {4 * 3600, "4 小时", "3 小时 59 分钟"},
                                         {24 * 3600, "24 小时", "23 小时 59 分钟"},
                                         {24 * 3600, "24 小时", "23 小时 59 分钟"}};
        for (std::size_t round = 0; round < locks.size(); ++round) {
            const auto& [seconds, text, minuteLater] = locks[round];
            for (int i = 0; i < 9; ++i) {
                // Wrong codes before the tenth answer code 1, not 429.
                QCOMPARE(tryCode("0000").code(), 1);
            }
            const auto tenth = tryCode("0000");
            QVERIFY2(lockedFor(tenth, text), tenth.body.c_str());
            // The third lock (one hour) is taken across a restart, which must keep both the lock
            // and the streak's length.
            if (round == 2) {
                // The lock and the streak live in the database.
                harness.reset();
                harness = std::make_unique<ServiceHarness>(ServiceHarness::Options{false, 20, path});
                QVERIFY(harness->started());
                // The new harness starts at startTime, so it is moved on by the total waited so
                // far.
                harness->advance(elapsed);
            }
            // Even the right code waits, and the message tells how long is left.
            QVERIFY(lockedFor(tryCode(ServiceHarness::secode), text));
            wait(61);
            // 61 s into a 300 s lock, 239 s are left, shown rounded up as 4 minutes; for the
            // one-hour lock, 3539 s round up to 59 minutes.
            QVERIFY(lockedFor(tryCode(ServiceHarness::secode), minuteLater));
            // Together with the 61 s already waited, this leaves 61 s, which rounds up to 2
            // minutes.
            wait(seconds - 61 - 61);
            QVERIFY(lockedFor(tryCode(ServiceHarness::secode), "2 分钟"));
            wait(60);
            // One second is left; the next wait(1) ends the lock exactly, and each round has then
            // waited exactly its lock length.
            QVERIFY(lockedFor(tryCode(ServiceHarness::secode), "1 分钟"));
            wait(1);
        }
        // The right code ends the streak: the next ten wrong codes lock for 5 minutes again.
        QCOMPARE(tryCode(ServiceHarness::secode).code(), 0);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(tryCode("0000").code(), 1);
        }
        QVERIFY(lockedFor(tryCode("0000"), "5 分钟"));
    }

    void correctCodeClearsTheCount() {
        auto client = m_harness->newClient();
        for (int i = 0; i < 9; ++i) {
            client->send("POST", "//auth/verifySecodeApi", "secode=0000");
        }
        // A correct code after nine wrong ones clears the count; otherwise the next wrong try
        // would lock.
        QCOMPARE(client->send("POST", "//auth/verifySecodeApi", "secode=7391").code(), 0);
        for (int i = 0; i < 9; ++i) {
            // Nine more wrong tries all answer code 1, so none of them locks.
            QCOMPARE(client->send("POST", "//auth/verifySecodeApi", "secode=0000").code(), 1);
        }
    }

    void unknownPathsAndMethods_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<long>("status");
        QTest::newRow("unknown operation") << "GET"
                                           << "//auth/dropEverythingApi" << 404L;
        QTest::newRow("three slashes") << "GET"
                                       << "///auth/groupListApi" << 404L;
        QTest::newRow("no auth") << "GET"
                                 << "/groupListApi" << 404L;
        // The path exists but only for DELETE, so the answer is 405, not 404.
        QTest::newRow("wrong method") << "GET"
                                      << "//auth/deleteTallyApi?id=1" << 405L;
        QTest::newRow("post to a get") << "POST"
                                       << "//auth/groupListApi" << 405L;
    }
    void unknownPathsAndMethods() {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(long, status);
        // A verified client, so a session refusal cannot stand in for 404 or 405.
        const auto answer = m_harness->verifiedClient()->send(method.toStdString(), target.toStdString());
        QCOMPARE(answer.status, status);
        // Even these error answers carry a JSON object with a nonzero code.
        QVERIFY(answer.json.is_object());
        QVERIFY(answer.code() != 0);
    }

    void randomImage_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<long>("status");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("phone size") << "/375/667/?random=42" << 200L << "image/jpeg";
        QTest::newRow("double slash") << "//390/844/?random=999" << 200L << "image/jpeg";
        // random=999 is accepted and 1000 is refused.
        QTest::newRow("random too big")
            << "/375/667/?random=1000" << 400L << "application/json; charset=utf-8";
        QTest::newRow("too large") << "/9000/667/?random=1" << 400L << "application/json; charset=utf-8";
        // Anyone may ask for a picture: its cost is capped at a mebipixel.
        QTest::newRow("a mebipixel") << "/1024/1024/?random=7" << 200L << "image/jpeg";
        QTest::newRow("a long side") << "/2048/512/?random=7" << 200L << "image/jpeg";
        // 2048 × 2048 is four mebipixels and is refused.
        QTest::newRow("over a mebipixel")
            << "/2048/2048/?random=1" << 400L << "application/json; charset=utf-8";
        QTest::newRow("zero side") << "/0/667/?random=1" << 400L << "application/json; charset=utf-8";
        // A side that is not a number does not match the route at all, so 404 rather than 400.
        QTest::newRow("not a number") << "/a/667/?random=1" << 404L << "application/json; charset=utf-8";
    }
    void randomImage() {
        QFETCH(QString, target);
        QFETCH(long, status);
        QFETCH(QString, contentType);
        const auto answer = m_harness->newClient()->get(target.toStdString());
        QCOMPARE(answer.status, status);
        QCOMPARE(QString::fromStdString(answer.contentType), contentType);
        if (status == 200) {
            // A real picture, not an empty one, must come back.
            QVERIFY(answer.body.size() > 100);
            QCOMPARE(static_cast<unsigned char>(answer.body[0]), 0xFFu); // JPEG start-of-image
            QCOMPARE(static_cast<unsigned char>(answer.body[1]), 0xD8u);
        }
    }

    void clientAddressLookup() {
        const auto answer = m_harness->newClient()->get("/cityjson?ie=utf-8");
        QCOMPARE(answer.status, 200L);
        const std::string prefix = "var returnCitySN = ";
        // The answer is a script assignment, not bare JSON.
        QCOMPARE(answer.body.substr(0, prefix.size()), prefix);
        QCOMPARE(answer.body.back(), ';');
        // Drops the prefix and the final ';' so the rest parses as JSON.
        const auto where =
            nlohmann::json::parse(answer.body.substr(prefix.size(), answer.body.size() - prefix.size() - 1));
        // The client connects over loopback, so the service reports that address.
        QCOMPARE(QString::fromStdString(where["cip"].get<std::string>()), QString("127.0.0.1"));
        QVERIFY(where["cname"].is_string());
    }

    void oversizedBodyIsRefused() {
        // 2 MiB of data plus the 5-byte field name.
        const std::string body = "name=" + std::string(2 * 1024 * 1024, 'a');
        const auto answer = m_harness->verifiedClient()->send("POST", "//auth/insertGroupApi", body);
        QCOMPARE(answer.status, 413L);
        // The limit shows both as the HTTP status and in the JSON code.
        QCOMPARE(answer.code(), 413);
        // Without a session a body within the limit is not read at all: the head alone answers it.
        const auto outsider = m_harness->newClient()->send("POST", "//auth/insertGroupApi",
                                                           "name=" + std::string(100'000, 'a'));
        // The 100,000-byte body is refused with code 401 at HTTP 200, the same as any request
        // without a session.
        QCOMPARE(outsider.status, 200L);
        QCOMPARE(outsider.code(), 401);
    }
};

// The tests make no windows, so no GUI application object is created.
QTEST_GUILESS_MAIN(tst_ServiceAccess)
#include "tst_ServiceAccess.moc"
