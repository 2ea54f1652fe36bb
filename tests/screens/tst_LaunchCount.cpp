/*
 * Drives the launch statistics screen from end to end. Each test builds a StatsScreen fixture that
 * points ServiceRequest at a ScriptedServer and pushes the controller on a navigation stack. The
 * test then reads back both the controller's model (itemsArr, totalCount, sectionHeaderText) and
 * what the table really draws. launchAnswer builds the JSON bodies the server replays, and held,
 * stalled or dropped answers set the order in which overlapping loads finish. Time passes through
 * VirtualClock plus short real waits, so tests wait for the expected request count before
 * asserting on rows or the overlay.
 */
#include "config/LaunchCountViewController.h"
#include "kit/models/LaunchModel.h"
#include "kit/services/ServiceRequest.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

// Registering these types lets ScriptedAnswer and StatusOverlay::Kind serve as QTest data columns
// read back with QFETCH.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)
Q_DECLARE_METATYPE(platform::StatusOverlay::Kind)

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

using Days = QList<QPair<QString, qint64>>;

// Builds a success envelope (code 0) whose data array keeps the given order; {{"a",1},{"b",2}}
// becomes [{"createtime":"a","count":1},{"createtime":"b","count":2}]. The message and day texts
// are spliced in unescaped, so they must not contain a quote or backslash.
QByteArray launchAnswer(const Days& days, const QByteArray& message = "加载成功") {
    QByteArray list;
    for (const auto& [day, count] : days) {
        // A comma goes only between entries, so an empty Days still yields a valid "data":[],
        // which the "empty list" row relies on.
        list += (list.isEmpty() ? "" : ",") +
                QStringLiteral(R"({"createtime":"%1","count":%2})").arg(day).arg(count).toUtf8();
    }
    return R"({"code":0,"message":")" + message + R"(","data":[)" + list + "]}";
}

// The statistics screen pushed on a navigation stack of a phone-sized window, against a scripted
// service, in virtual time.
struct StatsScreen {
    // Members are built in declaration order, so the clock and server exist before the controller
    // is created; the constructor body then sets the base URL before show() starts any load.
    VirtualClock clock;
    ScriptedServer server;
    UIWindow window{UIScreen::mainScreen().bounds()};
    // A QPointer, so the fixture reads null instead of dangling once the controller is destroyed.
    QPointer<LaunchCountViewController> stats = new LaunchCountViewController;

    // Every request the controller makes during the test goes to this fixture's scripted server.
    StatsScreen() { ServiceRequest::setBaseUrlForTesting(server.baseUrl()); }
    ~StatsScreen() {
        // ServiceRequest's base URL and the StatusOverlay are reached through static calls, so
        // both are reset here to keep the next test in the process from inheriting a target or an
        // overlay.
        ServiceRequest::setBaseUrlForTesting(QString());
        StatusOverlay::dismiss();
    }
    void show() {
        window.setRootViewController(new UINavigationController(stats));
        window.makeKeyAndVisible();
    }
    // Waits until the service has seen n requests and the answers on their way have arrived.
    bool waitForRequests(int n) {
        // The wait is up to 10 s for at least n requests; after settling, it then demands exactly
        // n, so an unexpected extra request (such as a retry) fails the caller's QVERIFY.
        if (!QTest::qWaitFor([&] { return server.requestCount() >= n; }, 10'000)) {
            return false;
        }
        settle();
        return server.requestCount() == n;
    }
    void settle() {
        // The 150 ms real wait lets the event loop deliver replies already sent; runDue then fires
        // the timers already due on the virtual clock.
        QTest::qWait(150);
        clock.runDue();
    }
    UITableView* table() const { return stats->itemTableView(); }
    RefreshHeader* header() const { return stats->refreshHeader(); }
    QStringList rowTexts() const {
        QStringList texts;
        for (const auto& day : stats->itemsArr()) {
            // createtime is optional; a row without one prints as "=count".
            texts << QStringLiteral("%1=%2").arg(day->createtime().value_or(QString())).arg(day->count());
        }
        return texts;
    }
    // The total as the user reads it above the rows.
    QString shownHeaderText() const {
        // The label is looked up inside the header view of section 0 by object name; if either is
        // missing the result is an empty string, so comparisons fail instead of crashing.
        QWidget* header = table()->headerViewForSection(0);
        auto* label = header ? header->findChild<UILabel*>(QStringLiteral("totalLabel")) : nullptr;
        return label ? label->text() : QString();
    }
    // The texts of the cells on screen, top to bottom.
    QStringList shownCells() const {
        QStringList texts;
        // This covers only rows currently laid out on screen, not the whole model, so it can
        // differ from rowTexts on long lists.
        for (const IndexPath& path : table()->indexPathsForVisibleRows()) {
            UITableViewCell* cell = table()->cellForRowAtIndexPath(path);
            texts << cell->textLabel()->text() + QLatin1Char('=') + cell->detailTextLabel()->text();
        }
        return texts;
    }
};

// The expected header sentence with the total put in; the qint64 argument keeps totals above 32
// bits intact.
QString headerTextFor(qint64 total) {
    return QStringLiteral("授权服务共计验证次数【 %1 】，若某一日期没有显示，则表示当日没有用户启动此应用。")
        .arg(total);
}

} // namespace

// The launch statistics: the days as sent, their total, the pull-down, refusals and loads that
// overlap.
class TestLaunchCount : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A scale of zero makes animations finish at once. Log echo is turned off, and the test CA
        // is trusted so HttpClient accepts the scripted server's certificate.
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    void firstLoad_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qint64>("total");
        // The "no data" row has no data key at all and must still give no rows and a total of 0.
        QTest::newRow("empty list") << launchAnswer({}) << QStringList() << qint64(0);
        QTest::newRow("no data") << QByteArray(R"({"code":0,"message":"加载成功"})") << QStringList()
                                 << qint64(0);
        // Days come newest first with a day missing; the service's order and texts are kept.
        QTest::newRow("days with a gap")
            << launchAnswer({{"2024-05-04", 12}, {"2024-05-02", 7}, {"2024-05-03", 1}, {"2024-5-1", 30}})
            << QStringList{"2024-05-04=12", "2024-05-02=7", "2024-05-03=1", "2024-5-1=30"} << qint64(50);
        // 2,000,000,000 + 2,147,483,647 + 5 = 4,147,483,652, which is past the 32-bit signed
        // maximum, so the total only matches if it is summed in 64 bits.
        QTest::newRow("total beyond 32 bits")
            << launchAnswer({{"2024-05-03", 2'000'000'000}, {"2024-05-02", 2'147'483'647}, {"2024-05-01", 5}})
            << QStringList{"2024-05-03=2000000000", "2024-05-02=2147483647", "2024-05-01=5"}
            << qint64(4'147'483'652);
    }
    void firstLoad() {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, rows);
        QFETCH(qint64, total);
        StatsScreen s;
        s.server.enqueue(ScriptedAnswer::json(answer));
        s.show();
        // This is checked right after show(), before the event loop runs, so the loading text must
        // be set synchronously when the view appears.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在努力加载..."));
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(s.server.lastRequest().method, QByteArray("GET"));
        QCOMPARE(s.server.lastRequest().target, QByteArray("//auth/launchListApi"));
        QCOMPARE(s.stats->navigationItem()->title(), QStringLiteral("授权统计"));
        // On success the overlay shows the service's own message, here the launchAnswer default.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("加载成功"));
        QCOMPARE(s.rowTexts(), rows);
        // Comparing drawn cells as well as the model proves the table was reloaded, not just the
        // array.
        QCOMPARE(s.shownCells(), rows);
        QCOMPARE(s.stats->totalCount(), total);
        QCOMPARE(s.shownHeaderText(), headerTextFor(total));
        QCOMPARE(s.header()->state(), RefreshComponent::State::Idle);
    }

    // No total shows before one is known: while the first load is out, and after it was refused
    // or failed; the first accepted answer brings it, 0 included.
    void headerShowsNoTotalBeforeOneIsKnown_data() {
        QTest::addColumn<ScriptedAnswer>("first");
        QTest::newRow("refused") << ScriptedAnswer::json(R"({"code":1,"message":"统计暂不可用"})");
        QTest::newRow("connection dropped") << ScriptedAnswer::drop();
    }
    void headerShowsNoTotalBeforeOneIsKnown() {
        QFETCH(ScriptedAnswer, first);
        StatsScreen s;
        // Only the number slot of the sentence is swapped for unknownTotalText, so the rest of the
        // header must match the known-total form.
        const QString unknown = headerTextFor(0).replace(
            QStringLiteral("【 0 】"),
            QStringLiteral("【 %1 】").arg(QString::fromUtf8(LaunchCountViewController::unknownTotalText)));
        // The first answer is held so the header can be read while the load is out; the same
        // answer becomes the default for any retried request.
        s.server.enqueue(first.held());
        s.server.setDefaultAnswer(first);
        s.show();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() >= 1; }, 10'000));
        QCOMPARE(s.shownHeaderText(), unknown);
        // Releasing delivers the held refusal or drop; the Error overlay marks that it was
        // handled.
        s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Error; },
                                10'000));
        QCOMPARE(s.shownHeaderText(), unknown);
        // Later requests get an empty list, so the pull that follows is the first accepted answer
        // and must bring a total of 0.
        s.server.setDefaultAnswer(ScriptedAnswer::json(launchAnswer({})));
        s.header()->beginRefreshing();
        // This waits on the controller's own text, then checks that the drawn label agrees with
        // it.
        QVERIFY(QTest::qWaitFor([&] { return s.stats->sectionHeaderText() == headerTextFor(0); }, 10'000));
        QCOMPARE(s.shownHeaderText(), headerTextFor(0));
    }

    // A pull-down that is refused or fails keeps the rows and their total, says why, and ends.
    void refusedReloadKeepsTheRows_data() {
        QTest::addColumn<ScriptedAnswer>("reload");
        QTest::addColumn<StatusOverlay::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << ScriptedAnswer::json(R"({"code":1,"message":"统计暂不可用"})")
                                 << StatusOverlay::Kind::Error << QStringLiteral("统计暂不可用");
        QTest::newRow("refused without message")
            << ScriptedAnswer::json(R"({"code":2})") << StatusOverlay::Kind::Error
            << QString::fromUtf8(LaunchCountViewController::loadRefusedText);
        QTest::newRow("connection dropped")
            << ScriptedAnswer::drop() << StatusOverlay::Kind::Error << QString();
    }
    void refusedReloadKeepsTheRows() {
        QFETCH(ScriptedAnswer, reload);
        QFETCH(StatusOverlay::Kind, kind);
        QFETCH(QString, text);
        StatsScreen s;
        // Rows 3 and 4 give a total of 7, which must survive the failed reload.
        s.server.enqueue(ScriptedAnswer::json(launchAnswer({{"2024-05-02", 3}, {"2024-05-01", 4}})));
        // Every later request gets the reload's answer (a dropped line may be tried again).
        s.server.setDefaultAnswer(reload);
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.header()->beginRefreshing();
        // beginRefreshing must enter Refreshing at once, before any answer arrives.
        QCOMPARE(s.header()->state(), RefreshComponent::State::Refreshing);
        QVERIFY(
            QTest::qWaitFor([&] { return s.header()->state() == RefreshComponent::State::Idle; }, 10'000));
        QCOMPARE(StatusOverlay::currentKind(), kind);
        // A dropped connection's text comes from the transport error, so only a non-empty message
        // is required.
        if (!text.isEmpty()) {
            QCOMPARE(StatusOverlay::currentText(), text);
        } else {
            QVERIFY(!StatusOverlay::currentText().isEmpty());
        }
        QCOMPARE(s.rowTexts(), (QStringList{"2024-05-02=3", "2024-05-01=4"}));
        QCOMPARE(s.shownHeaderText(), headerTextFor(7));
    }

    // The first load is still out when the user pulls; its answer comes last and must not put the
    // older days back.
    void olderAnswerArrivingLastIsDropped() {
        StatsScreen s;
        // Request 1 (from show) is held and request 2 (from the pull) is answered at once, so the
        // older answer arrives last.
        s.server.enqueue(ScriptedAnswer::json(launchAnswer({{"2024-05-01", 1}}, "旧")).held());
        s.server.enqueue(ScriptedAnswer::json(launchAnswer({{"2024-05-02", 2}, {"2024-05-01", 1}}, "新")));
        s.show();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        s.header()->beginRefreshing();
        // The pull's answer alone fills the rows and ends the refresh.
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(s.rowTexts(), (QStringList{"2024-05-02=2", "2024-05-01=1"}));
        QCOMPARE(s.header()->state(), RefreshComponent::State::Idle);
        s.server.releaseHeld();
        s.settle();
        // After the held answer is released, neither its rows nor its message may replace the
        // newer ones.
        QCOMPARE(s.rowTexts(), (QStringList{"2024-05-02=2", "2024-05-01=1"}));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("新"));
    }

    // The older answer arrives while the user's pull is still out: the pull goes on refreshing,
    // and the rows wait for the pull's own answer.
    void olderAnswerDoesNotEndTheNewerPull() {
        StatsScreen s;
        s.server.enqueue(ScriptedAnswer::json(launchAnswer({{"2024-05-01", 1}}, "旧")).held());
        // The pull's request is never answered, so only the older answer could end the refresh,
        // and it must not.
        s.server.enqueue(ScriptedAnswer::stall());
        s.show();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        s.header()->beginRefreshing();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 2; }, 10'000));
        s.server.releaseHeld();
        s.settle();
        QCOMPARE(s.header()->state(), RefreshComponent::State::Refreshing);
        // The older answer is ignored entirely: no rows, and the loading text stays.
        QVERIFY(s.stats->itemsArr().isEmpty());
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在努力加载..."));
    }

    // Rows are the platform's default height, and the table fits the view below the navigation
    // bar, so the last day can be scrolled fully into sight.
    void lastDayIsWithinReach() {
        StatsScreen s;
        Days days;
        for (int d = 40; d >= 1; --d) {
            days.append({QStringLiteral("2024-05-%1").arg(d, 2, 10, QLatin1Char('0')), d * 3});
        }
        s.server.enqueue(ScriptedAnswer::json(launchAnswer(days)));
        s.show();
        QVERIFY(s.waitForRequests(1));
        const IndexPath last = IndexPath::indexPathForRow(39, 0);
        // The expected height is 44.0 points.
        QCOMPARE(s.table()->rectForRowAtIndexPath(last).height(), 44.0);
        const QRectF tableInView = s.table()->frame();
        QVERIFY(s.stats->view()->bounds().contains(tableInView));
        // Scrolling to the maximum offset, then running due timers, lets the scroll settle before
        // rects are read.
        s.table()->setContentOffset(QPointF(0, s.table()->maximumContentOffsetY()));
        s.clock.runDue();
        const QRectF lastRect = s.table()->rectForRowAtIndexPath(last);
        // The last row's bottom, measured from the scrolled top, must lie within the table's
        // visible height; the 0.5 allows for rounding.
        QVERIFY2(lastRect.bottom() - s.table()->contentOffset().y() <= s.table()->bounds().height() + 0.5,
                 "the last row lies below the visible part of the table");
        QVERIFY(s.shownCells().contains(QStringLiteral("2024-05-01=3")));
        // The overlay is dismissed first so it does not hide rows in the screenshot.
        StatusOverlay::dismiss();
        QVERIFY(tally::testsupport::saveScreenshot(s.window.grab().toImage(),
                                                   QStringLiteral("launch_count_end")));
    }
};

// QTEST_MAIN supplies main() with an application object; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestLaunchCount)
#include "tst_LaunchCount.moc"
