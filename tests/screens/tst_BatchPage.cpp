/*
 * Drives the batch-delete page as a user would, on a ScreenStack whose scripted server answers its
 * requests. BatchPage registers observers for three notification names and then opens the page
 * over the stack's opener, so `posted` records, in order, each of those notifications the page
 * posts during a test. confirm() taps the confirm button and then "确定" in the alert the page
 * presents. sentText() reads the "tallys" field back from a recorded request body. Each slot
 * builds its own BatchPage, so pages, observers and counts start fresh for every row; initTestCase
 * sets the process-wide switches once.
 */
#include "codes/BatchListViewController.h"
#include "codes/BatchViewController.h"
#include "kit/models/TallyModel.h"
#include "kit/services/SessionGuard.h"
#include "kit/views/PlaceholderTextView.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Declared as metatypes so addColumn and QFETCH can carry them as columns of the data-driven rows
// below.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)
Q_DECLARE_METATYPE(platform::StatusOverlay::Kind)

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

namespace {

// Three codes with no final line break; answers() expects exactly this text in the request and,
// after a failure, in the text view.
const QString pastedCodes = QStringLiteral("AAAA1111\nBBBB2222\nCCCC3333");

// A code-0 reply carrying three per-code results, two with "删除成功" and one without; answers()
// expects a result page of three items whose third tally is "CCCC3333", and the message shown
// verbatim in the overlay.
const QByteArray threeResults =
    R"({"code":0,"message":"批量删除完成：成功 2 个，失败 1 个","data":[)"
    R"({"tally":"AAAA1111","delresult":"删除成功"},{"tally":"BBBB2222","delresult":"删除成功"},)"
    R"({"tally":"CCCC3333","delresult":"授权码不存在"}]})";

// The batch page pushed over an opener, counting the notifications it posts.
struct BatchPage : ScreenStack {
    // A QPointer, so pageClosedBeforeTheAnswer can check that the page is gone after it is popped.
    QPointer<BatchViewController> page;
    // Context object for all three registrations; each handler captures `this` and its own name
    // and appends that name to `posted`.
    QObject observer;
    QStringList posted;

    BatchPage() {
        // The observers are added before openFrom, so any of these notifications posted while the
        // page opens is recorded as well.
        for (const char* name : {"RefeshData_User", "RefeshData_Tally", "Load_Secode_Panel"}) {
            const QString n = QString::fromLatin1(name);
            NotificationCenter::defaultCenter().addObserver(&observer, n,
                                                            [this, n](const Notification&) { posted << n; });
        }
        // setUpAndBar checks that the page returned here is the top of the stack.
        page = BatchViewController::openFrom(opener);
    }
    PlaceholderTextView* textView() const { return page->inputTextView(); }
    // Returns nullptr when no right bar item has this title; callers call trigger() or isEnabled()
    // on the result directly, so the title must exist.
    UIBarButtonItem* barButton(const QString& title) const {
        for (UIBarButtonItem* item : page->navigationItem()->rightBarButtonItems()) {
            if (item->title() == title) {
                return item;
            }
        }
        return nullptr;
    }
    // The confirm button, then "确定" in the confirmation, as a user taps them.
    bool confirm() {
        page->sureButton()->sendActionsForTouchUpInside();
        // No alert is presented when the page declines to ask, as with empty text, and confirm()
        // then returns false so callers can QVERIFY it.
        auto* alert = qobject_cast<UIAlertController*>(page->presentedViewController());
        if (!alert) {
            return false;
        }
        alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
        // Frees the screens already closed, here the dismissed alert, before the test goes on;
        // pageClosedBeforeTheAnswer relies on the same call to destroy a popped page.
        releaseClosed();
        return true;
    }
    QString sentText(int i) const {
        // A body that is not a JSON object parses to an empty object, so sentText() then returns
        // an empty string rather than failing.
        const auto json = QJsonDocument::fromJson(server.requests().at(i).body).object();
        return json.value(QStringLiteral("tallys")).toString();
    }
};

} // namespace

// The batch page: its bar and text, the paste rule, the confirmation, and what each kind of
// answer leaves behind.
class TestBatchPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Scale 0 so that pushes, pops and alerts need no waiting for animations.
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        // Adds TestPki's CA file to the certificates HttpClient trusts, for the requests the tests
        // make.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        // An in-memory pasteboard lets tests set and empty it; pasteboardWithoutTextDoesNothing
        // calls this again to empty it.
        UIPasteboard::setInMemoryForTesting(true);
    }
    // cleanup runs after each test function; answers() installs a sink that appends to a local
    // list by reference, and resetting it keeps later log lines from reaching that list after it
    // is gone.
    void cleanup() { Log::setSink({}); }

    void setUpAndBar() {
        BatchPage s;
        QVERIFY(s.page);
        QCOMPARE(s.top(), s.page.data());
        QVERIFY(s.page->hidesBottomBarWhenPushed());
        QCOMPARE(s.page->navigationItem()->title(), QStringLiteral("批量删除"));
        QCOMPARE(s.textView()->placeholder(), QStringLiteral("请在这里输入授权码，一行一个。"));
        const auto items = s.page->navigationItem()->rightBarButtonItems();
        // Exactly two right bar items.
        QCOMPARE(items.size(), 2);
        // Outermost first.
        QCOMPARE(items.at(0)->title(), QStringLiteral("粘贴"));
        QCOMPARE(items.at(1)->title(), QStringLiteral("清空"));
        for (UIBarButtonItem* item : items) {
            QCOMPARE(item->style(), UIBarButtonItem::Style::Done);
        }
        s.screenshot(QStringLiteral("batch-page-empty"));
        // A trailing line break is added so that pasting into the empty view takes the text as it
        // is; "清空" then leaves the view empty.
        UIPasteboard::generalPasteboard().setString(pastedCodes + QLatin1Char('\n'));
        s.barButton(QStringLiteral("粘贴"))->trigger();
        s.screenshot(QStringLiteral("batch-page-pasted"));
        s.barButton(QStringLiteral("清空"))->trigger();
        QCOMPARE(s.textView()->text(), QString());
    }

    // Each row gives the current text, the pasteboard text and the text expected after "粘贴".
    // Pasted text is appended after a line break when the current text lacks one. It is not added
    // when its lines are already whole lines of the current text.
    void pasteRule_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("into empty") << QString() << "A1\nB2\n"
                                    << "A1\nB2\n";
        QTest::newRow("after a line break") << "A1\n"
                                            << "B2"
                                            << "A1\nB2";
        // The fault: "A1B2" would go out as one unknown code.
        QTest::newRow("onto a text without a final line break") << "A1"
                                                                << "B2\n"
                                                                << "A1\nB2\n";
        // Every line of the pasted "A1\nB2\n" is already a line of the current text, so nothing is
        // appended.
        QTest::newRow("the same text twice") << "A1\nB2\n"
                                             << "A1\nB2\n"
                                             << "A1\nB2\n";
        // "B2" is a whole line of the current text, so nothing is added, and the final "C3" still
        // has no line break after it.
        QTest::newRow("a code already listed") << "A1\nB2\nC3"
                                               << "B2"
                                               << "A1\nB2\nC3";
        // Part of a longer code is another code.
        QTest::newRow("part of a listed code") << "XB2Y\n"
                                               << "B2"
                                               << "XB2Y\nB2";
        // An empty string on the pasteboard leaves the text as it was, with no line break added.
        QTest::newRow("empty pasteboard text") << "A1"
                                               << ""
                                               << "A1";
    }
    void pasteRule() {
        QFETCH(QString, current);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        BatchPage s;
        s.textView()->setText(current);
        UIPasteboard::generalPasteboard().setString(pasted);
        s.barButton(QStringLiteral("粘贴"))->trigger();
        QCOMPARE(s.textView()->text(), after);
    }

    // Unlike the "empty pasteboard text" row, the pasteboard here holds no string at all.
    void pasteboardWithoutTextDoesNothing() {
        BatchPage s;
        UIPasteboard::setInMemoryForTesting(true); // empties it
        s.textView()->setText(QStringLiteral("A1"));
        s.barButton(QStringLiteral("粘贴"))->trigger();
        QCOMPARE(s.textView()->text(), QStringLiteral("A1"));
    }

    void emptyTextAsksNothing() {
        BatchPage s;
        s.page->sureButton()->sendActionsForTouchUpInside();
        QVERIFY(!s.page->presentedViewController());
        // The error overlay appears at once, without any confirmation alert.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("输入内容不能为空"));
        // settle lets pending events run, so a request sent late would still show in the count.
        s.settle();
        QCOMPARE(s.server.requestCount(), 0);
    }

    void cancelSendsNothing() {
        BatchPage s;
        s.textView()->setText(pastedCodes);
        s.page->sureButton()->sendActionsForTouchUpInside();
        auto* alert = qobject_cast<UIAlertController*>(s.page->presentedViewController());
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("确定批量删除吗？"));
        s.screenshot(QStringLiteral("batch-page-confirm"));
        // Cancel dismisses the alert; the page sends nothing and keeps the typed codes.
        alert->buttonWithTitle(QStringLiteral("取消"))->sendActionsForTouchUpInside();
        s.settle();
        QCOMPARE(s.server.requestCount(), 0);
        QCOMPARE(s.textView()->text(), pastedCodes);
    }

    // Each row gives a reply, whether codes were deleted (a result page appears), the overlay text
    // expected (empty means any non-empty text plus an "Error: " log line), and whether the lock
    // notification "Load_Secode_Panel" is posted.
    void answers_data() {
        QTest::addColumn<ScriptedAnswer>("reply");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lockScreen");
        QTest::newRow("code 0") << ScriptedAnswer::json(threeResults) << true
                                << QStringLiteral("批量删除完成：成功 2 个，失败 1 个") << false;
        QTest::newRow("refused: too many lines")
            << ScriptedAnswer::json(R"({"code":1,"message":"一次最多删除 10000 个授权码","data":[]})")
            << false << QStringLiteral("一次最多删除 10000 个授权码") << false;
        QTest::newRow("refused without message")
            << ScriptedAnswer::json(R"({"code":1})") << false << QStringLiteral("删除失败") << false;
        // An empty body gets the same fallback text as a refusal without a message.
        QTest::newRow("empty answer")
            << ScriptedAnswer::json("") << false << QStringLiteral("删除失败") << false;
        // For HTTP 413 the page shows its own text instead of the server's message.
        QTest::newRow("body too large (413)")
            << ScriptedAnswer::make(413, "application/json", R"({"code":413,"message":"请求内容过大"})")
            << false << QStringLiteral("输入内容过多，请分批删除") << false;
        // The connection is dropped, so the only text of ours left is an error that comes from the
        // transport.
        QTest::newRow("transport failure") << ScriptedAnswer::drop() << false << QString() << false;
        QTest::newRow("lost session (401)")
            << ScriptedAnswer::json(R"({"code":401,"message":"请先验证安全码"})") << false
            << QStringLiteral("请先验证安全码") << true;
    }
    void answers() {
        QFETCH(ScriptedAnswer, reply);
        QFETCH(bool, deleted);
        QFETCH(QString, text);
        QFETCH(bool, lockScreen);
        BatchPage s;
        s.server.setDefaultAnswer(reply);
        // Opened here and closed at the end of the slot, so every row starts and ends in the same
        // session state.
        SessionGuard::sessionOpened();
        QStringList logged;
        // Captures `logged` by reference; cleanup() resets the sink after the slot returns.
        Log::setSink([&](const QString& line) { logged << line; });
        s.textView()->setText(pastedCodes);
        QVERIFY(s.confirm());
        // Checked straight after confirming, before any event-loop turn, while the request has not
        // yet been answered.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在删除..."));
        QVERIFY(s.page->isSending());
        // The checks after this expect the reply to have been handled by the time it returns,
        // because isSending is already false at that point.
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(s.server.lastRequest().method, QByteArray("POST"));
        // The target begins with a double slash, exactly as it is sent.
        QCOMPARE(s.server.lastRequest().target, QByteArray("//auth/batchDeleteTallyApi"));
        QCOMPARE(s.server.lastRequest().header("Content-Type"), QByteArray("application/json"));
        // The whole text goes out unchanged in the "tallys" field, line breaks included.
        QCOMPARE(s.sentText(0), pastedCodes);
        QVERIFY(!s.page->isSending());
        QCOMPARE(StatusOverlay::currentKind(),
                 deleted ? StatusOverlay::Kind::Success : StatusOverlay::Kind::Error);
        // Only the transport-failure row leaves `text` empty.
        if (text.isEmpty()) {
            // A failure without a text of ours still says what went wrong.
            QVERIFY(!StatusOverlay::currentText().isEmpty());
            QVERIFY(logged.join('\n').contains(QStringLiteral("Error: ")));
        } else {
            QCOMPARE(StatusOverlay::currentText(), text);
        }
        if (deleted) {
            // On success the result page is pushed over the batch page and holds every item of the
            // reply, in reply order.
            auto* results = qobject_cast<BatchListViewController*>(s.top());
            QVERIFY(results);
            QCOMPARE(results->itemsArr().size(), 3);
            QCOMPARE(results->itemsArr().at(2)->tally(), QStringLiteral("CCCC3333"));
            // The sent codes are cleared from the text view.
            QCOMPARE(s.textView()->text(), QString());
            // The codes changed: the list follows (and its page stores the user's new count).
            QCOMPARE(s.posted, QStringList({"RefeshData_Tally"}));
        } else {
            // Nothing deleted: the pasted list stays for another try, and no page claims results.
            QCOMPARE(s.top(), s.page.data());
            // The typed codes are kept word for word.
            QCOMPARE(s.textView()->text(), pastedCodes);
            // The view can be edited again once the request has ended.
            QVERIFY(s.textView()->isEditable());
            // Only the 401 row posts anything, and that is the lock notification.
            QCOMPARE(s.posted, lockScreen ? QStringList({"Load_Secode_Panel"}) : QStringList());
        }
        SessionGuard::sessionClosed();
    }

    // A second confirm, while the confirmation is open or while the request is out, sends
    // nothing more; the text cannot change under the request.
    void doubleConfirmSendsOnce() {
        BatchPage s;
        // held() keeps the reply back until releaseHeld(), so the page stays in its sending state
        // for the checks in between.
        s.server.setDefaultAnswer(ScriptedAnswer::json(threeResults).held());
        s.textView()->setText(pastedCodes);
        s.page->sureButton()->sendActionsForTouchUpInside();
        auto* alert = qobject_cast<UIAlertController*>(s.page->presentedViewController());
        QVERIFY(alert);
        s.page->sureButton()->sendActionsForTouchUpInside(); // no second confirmation over it
        // The first alert is still the one presented; no second alert is stacked over it.
        QCOMPARE(s.page->presentedViewController(), alert);
        alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
        ScreenStack::releaseClosed();
        QVERIFY(s.page->isSending());
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        // Once the request is out, another tap on the confirm button presents nothing.
        s.page->sureButton()->sendActionsForTouchUpInside();
        QVERIFY(!s.page->presentedViewController());
        // Calling delTallys directly, past the button, still adds no request.
        s.page->delTallys();
        // While sending, the text view and both bar buttons are disabled, so the text cannot
        // change under the request.
        QVERIFY(!s.textView()->isEditable());
        QVERIFY(!s.barButton(QStringLiteral("粘贴"))->isEnabled());
        QVERIFY(!s.barButton(QStringLiteral("清空"))->isEnabled());
        s.settle();
        QCOMPARE(s.server.requestCount(), 1);
        // Once released, the reply is handled; one request in all, a result page on top, and the
        // buttons enabled again.
        s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return !s.page->isSending(); }, 10'000));
        s.settle();
        QCOMPARE(s.server.requestCount(), 1);
        QVERIFY(qobject_cast<BatchListViewController*>(s.top()));
        QVERIFY(s.barButton(QStringLiteral("粘贴"))->isEnabled());
    }

    // The page closed before the answer: the codes are gone all the same, so the list still hears
    // of it, but no result page appears anywhere.
    void pageClosedBeforeTheAnswer() {
        BatchPage s;
        s.server.setDefaultAnswer(ScriptedAnswer::json(threeResults).held());
        s.textView()->setText(pastedCodes);
        QVERIFY(s.confirm());
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        // The page is popped while its request is still held.
        s.nav->popViewControllerAnimated(false);
        ScreenStack::releaseClosed();
        // The closed page is destroyed, so nothing of the page remains to handle the reply.
        QVERIFY(s.page.isNull());
        s.server.releaseHeld();
        // Waits on the notification, since there is no page left to poll.
        QVERIFY(QTest::qWaitFor([&] { return !s.posted.isEmpty(); }, 10'000));
        s.settle();
        QCOMPARE(s.posted, QStringList({"RefeshData_Tally"}));
        // The server's message still shows in the overlay.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("批量删除完成：成功 2 个，失败 1 个"));
        // The opener is back on top, and no result page was pushed.
        QCOMPARE(s.top(), s.opener.data());
    }
};

QTEST_MAIN(TestBatchPage)
#include "tst_BatchPage.moc"
