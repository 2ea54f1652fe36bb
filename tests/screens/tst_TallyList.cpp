#include "codes/SearchViewController.h"
#include "codes/TallyDetailViewController.h"
#include "codes/TallyListViewController.h"
#include "kit/models/AnswerEnvelope.h"
#include "kit/models/TallyModel.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/UserHandler.h"
#include "kit/views/SectionNoteHeader.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UIScreen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/RefreshAutoFooter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/Touch.h"
#include "tests/support/VirtualClock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// A page answer holding codes with ids from..from+count-1 of a list of `total` codes.
QByteArray page(int from, int count, int total, int codeValue = 0) {
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        const int id = from + i;
        list += (i ? "," : "") + QStringLiteral(R"({"id":%1,"tally":"CODE%1","state":0,"open":1,"expire":0,)"
                                                R"("unitdis":"月","endtime":"2027-01-01 00:00:00",)"
                                                R"("group":{"id":1,"name":"默认分组"}})")
                                     .arg(id)
                                     .toUtf8();
    }
    return QStringLiteral(R"({"code":%1,"message":"ok","data":{"list":[%2],"total":%3}})")
        .arg(codeValue)
        .arg(QString::fromUtf8(list))
        .arg(total)
        .toUtf8();
}

int pageNumOf(const tally::testsupport::RecordedRequest& r) {
    const QByteArray target = r.target;
    const int q = target.indexOf('?');
    return QUrlQuery(QString::fromUtf8(target.mid(q + 1))).queryItemValue(QStringLiteral("pageNum")).toInt();
}

// The code list on a phone-sized window against a scripted service, in virtual time.
struct ListScreen {
    VirtualClock clock;
    ScriptedServer server;
    UIWindow window{UIScreen::mainScreen().bounds()};
    QPointer<TallyListViewController> list = new TallyListViewController;
    int userRefreshes = 0;
    QObject observer;

    ListScreen() {
        server.setDefaultAnswer(ScriptedAnswer::json(page(1, 0, 0)));
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("RefeshData_User"),
                                                        [this](const Notification&) { ++userRefreshes; });
    }
    ~ListScreen() {
        ServiceRequest::setBaseUrlForTesting(QString());
        StatusOverlay::dismiss();
    }
    void show() {
        window.setRootViewController(list);
        window.makeKeyAndVisible();
    }
    // Waits until the service has seen n requests and their answers have been handled.
    bool waitForRequests(int n) {
        if (!QTest::qWaitFor([&] { return server.requestCount() >= n; }, 10'000)) {
            return false;
        }
        settle();
        return server.requestCount() == n;
    }
    // Lets answers on their way arrive (loopback is quick; a short real wait suffices).
    void settle() {
        QTest::qWait(150);
        clock.runDue();
    }
    int lastPageAsked() const { return pageNumOf(server.lastRequest()); }
    UITableView* table() const { return list->itemTableView(); }
    // Saves the window as <TALLY_SCREENSHOT_DIR>/<name>.png when that variable is set.
    void screenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("TALLY_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir)) {
            window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
    }
    void scrollToEnd() {
        table()->setContentOffset(QPointF(0, table()->maximumContentOffsetY()));
        clock.runDue();
    }
};

} // namespace

// The code list: paging, its retry, the cells, selection while editing, and loads that overlap.
class TestTallyList : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The count line keeps its whole sentence, the legend's last word included, with six-digit
    // counts: on one line at 10 px or more where that fits, else on two.
    void countLineIsWhole_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<double>("width");
        QTest::newRow("list of 123456, 375 wide") << 123456 << 20 << 375.0;
        QTest::newRow("six-digit counts, 375 wide") << 999999 << 999999 << 375.0;
        QTest::newRow("six-digit counts, 320 wide") << 999999 << 999999 << 320.0;
    }
    void countLineIsWhole() {
        QFETCH(int, total);
        QFETCH(int, loaded);
        QFETCH(double, width);
        const QString text =
            QStringLiteral("总共 %1 条记录，已加载 %2 条记录（ 红色代表：到期 或 已用 或 关闭）")
                .arg(total)
                .arg(loaded);
        // The list's own header after a page of a large list, or the same header with counts no
        // list of a test can load.
        std::unique_ptr<ListScreen> s;
        std::unique_ptr<UIView> built;
        QWidget* header = nullptr;
        if (loaded == 20) {
            s = std::make_unique<ListScreen>();
            s->server.enqueue(ScriptedAnswer::json(page(1, loaded, total)));
            s->show();
            QVERIFY(s->waitForRequests(1));
            QCOMPARE(s->list->sectionHeaderText(), text);
            header = s->table()->headerViewForSection(0);
        } else {
            built.reset(SectionNoteHeader::make(width, UIColor::colorWithWhite(0.95),
                                                QStringLiteral("countLabel"), text));
            header = built.get();
        }
        QVERIFY(header);
        auto* label = header->findChild<UILabel*>(QStringLiteral("countLabel"));
        QVERIFY(label);
        const QStringList lines = label->drawnLines();
        QCOMPARE(lines.join(QString()), text);
        QVERIFY(lines.size() <= 2);
        QVERIFY(label->effectiveFont().pixelSize() >= UILabel::readableFontSize);
        QVERIFY(tally::testsupport::saveScreenshot(
            header->grab().toImage(), QStringLiteral("count-line-%1-%2").arg(loaded).arg(width)));
    }

    void initTestCase() {
        AnimationSpeed::setScale(0);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        UserDefaults::setStoragePath(m_dir.filePath(QStringLiteral("prefs.ini")));
    }

    void paging_data() {
        QTest::addColumn<int>("codes");
        QTest::addColumn<int>("pages");
        QTest::newRow("no codes") << 0 << 1;
        QTest::newRow("one full page") << 20 << 1;
        QTest::newRow("a page and a bit") << 25 << 2;
    }
    void paging() {
        QFETCH(int, codes);
        QFETCH(int, pages);
        ListScreen s;
        UserHandler::shareIntance().cacheTallyCount(-1);
        s.server.enqueue(ScriptedAnswer::json(page(1, qMin(codes, 20), codes)));
        s.server.enqueue(ScriptedAnswer::json(page(21, qMax(0, codes - 20), codes)));
        s.show();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在努力加载..."));
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(s.lastPageAsked(), 1);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("加载成功"));
        QCOMPARE(s.list->itemsArr().size(), qMin(codes, 20));
        QCOMPARE(s.table()->numberOfRowsInSection(0), qMin(codes, 20));
        QVERIFY(s.list->isPullRefreshAdded());
        if (pages == 2) {
            QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::Idle);
            s.scrollToEnd();
            QVERIFY(s.waitForRequests(2));
            QCOMPARE(s.lastPageAsked(), 2);
        }
        QCOMPARE(s.list->itemsArr().size(), codes);
        QCOMPARE(s.list->currPage(), pages + 1);
        QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::NoMoreData);
        QCOMPARE(UserHandler::shareIntance().getTallyCount(), qint64(codes));
        QCOMPARE(s.userRefreshes, pages);
        auto* empty = s.table()->tableFooterView();
        if (codes == 0) {
            QCOMPARE(s.list->sectionHeaderText(), QString());
            QVERIFY(empty);
            QCOMPARE(qobject_cast<UILabel*>(empty)->text(), QStringLiteral("暂无授权码，请前往生成页面吧"));
        } else {
            QCOMPARE(s.list->sectionHeaderText(),
                     QStringLiteral("总共 %1 条记录，已加载 %1 条记录（ 红色代表：到期 或 已用 或 关闭）")
                         .arg(codes));
            QVERIFY(!empty);
        }
        // Rows keep the service's order.
        for (int i = 0; i < codes; ++i) {
            QCOMPARE(s.list->itemsArr().at(i)->ID(), i + 1);
        }
    }

    void failedPageRetriesFromPageOneAfterThreeSeconds() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 60)));
        s.server.enqueue(ScriptedAnswer::json(page(21, 20, 60)));
        // A refused answer, not a dropped line: curl may quietly resend on a dead reused connection.
        s.server.enqueue(ScriptedAnswer::make(500, "text/html", "<html>oops</html>"));
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 60)));
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.scrollToEnd();
        QVERIFY(s.waitForRequests(2));
        s.scrollToEnd();
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(s.lastPageAsked(), 3);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("加载失败，请稍后再试"));
        QCOMPARE(s.list->itemsArr().size(), 40);
        s.clock.advance(2.9);
        QCOMPARE(s.server.requestCount(), 3);
        s.clock.advance(0.1);
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() >= 4; }, 10'000));
        s.settle();
        QCOMPARE(pageNumOf(s.server.requests().at(3)), 1);
        // Page 1 replaced the rows (the footer, still in view, may go on to page 2 by itself).
        QCOMPARE(s.list->itemsArr().first()->ID(), 1);
        QCOMPARE(s.list->itemsArr().at(19)->ID(), 20);
    }

    void overlappingFailuresLeaveOneRetry() {
        ListScreen s;
        s.server.setDefaultAnswer(ScriptedAnswer::make(502, "text/html", "bad gateway"));
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.list->loadTallyData(); // a second load fails before the first retry is due
        QVERIFY(s.waitForRequests(2));
        s.clock.advance(3);
        QVERIFY(s.waitForRequests(3));
        s.clock.advance(2.9);
        QCOMPARE(s.server.requestCount(), 3);
    }

    // A pull means "from page 1, now": wheeling back up from the end while page 2 is out asks for
    // page 1 at once, once; page 2's late answer is dropped, and page 1's rows are what shows.
    void wheelPullSupersedesThePageThatIsOut() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 45)));
        s.server.enqueue(ScriptedAnswer::json(page(21, 20, 45)).held());
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 45)));
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.scrollToEnd();
        QVERIFY(s.waitForRequests(2));
        s.table()->setContentOffset(QPointF(0, s.table()->minimumContentOffsetY()));
        unsigned long time = 1000;
        for (int i = 0; i < 4; ++i) {
            tally::testsupport::wheel(s.table(), 1, time + 20 * i);
        }
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(s.lastPageAsked(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !s.list->model()->isLoading(); }, 10'000));
        s.server.releaseHeld();
        s.settle();
        QTest::qWait(100);
        QCOMPARE(s.server.requestCount(), 3);
        QCOMPARE(s.list->itemsArr().size(), 20);
        QCOMPARE(s.list->itemsArr().first()->ID(), 1);
        QCOMPARE(s.list->currPage(), 2);
        QVERIFY(!s.list->refreshHeader()->isRefreshing());
    }

    void answerOfASupersededLoadIsDropped() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 45)));
        s.server.enqueue(ScriptedAnswer::json(page(21, 20, 45)).held()); // page 2, late
        s.server.enqueue(ScriptedAnswer::json(page(101, 20, 45)));       // a pull-down's page 1
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.scrollToEnd();
        QVERIFY(s.waitForRequests(2));
        s.list->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(s.list->itemsArr().first()->ID(), 101);
        s.server.releaseHeld();
        s.settle();
        QCOMPARE(s.list->itemsArr().size(), 20);
        QCOMPARE(s.list->itemsArr().first()->ID(), 101);
        QCOMPARE(s.list->currPage(), 2);
        QVERIFY(!s.list->refreshFooter()->isRefreshing());
    }

    void refusedPageKeepsTheRowsAndSaysWhy() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 25)));
        s.server.enqueue(ScriptedAnswer::json(R"({"code":5,"message":"服务维护中"})"));
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.list->loadTallyData();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("服务维护中"));
        QCOMPARE(s.list->itemsArr().size(), 20);
        QCOMPARE(s.table()->numberOfRowsInSection(0), 20);
        // The paging follows the rows still shown: the footer goes on with page 2, not page 1 again.
        QCOMPARE(s.list->currPage(), 2);
    }

    void refusedFirstPageIsNoEmptySuccess() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(R"({"code":1,"message":"请先验证安全码"})"));
        s.show();
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("请先验证安全码"));
        QVERIFY(s.list->isPullRefreshAdded()); // the user can pull to try again
        s.list->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(s.lastPageAsked(), 1);
    }

    // Whatever shape a refusal takes, it never reads as an empty success: the rows, the stored
    // count and the page counter stay, and the overlay says why.
    void refusedAnswersNeverWipeTheList_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        const QString unreadable = AnswerEnvelope::unreadableAnswerText();
        const auto refused = [](const char* code) {
            return QByteArray(R"({"code":)") + code + R"(,"message":"拒绝","data":{"list":[],"total":0}})";
        };
        QTest::newRow("code above 32 bits") << refused("3000000000") << QStringLiteral("拒绝");
        QTest::newRow("code below 32 bits") << refused("-2147483649") << QStringLiteral("拒绝");
        QTest::newRow("code fraction") << refused("0.9") << QStringLiteral("拒绝");
        QTest::newRow("code fraction as text") << refused(R"("0.5")") << QStringLiteral("拒绝");
        QTest::newRow("code null") << refused("null") << QStringLiteral("拒绝");
        QTest::newRow("code object") << refused(R"({"v":0})") << QStringLiteral("拒绝");
        QTest::newRow("code false") << refused("false") << QStringLiteral("拒绝");
        QTest::newRow("no code, no message")
            << QByteArray(R"({"data":{"list":[],"total":0}})") << QStringLiteral("加载失败，请稍后再试");
        QTest::newRow("cut short") << QByteArray(R"({"code":0,"data":{"list":[{"id":1},)") << unreadable;
        QTest::newRow("bad utf-8") << QByteArray(
                                          "{\"code\":0,\"data\":{\"list\":[],\"total\":0},\"m\":\"\xc3\"}")
                                   << unreadable;
        QTest::newRow("nested too deep") << QByteArray(R"({"code":0,"data":{"list":)") +
                                                QByteArray(3000, '[') + QByteArray(3000, ']') + "}}"
                                         << unreadable;
        QTest::newRow("html page as json")
            << QByteArray("<!DOCTYPE html><html><body>502 Bad Gateway</body></html>") << unreadable;
        QTest::newRow("json array") << QByteArray(R"([{"code":0}])") << unreadable;
    }
    void refusedAnswersNeverWipeTheList() {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 25)));
        s.server.enqueue(ScriptedAnswer::json(body));
        s.show();
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(UserHandler::shareIntance().getTallyCount(), qint64(25));
        s.list->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), shown);
        QCOMPARE(s.list->itemsArr().size(), 20);
        QCOMPARE(s.table()->numberOfRowsInSection(0), 20);
        QCOMPARE(s.list->total(), 25);
        QCOMPARE(UserHandler::shareIntance().getTallyCount(), qint64(25));
        QCOMPARE(s.userRefreshes, 1);
        QVERIFY(!s.list->refreshHeader()->isRefreshing());
    }

    void pullDownToAnEmptyListEmptiesTheTable() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 20)));
        s.server.enqueue(ScriptedAnswer::json(page(1, 0, 0))); // every code deleted meanwhile
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.list->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(s.table()->numberOfRowsInSection(0), 0);
        auto* label = qobject_cast<UILabel*>(s.table()->tableFooterView());
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8(TallyListViewController::emptyText));
    }

    // With no rows, the table says "no codes" only for a list the service gave; after a refused
    // or failed first page it says that loading failed, and a pull loads again.
    void emptyTableTellsFailureFromNoCodes_data() {
        QTest::addColumn<ScriptedAnswer>("first");
        QTest::newRow("refused") << ScriptedAnswer::json(R"({"code":5,"message":"服务维护中"})");
        QTest::newRow("unreadable") << ScriptedAnswer::json("<html>busy</html>");
        QTest::newRow("failed") << ScriptedAnswer::make(500, "text/html", "<html>oops</html>");
    }
    void emptyTableTellsFailureFromNoCodes() {
        QFETCH(ScriptedAnswer, first);
        ListScreen s;
        UserHandler::shareIntance().cacheTallyCount(-1);
        s.server.enqueue(first);
        s.show();
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        auto* label = qobject_cast<UILabel*>(s.table()->tableFooterView());
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8(TallyListViewController::notLoadedText));
        QCOMPARE(UserHandler::shareIntance().getTallyCount(), qint64(-1));
        s.clock.advance(2.5); // the message fades; a failed load retries only at 3 s
        QCOMPARE(s.server.requestCount(), 1);
        s.screenshot(QStringLiteral("code-list-not-loaded-") + QString::fromLatin1(QTest::currentDataTag()));
        s.list->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForRequests(2));
        label = qobject_cast<UILabel*>(s.table()->tableFooterView());
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8(TallyListViewController::emptyText));
        QCOMPARE(UserHandler::shareIntance().getTallyCount(), qint64(0));
    }

    void refreshNotificationReloadsFromPageOne() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 45)));
        s.server.enqueue(ScriptedAnswer::json(page(21, 20, 45)));
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.scrollToEnd();
        QVERIFY(s.waitForRequests(2));
        NotificationCenter::defaultCenter().post(QStringLiteral("RefeshData_Tally"));
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(s.lastPageAsked(), 1);
    }

    // A generation in another tab shows its own message and then asks the list to reload: an empty
    // list out of sight reloads without taking the app's overlay from the tab in front.
    void listOutOfSightLeavesTheOverlayAlone() {
        ListScreen s;
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.list->view()->hide();
        StatusOverlay::showSuccessWithStatus(QStringLiteral("成功生成 1 个授权码"));
        s.server.enqueue(ScriptedAnswer::json(page(1, 1, 1)));
        NotificationCenter::defaultCenter().post(QStringLiteral("RefeshData_Tally"));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("成功生成 1 个授权码"));
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("成功生成 1 个授权码"));
        QCOMPARE(s.list->itemsArr().size(), 1);
    }

    void tapsWhileEditingBuildTheSelectionInTapOrder() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 20)));
        s.show();
        QVERIFY(s.waitForRequests(1));
        s.list->editMultipleSelection();
        for (int row : {3, 1, 5}) {
            s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
        }
        s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(1, 0)); // deselects
        const auto& selection = s.list->model()->selection();
        QCOMPARE(selection.size(), 2);
        QCOMPARE(selection.at(0)->ID(), 4);
        QCOMPARE(selection.at(1)->ID(), 6);
        // Out of editing a tap selects nothing.
        s.list->cancelMultipleSelection();
        s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(2, 0));
        QVERIFY(s.list->model()->selection().isEmpty());
        QVERIFY(s.table()->indexPathsForSelectedRows().isEmpty());
    }

    // Outside editing a row opens the code's record, and the search button the search screen.
    void rowAndSearchButtonOpenTheirScreens() {
        ListScreen s;
        s.server.enqueue(ScriptedAnswer::json(page(1, 20, 20)));
        auto* nav = new UINavigationController(s.list);
        s.window.setRootViewController(nav);
        s.window.makeKeyAndVisible();
        QVERIFY(s.waitForRequests(1));
        s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(2, 0));
        auto* detail = qobject_cast<TallyDetailViewController*>(nav->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->model(), s.list->itemsArr().at(2));
        QVERIFY(detail->hidesBottomBarWhenPushed());
        nav->popViewControllerAnimated(false);

        s.list->navigationItem()->leftBarButtonItem()->trigger();
        auto* search = qobject_cast<SearchViewController*>(nav->topViewController());
        QVERIFY(search);
        QVERIFY(search->hidesBottomBarWhenPushed());
        QVERIFY(nav->isNavigationBarHidden());
        QCOMPARE(s.server.requestCount(), 1);
    }
};

QTEST_MAIN(TestTallyList)
#include "tst_TallyList.moc"
