/*
 * Tests a search screen pushed onto a navigation stack and served by a scripted HTTPS server whose
 * base URL and trusted CA are swapped in for the run. Each test builds a SearchScreen fixture,
 * queues canned answers on the server, and then types a key and presses Return or calls the screen
 * directly. It then waits until the log sink has counted the expected number of response or error
 * lines before it checks the overlay, rows, footer and cells. That counter is the only link
 * between a finished request and the assertions, so each queued answer the screen consumes needs a
 * matching wait.
 */
#include "codes/SearchViewController.h"
#include "codes/TallyDetailViewController.h"
#include "kit/models/TallyModel.h"
#include "kit/services/ServiceRequest.h"
#include "kit/views/HomeCell.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QUrlQuery>
#include <QtTest>

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// Builds one found record whose id also forms the tally text, so id 3 gives "DFOUND3". The state,
// open and expire defaults are 0, 1 and 0; the first test passes (2,1) and (1,0,1) to reach the
// other label and colour cases.
QJsonObject searchRecord(int id, int state = 0, int open = 1, int expire = 0) {
    return QJsonObject{{"id", id},
                       {"tally", QStringLiteral("DFOUND%1").arg(id)},
                       {"endtime", "2030-05-06 07:08:09"},
                       {"unitdis", "月卡"},
                       {"group", QJsonObject{{"id", 1}, {"name", "默认分组"}}},
                       {"state", state},
                       {"open", open},
                       {"expire", expire}};
}

// Success envelope with code 0; the first test expects its message as the overlay text after a
// search with no earlier results.
QByteArray found(const QJsonArray& records) {
    return QJsonDocument(QJsonObject{{"code", 0}, {"message", "搜索成功"}, {"data", records}})
        .toJson(QJsonDocument::Compact);
}

// Refusal envelope with code 1. Passing QJsonValue::Undefined leaves the message key out entirely,
// so the screen must fall back on its own text; any defined value, even an empty string, is
// inserted.
QByteArray refused(const QJsonValue& message) {
    QJsonObject o{{"code", 1}};
    if (!message.isUndefined()) {
        o.insert("message", message);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Decodes the key parameter from whatever follows the first '?'. Without a '?', indexOf gives -1
// and mid(0) parses the whole target. An absent key and an empty key both come back as an empty
// string, which emptyResult relies on.
QString keyOf(const tally::testsupport::RecordedRequest& r) {
    const QByteArray query = r.target.mid(r.target.indexOf('?') + 1);
    return QUrlQuery(QString::fromUtf8(query)).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
}

// The search screen on the code list's navigation stack, against a scripted service.
struct SearchScreen {
    VirtualClock clock;
    ScriptedServer server;
    UIWindow window{UIScreen::mainScreen().bounds()};
    QPointer<UINavigationController> nav = new UINavigationController(new UIViewController);
    QPointer<SearchViewController> search = new SearchViewController;
    // Raised by the log sink once per response or error line; tests treat it as the number of
    // requests that have finished.
    int answers = 0;

    SearchScreen() {
        // Redirected before the screen is pushed, so even a request made as the screen appears
        // goes to the scripted server.
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        Log::setSink([this](const QString& line) {
            if (line.startsWith(QLatin1String("response:")) || line.startsWith(QLatin1String("Error:"))) {
                ++answers;
            }
        });
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        nav->pushViewController(search, false);
    }
    // Undoes the process-wide settings: clearing the sink first stops a late log line from
    // touching this fixture's counter, and the overlay is static, so dismissing it keeps one
    // test's overlay out of the next.
    ~SearchScreen() {
        Log::setSink({});
        ServiceRequest::setBaseUrlForTesting(QString());
        StatusOverlay::dismiss();
    }
    bool waitForAnswers(int n) {
        // Waits up to ten seconds for at least n answers and then demands exactly n, so an extra
        // reply (2 where 1 was expected) fails instead of passing.
        return QTest::qWaitFor([&] { return answers >= n; }, 10'000) && answers == n;
    }
    // Types the text and presses the keyboard's search key.
    void searchFor(const QString& text) {
        // Return goes to the inner line edit, so the keyboard path runs; the first test also calls
        // searchData directly for the other path.
        search->searchTxtField()->setText(text);
        QTest::keyClick(search->searchTxtField()->lineEdit(), Qt::Key_Return);
    }
    // Tests dereference the result at once, so the row must exist and hold a HomeCell.
    HomeCell* cell(int row) const {
        return qobject_cast<HomeCell*>(
            search->itemTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0)));
    }
};

} // namespace

// The search screen: its overlays and footer, refusals with the service's reason, searches that
// overlap, and opening a found code.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Scale 0 lets pushes and pops finish without waiting on animations.
        AnimationSpeed::setScale(0);
        // Lets HttpClient accept the scripted server's certificate, which the test CA signs.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // Checks the screen's state on appearing (bar hidden, field focused, no request sent) and then
    // the overlays, rows, footer and cell colours of a first search.
    void firstSearchShowsOverlaysAndCount() {
        SearchScreen s;
        QVERIFY(s.nav->isNavigationBarHidden());
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QVERIFY(s.search->searchTxtField()->isFirstResponder());
        QCOMPARE(s.server.requestCount(), 0);
        s.server.enqueue(
            ScriptedAnswer::json(found({searchRecord(1), searchRecord(2, 2, 1), searchRecord(3, 1, 0, 1)})));
        // The spaces around the key check that the screen sends it unchanged, as the comparison
        // below confirms.
        s.searchFor(QStringLiteral(" 授权 "));
        // Checked straight after Return, before any answer, so the loading overlay must appear
        // within the key handling itself.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在搜索，请稍等..."));
        QVERIFY(s.waitForAnswers(1));
        QCOMPARE(keyOf(s.server.lastRequest()), QStringLiteral(" 授权 ")); // sent as typed
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("搜索成功"));
        QCOMPARE(s.search->itemTableView()->numberOfRowsInSection(0), 3);
        QCOMPARE(s.search->footerText(), QStringLiteral("总共搜到 3 条记录"));
        QCOMPARE(s.search->itemTableView()->tableFooterView()->frame().height(), 30.0);

        // The search screen's own green for a state that is not "used"; "关闭" in red whatever
        // the state; an expired code in red.
        QCOMPARE(s.cell(0)->stateLbl()->text(), QStringLiteral("未用"));
        QCOMPARE(s.cell(0)->stateLbl()->textColor().color(), QColor(154, 205, 54));
        QCOMPARE(s.cell(1)->stateLbl()->text(), QStringLiteral("已用"));
        QCOMPARE(s.cell(1)->stateLbl()->textColor().color(), QColor(154, 205, 54));
        QCOMPARE(s.cell(2)->stateLbl()->text(), QStringLiteral("关闭"));
        QCOMPARE(s.cell(2)->tallyLbl()->textColor().color(), UIColor::redColor().color());
        QCOMPARE(s.cell(2)->endtimeLbl()->text(), QStringLiteral("2030-05-06 07:08"));
        s.clock.advance(3);
        QVERIFY(
            tally::testsupport::saveScreenshot(s.window.grab().toImage(), QStringLiteral("search-results")));

        // A later search while results are shown shows no overlay when it succeeds.
        StatusOverlay::dismiss();
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(4)})));
        s.search->searchData(QStringLiteral("x"));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        QCOMPARE(s.search->footerText(), QStringLiteral("总共搜到 1 条记录"));
    }

    void emptyResult() {
        SearchScreen s;
        s.server.enqueue(ScriptedAnswer::json(found({})));
        // An empty key is still sent as a request; the empty data array gives zero rows and the
        // empty-result footer.
        s.searchFor(QString());
        QVERIFY(s.waitForAnswers(1));
        QCOMPARE(keyOf(s.server.lastRequest()), QString());
        QCOMPARE(s.search->itemTableView()->numberOfRowsInSection(0), 0);
        QCOMPARE(s.search->footerText(), QStringLiteral("抱歉，搜索结果为空"));
        s.clock.advance(3);
        QVERIFY(
            tally::testsupport::saveScreenshot(s.window.grab().toImage(), QStringLiteral("search-empty")));
    }

    // A refusal after an earlier result (an empty key among them): the service's reason (or the
    // screen's own text) as an error, and the screen as it was: the earlier rows and their count.
    void refusalShowsTheReason_data() {
        // Columns are the second search's key, the raw answer body and the expected overlay text;
        // an empty text means only the Error kind is checked.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty key") << QString() << refused(QStringLiteral("搜索内容不能为空"))
                                   << "搜索内容不能为空";
        QTest::newRow("service's message")
            << QStringLiteral("b") << refused(QStringLiteral("搜索内容过长")) << "搜索内容过长";
        QTest::newRow("no message") << QStringLiteral("b") << refused(QJsonValue::Undefined)
                                    << "抱歉，没有搜到相关信息";
        // A JSON array instead of an object; its text is left empty because only the Error kind is
        // asserted.
        QTest::newRow("not an envelope") << QStringLiteral("b") << QByteArray("[1,2]") << "";
    }
    void refusalShowsTheReason() {
        QFETCH(QString, key);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        SearchScreen s;
        // Both answers are queued before searching, so the first search gets two rows and the
        // second gets the refusal under test.
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(1), searchRecord(2)})));
        s.server.enqueue(ScriptedAnswer::json(answer));
        s.searchFor(QStringLiteral("a"));
        QVERIFY(s.waitForAnswers(1));
        s.searchFor(key);
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        if (!text.isEmpty()) {
            QCOMPARE(StatusOverlay::currentText(), text);
        }
        QCOMPARE(s.search->itemTableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(s.search->footerText(), QStringLiteral("总共搜到 2 条记录"));
    }

    // The very first search refused: no rows, and no footer over the empty table.
    void firstSearchRefusedLeavesTheTableEmpty() {
        SearchScreen s;
        s.server.enqueue(ScriptedAnswer::json(refused(QStringLiteral("搜索内容不能为空"))));
        s.searchFor(QString());
        QVERIFY(s.waitForAnswers(1));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("搜索内容不能为空"));
        QCOMPARE(s.search->itemTableView()->numberOfRowsInSection(0), 0);
        // An empty footer text means no footer is shown after a refusal with no earlier results.
        QCOMPARE(s.search->footerText(), QString());
    }

    // The first search is answered last: the results are those of the text sent last.
    void searchAnsweredOutOfOrder() {
        SearchScreen s;
        // held() keeps this answer back until releaseHeld, while the next queued answer is served
        // at once.
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(1), searchRecord(2)})).held());
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(9)})));
        s.searchFor(QStringLiteral("old"));
        // Waiting for the first request ensures the held answer belongs to "old" and the second
        // answer to "new".
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        s.searchFor(QStringLiteral("new"));
        // Only the answer to "new" has arrived here: one row, ID 9.
        QVERIFY(s.waitForAnswers(1));
        QCOMPARE(s.search->itemsArr().size(), 1);
        // The stale answer must still produce a log line (making two answers) yet leave the rows
        // from "new" as they were.
        s.server.releaseHeld();
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(s.search->itemsArr().size(), 1);
        QCOMPARE(s.search->itemsArr().first()->ID(), 9);
        QCOMPARE(s.search->footerText(), QStringLiteral("总共搜到 1 条记录"));
    }

    void failureKeepsTheResults() {
        SearchScreen s;
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(1)})));
        // A 502 with an HTML body is a transport-level failure rather than an envelope, so only a
        // non-empty error text is checked.
        s.server.enqueue(ScriptedAnswer::make(502, "text/html", "<html>bad gateway</html>"));
        s.searchFor(QStringLiteral("a"));
        QVERIFY(s.waitForAnswers(1));
        s.searchFor(QStringLiteral("b"));
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QVERIFY(!StatusOverlay::currentText().isEmpty());
        QCOMPARE(s.search->itemTableView()->numberOfRowsInSection(0), 1);
        QCOMPARE(s.search->footerText(), QStringLiteral("总共搜到 1 条记录"));
    }

    // A found code opens its record under the navigation bar; a delete there searches again, and
    // back here the bar hides again.
    void openAFoundCode() {
        SearchScreen s;
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(1), searchRecord(2)})));
        s.searchFor(QStringLiteral("D"));
        QVERIFY(s.waitForAnswers(1));
        // Row 1 holds the second record, so the detail screen must show ID 2.
        s.search->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(1, 0));
        auto* detail = qobject_cast<TallyDetailViewController*>(s.nav->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->model()->ID(), 2);
        QVERIFY(!s.nav->isNavigationBarHidden());

        s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"删除成功","data":[]})"));
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(1)})));
        // The delete consumes the first queued answer; the screen then searches again with the
        // last key, "D", as keyOf confirms below.
        detail->delTally(detail->model());
        QVERIFY(s.waitForAnswers(3)); // the delete, then the search again
        QCOMPARE(keyOf(s.server.lastRequest()), QStringLiteral("D"));
        // Advancing by the detail screen's follow-up delay runs its timed step after the delete,
        // after which the test expects the stack back at the search screen.
        s.clock.advance(TallyDetailViewController::followUpSeconds);
        QVERIFY(QTest::qWaitFor([&] { return s.nav->topViewController() == s.search.data(); }, 5'000));
        QVERIFY(s.nav->isNavigationBarHidden());
        QCOMPARE(s.search->itemsArr().size(), 1);
    }

    // Keyboard only: Enter searches, Tab reaches the results (after 取消 and the field, in reading
    // order) and marks them, the arrows choose a row and Enter opens its record.
    void openAFoundCodeByKeyboard() {
        SearchScreen s;
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        s.server.enqueue(ScriptedAnswer::json(found({searchRecord(1), searchRecord(2)})));
        s.searchFor(QStringLiteral("D"));
        QVERIFY(s.waitForAnswers(1));
        UITableView* table = s.search->itemTableView();
        // At most three Tab presses, one each for 取消, the field and the table; the loop stops as
        // soon as the table holds focus.
        for (int i = 0; i < 3 && s.window.focusWidget() != table; ++i) {
            QTest::keyClick(&s.window, Qt::Key_Tab);
        }
        QCOMPARE(s.window.focusWidget(), table);
        QCOMPARE(s.window.keyboardFocus()->markedWidget(), table);
        // The test expects two Downs to select row 1 (ID 2), so the first Down selects row 0.
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Return);
        auto* detail = qobject_cast<TallyDetailViewController*>(s.nav->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->model()->ID(), 2);
    }

    void cancelCloses() {
        SearchScreen s;
        // Cancelling pops the screen without sending a request, and the navigation bar shows
        // again.
        QTest::mouseClick(s.search->cancelButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return s.nav->viewControllers().size() == 1; }, 5'000));
        QVERIFY(!s.nav->isNavigationBarHidden());
        QCOMPARE(s.server.requestCount(), 0);
    }
};

// TestSearch is declared in this .cpp with Q_OBJECT, so the moc output must be included here for
// its slots to run.
QTEST_MAIN(TestSearch)
#include "tst_Search.moc"
