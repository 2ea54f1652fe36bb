// The demo data as the app sees it: the launch statistics agree with the codes' own launch
// counts and reach the day of seeding; the web-site address of a local run leads to a page.
#include "service/TimeText.h"
#include "tests/service/ServiceHarness.h"

#include <QtTest>

using tally::service::TimeText;
using tally::servicetest::ServiceHarness;

class tst_ServiceDemo : public QObject {
    Q_OBJECT

private slots:
    void launchStatisticsAgreeWithTheCodes() {
        ServiceHarness harness(ServiceHarness::Options{.seedDemo = true});
        QVERIFY2(harness.started(), harness.error().c_str());
        auto client = harness.verifiedClient();

        std::int64_t codeLaunches = 0;
        int codes = 0;
        for (int page = 1;; ++page) {
            const auto answer = client->get("//auth/tallyListByPageApi?pageNum=" + std::to_string(page));
            QCOMPARE(answer.code(), 0);
            const nlohmann::json list = answer.data()["list"];
            if (list.empty()) {
                QCOMPARE(codes, answer.data()["total"].get<int>());
                break;
            }
            for (const auto& code : list) {
                codeLaunches += code["launch"].get<std::int64_t>();
                ++codes;
            }
        }
        QVERIFY(codeLaunches > 0);

        const auto launches = client->get("//auth/launchListApi");
        QCOMPARE(launches.code(), 0);
        const nlohmann::json days = launches.data();
        QVERIFY(days.is_array() && days.size() > 1);
        std::int64_t dayLaunches = 0;
        std::string previous = "9999-12-31";
        for (const auto& day : days) {
            const std::string text = day["createtime"].get<std::string>();
            QVERIFY2(text < previous, text.c_str()); // newest first, each day once
            previous = text;
            QVERIFY(day["count"].get<std::int64_t>() > 0);
            dayLaunches += day["count"].get<std::int64_t>();
        }
        QCOMPARE(dayLaunches, codeLaunches);
        QCOMPARE(days.front()["createtime"].get<std::string>(), TimeText::day(harness.now()));
        // Some days have no launches and are left out, as the screen's header says.
        QVERIFY(days.size() < 28);
    }

    void homePageAnswers() {
        ServiceHarness harness;
        QVERIFY(harness.started());
        for (const char* target : {"/", "//"}) {
            const auto answer = harness.newClient()->get(target);
            QVERIFY2(answer.status == 200L, target);
            QCOMPARE(QString::fromStdString(answer.contentType), QStringLiteral("text/html; charset=utf-8"));
            QVERIFY(answer.body.find("<html") != std::string::npos);
        }
        // Only the root is a page; other unknown paths stay unknown.
        QCOMPARE(harness.newClient()->get("/index.html").status, 404L);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceDemo)
#include "tst_ServiceDemo.moc"
