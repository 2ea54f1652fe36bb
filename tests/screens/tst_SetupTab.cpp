/*
 * Drives the configuration tab through a ScreenStack fixture against a scripted service. Each test
 * queues answers on the server in the order the tab will send its requests, pushes a
 * SetupViewController, waits for a request count, and then checks the tab's state, the status
 * overlay and the screens it pushes. Preferences go to a temporary directory for the run, so the
 * device-kept code-prefix switch never writes to the default store. The tests cover the first load
 * and its failure and reload, confirmed endtip changes and their failures, overlapping loads, one
 * update at a time, and the screens each entry row opens.
 */
#include "codes/GroupViewController.h"
#include "config/JumpViewController.h"
#include "config/LaunchCountViewController.h"
#include "config/NoticeViewController.h"
#include "config/SetupViewController.h"
#include "config/TitleViewController.h"
#include "kit/models/CommonModel.h"
#include "kit/models/GroupModel.h"
#include "kit/services/UserHandler.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/LoadFailedNotice.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableViewCell.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

// Registers the answer type so QTest::addColumn<ScriptedAnswer> and QFETCH can carry whole
// scripted answers through the data rows.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

namespace {

// Builds a successful body for the common-settings load; for example, commonAnswer(1) gives data
// with endtip 1 and title 欢迎. The first arg fills %1 with a bare number and the second fills %2
// inside quotes with no escaping, so callers pass only titles without quotes or backslashes.
QByteArray commonAnswer(int endtip, const QString& title = QStringLiteral("欢迎")) {
    return QStringLiteral(R"({"code":0,"message":"加载成功","data":{"endtip":%1,"title":"%2"}})")
        .arg(endtip)
        .arg(title)
        .toUtf8();
}

// Success body for an endtip update; its data is empty, so the tab's new value comes from what it
// sent or from the load that follows.
const QByteArray changedAnswer = R"({"code":0,"message":"已开启","data":{}})";

// A 502 answer with an HTML body, so the failure comes from the transport layer and not from the
// service's code field; tests expecting it accept any reason ("*").
ScriptedAnswer transportFailure() {
    return ScriptedAnswer::make(502, "text/html", "<html>bad gateway</html>");
}

// The tab on a navigation stack of a phone-sized window, against a scripted service.
struct SetupScreen : ScreenStack {
    // QPointer, so the pointer reads null instead of dangling if the stack deletes the controller.
    QPointer<SetupViewController> setup;

    // The first load's answer is given before the tab is shown.
    explicit SetupScreen(const ScriptedAnswer& firstLoad) {
        // Enqueued before the push because showing the tab sends the first load at once; rows()
        // sees that request without starting any load itself.
        server.enqueue(firstLoad);
        setup = push(new SetupViewController);
    }
    // Looks up rows of section 0 only, which is the only section the tab has in these tests.
    UITableViewCell* cell(int row) const {
        return setup->itemTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
    }
    // Null while the tip row has no switch, which is the case before a load has answered and after
    // a failed one; the failure test relies on that.
    UISwitch* endtipSwitch() const {
        UITableViewCell* row = cell(SetupViewController::EndtipRow);
        return row ? qobject_cast<UISwitch*>(row->accessoryView()) : nullptr;
    }
    // No null check on the row, since the mark row is expected in every state: its value is kept
    // on the device.
    UISwitch* markSwitch() const {
        return qobject_cast<UISwitch*>(cell(SetupViewController::MarkRow)->accessoryView());
    }
    // Only a presented UIAlertController counts; no presented controller, or one of another class,
    // gives null.
    UIAlertController* alert() const {
        return qobject_cast<UIAlertController*>(setup->presentedViewController());
    }
    // Flips the tip switch and answers the confirmation.
    QString flipEndtip(const QString& button) {
        // The row holds its switch once the loaded value has been drawn (the load's answer may
        // still be on its way when the service has seen the request).
        if (!QTest::qWaitFor([this] { return endtipSwitch() != nullptr; }, 10'000)) {
            // An empty message tells the caller that the switch never appeared within 10 seconds,
            // so any comparison of the question then fails.
            return QString();
        }
        // Flips it the way a user would, which is the path that asks for confirmation.
        endtipSwitch()->toggleAsUser();
        UIAlertController* shown = alert();
        // No alert means the tab asked nothing; the empty string lets callers see that.
        if (!shown) {
            return QString();
        }
        // Read before the button is pressed, because pressing it may close the alert.
        const QString message = shown->message();
        // The button is chosen by title: 确定 confirms and 取消 cancels in the tests below.
        shown->buttonWithTitle(button)->sendActionsForTouchUpInside();
        return message;
    }
};

} // namespace

// The configuration tab: its rows, the end-time tip it keeps with the service, the code-prefix
// switch it keeps on the device, and the screens it opens.
class TestSetupTab : public QObject {
    Q_OBJECT
    QTemporaryDir m_prefs;

private slots:
    void initTestCase() {
        // Scale 0 makes pushes, pops and alerts finish at once, so checks can follow them
        // directly.
        AnimationSpeed::setScale(0);
        // Keeps the service's log lines off stderr during the run.
        Log::setEchoToStderr(false);
        // Makes HttpClient trust the test CA, which signs the scripted server's certificate.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        // Points preferences at the temporary directory, so cacheTallyMark and the mark switch
        // write only there.
        UserDefaults::setStoragePath(m_prefs.filePath(QStringLiteral("prefs.ini")));
    }
    // Restores the default storage path before the temporary directory goes away.
    void cleanupTestCase() { UserDefaults::setStoragePath(QString()); }

    void rows() {
        SetupScreen s(ScriptedAnswer::json(commonAnswer(1)));
        // The single request is the load sent when the tab was shown; it must be a GET to the
        // common-settings path, compared byte for byte as the server received it.
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(s.server.lastRequest().method, QByteArray("GET"));
        QCOMPARE(s.server.lastRequest().target, QByteArray("//auth/queryCommonApi"));
        QCOMPARE(s.setup->navigationItem()->title(), QStringLiteral("配置"));
        // The table is the view: below the bar, down to the bottom of the screen's own area.
        QCOMPARE(s.setup->itemTableView()->frame(), s.setup->view()->bounds());
        // One entry per row, 0 to 6; the detail texts of the two switch rows are empty.
        const QStringList texts = {"到期时间提示", "授权码开头标识", "分组管理", "授权公告",
                                   "授权统计",     "弹窗标题",       "弹窗跳转"};
        const QStringList details = {"", "", "编辑", "更新", "查看", "修改", "设置"};
        // Exactly seven rows, so any added or removed row breaks both this check and the loop
        // below.
        QCOMPARE(s.setup->itemTableView()->numberOfRowsInSection(0), 7);
        for (int row = 0; row < 7; ++row) {
            UITableViewCell* cell = s.cell(row);
            QVERIFY(cell);
            QCOMPARE(cell->textLabel()->text(), texts.at(row));
            QCOMPARE(cell->detailTextLabel()->text(), details.at(row));
            QCOMPARE(
                s.setup->itemTableView()->rectForRowAtIndexPath(IndexPath::indexPathForRow(row, 0)).height(),
                44.0);
            // Rows 0 and 1 carry a switch as their accessory view; rows 2 to 6 carry a disclosure
            // indicator instead, and never both.
            QCOMPARE(cell->accessoryView() != nullptr, row < 2);
            QCOMPARE(cell->accessoryType() == UITableViewCell::AccessoryType::DisclosureIndicator, row >= 2);
        }
        // On because the first answer had endtip 1.
        QVERIFY(s.endtipSwitch()->isOn());
        QCOMPARE(s.setup->commonModel()->title(), std::optional<QString>(QStringLiteral("欢迎")));
        s.clock.advance(3);
        s.screenshot(QStringLiteral("config-tab"));
    }

    // Until the common settings have loaded the tip's switch shows no value at all; a refused or
    // failed load says so in place ("加载失败" with the reason, no passing overlay) with a button
    // that loads again, and the switch appears once a load has answered.
    void failedLoadSaysSoWithAReloadInPlace_data() {
        // Each row gives a first-load answer and the reason the in-place line must show.
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << ScriptedAnswer::json(R"({"code":1,"message":"不行"})")
                                 << QStringLiteral("不行");
        // With no message the reason is empty, and the expected line is whatever lineText builds
        // from an empty reason.
        QTest::newRow("refused without a message") << ScriptedAnswer::json(R"({"code":1})") << QString();
        // "*" marks a reason the test does not fix, since a transport failure's text comes from
        // the HTTP layer.
        QTest::newRow("transport failure") << transportFailure() << QStringLiteral("*");
    }
    void failedLoadSaysSoWithAReloadInPlace() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, reason);
        SetupScreen s(answer);
        QVERIFY(s.waitForRequests(1));
        // A reference into the controller's own optional; it is checked before each use below.
        const std::optional<LoadFailedNotice>& notice = s.setup->loadFailedNotice();
        QVERIFY(notice);
        // QTRY because the notice appears once the answer is handled, which can be after the
        // server has seen the request.
        QTRY_VERIFY(notice->isShown());
        // The failure is shown only in place, so no passing overlay is up.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        QCOMPARE(s.setup->endtip(), 0);
        // No model is kept from a failed load, so the tip row has no switch (checked next).
        QVERIFY(!s.setup->commonModel());
        QVERIFY(!s.endtipSwitch());
        // The tip row's detail reports the failure itself while its switch is gone.
        QCOMPARE(s.cell(SetupViewController::EndtipRow)->detailTextLabel()->text(),
                 QStringLiteral("加载失败"));
        QVERIFY(s.markSwitch()); // kept on the device: always known
        const QString line = notice->label()->text();
        if (reason == QStringLiteral("*")) {
            // The prefix 加载失败： is 5 characters, so a longer line carries some reason after it.
            QVERIFY2(line.startsWith(QStringLiteral("加载失败：")) && line.size() > 5, qPrintable(line));
        } else {
            QCOMPARE(line, LoadFailedNotice::lineText(reason));
        }
        QVERIFY(!notice->button()->isHidden());
        s.screenshot(
            QStringLiteral("config-tab-load-failed-") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));

        // The reload's answer is queued before the press, because the press sends the request at
        // once.
        s.server.enqueue(ScriptedAnswer::json(commonAnswer(1)));
        notice->button()->sendActionsForTouchUpInside();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(s.server.lastRequest().target, QByteArray("//auth/queryCommonApi"));
        // QTRY: the switch comes back when the answer is handled, not when the request arrives.
        QTRY_VERIFY(s.endtipSwitch());
        QVERIFY(s.endtipSwitch()->isOn());
        // A successful reload hides the notice and its label again.
        QVERIFY(!notice->isShown());
        QVERIFY(notice->label()->isHidden());
    }

    // "On" is any value but 0: the question, the value sent and the success text all follow it.
    void endtipChange_data() {
        // Columns: the kept value from the first load, the word expected in the question, the
        // endtip value sent, and the success text.
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("success");
        QTest::newRow("off") << 0 << QStringLiteral("开启") << QStringLiteral("1")
                             << QStringLiteral("已开启");
        QTest::newRow("on") << 1 << QStringLiteral("关闭") << QStringLiteral("0") << QStringLiteral("已关闭");
        // Any non-zero value counts as on, so a kept 2 asks to turn the tip off and sends 0, just
        // like a kept 1.
        QTest::newRow("on as 2") << 2 << QStringLiteral("关闭") << QStringLiteral("0")
                                 << QStringLiteral("已关闭");
    }
    void endtipChange() {
        QFETCH(int, kept);
        QFETCH(QString, word);
        QFETCH(QString, sent);
        QFETCH(QString, success);
        SetupScreen s(ScriptedAnswer::json(commonAnswer(kept)));
        QVERIFY(s.waitForRequests(1));
        // Answers are queued in request order: first the PUT update, then the load the tab sends
        // after it; the load reports the value just sent.
        s.server.enqueue(ScriptedAnswer::json(changedAnswer));
        s.server.enqueue(ScriptedAnswer::json(commonAnswer(sent.toInt())));
        // The question embeds the word for the change; for example, a kept 0 asks with 开启 and
        // sends "1".
        QCOMPARE(s.flipEndtip(QStringLiteral("确定")),
                 QStringLiteral("确定【 %1 】到期时间提示 吗？").arg(word));
        // Three requests: the first load, the update, and the load that follows it.
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(s.server.requests().at(1).method, QByteArray("PUT"));
        QCOMPARE(s.server.requests().at(1).target, QByteArray("//auth/updateCommonEndtipApi"));
        // Reads the endtip parameter of request index 1, which is the update.
        QCOMPARE(s.parameter(1, "endtip"), sent);
        QCOMPARE(s.server.requests().at(2).target, QByteArray("//auth/queryCommonApi"));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        QCOMPARE(StatusOverlay::currentText(), success);
        QCOMPARE(s.setup->endtip(), sent.toInt());
        // The switch is on only when 1 was sent.
        QCOMPARE(s.endtipSwitch()->isOn(), sent == "1");
    }

    // The change is accepted but the load after it is not: the tab keeps the value it sent, so
    // the next change asks for the other one.
    void keptValueAfterAFailedFollowUpLoad_data() {
        QTest::addColumn<ScriptedAnswer>("followUp");
        // The follow-up load is refused with a service error; the next row fails it in transport.
        QTest::newRow("follow-up refused") << ScriptedAnswer::json(R"({"code":500,"message":"忙"})");
        QTest::newRow("follow-up failed") << transportFailure();
    }
    void keptValueAfterAFailedFollowUpLoad() {
        QFETCH(ScriptedAnswer, followUp);
        SetupScreen s(ScriptedAnswer::json(commonAnswer(0)));
        QVERIFY(s.waitForRequests(1));
        s.server.enqueue(ScriptedAnswer::json(changedAnswer));
        s.server.enqueue(followUp);
        s.flipEndtip(QStringLiteral("确定"));
        QVERIFY(s.waitForRequests(3));
        // The follow-up failed, yet the tab keeps the 1 it sent instead of the 0 from the first
        // load.
        QCOMPARE(s.setup->endtip(), 1);
        QVERIFY(s.endtipSwitch()->isOn());
        // Queues a second change's update and reload answers, in order.
        s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"已关闭","data":{}})"));
        s.server.enqueue(ScriptedAnswer::json(commonAnswer(0)));
        // The question asks to turn the tip off, which proves the kept value is 1.
        QCOMPARE(s.flipEndtip(QStringLiteral("确定")), QStringLiteral("确定【 关闭 】到期时间提示 吗？"));
        // Five requests: load, update, failed load, second update, second load.
        QVERIFY(s.waitForRequests(5));
        // Request index 3 is the second update; it sends 0, the opposite of the kept 1.
        QCOMPARE(s.parameter(3, "endtip"), QStringLiteral("0"));
        QCOMPARE(s.setup->endtip(), 0);
    }

    // Cancelled, refused or failed: the switch goes back to the kept value.
    void endtipChangeNotTaken_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("error");
        // A cancelled row has an empty answer, which is never queued, since cancelling sends
        // nothing.
        QTest::newRow("cancelled") << false << ScriptedAnswer() << QString();
        QTest::newRow("refused") << true << ScriptedAnswer::json(R"({"code":1,"message":"参数不正确"})")
                                 << QStringLiteral("参数不正确");
        QTest::newRow("transport failure") << true << transportFailure() << QStringLiteral("*");
    }
    void endtipChangeNotTaken() {
        QFETCH(bool, confirm);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, error);
        SetupScreen s(ScriptedAnswer::json(commonAnswer(0)));
        QVERIFY(s.waitForRequests(1));
        if (confirm) {
            s.server.enqueue(answer);
        }
        s.flipEndtip(confirm ? QStringLiteral("确定") : QStringLiteral("取消"));
        // A cancel leaves only the first load; a confirm adds the update.
        QVERIFY(s.waitForRequests(confirm ? 2 : 1));
        // In every row the switch returns to off, the kept value from commonAnswer(0).
        QVERIFY(!s.endtipSwitch()->isOn());
        QCOMPARE(s.setup->endtip(), 0);
        // An empty error marks the cancelled row, which shows no overlay at all.
        if (error.isEmpty()) {
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        } else {
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            // A transport failure's text is not fixed, so only the overlay kind is checked for it.
            QVERIFY(error == "*" || StatusOverlay::currentText() == error);
        }
    }

    // While a change is out, flipping the switch again asks nothing, sends nothing, and leaves
    // the switch showing the position being saved.
    void oneChangeAtATime() {
        SetupScreen s(ScriptedAnswer::json(commonAnswer(0)));
        QVERIFY(s.waitForRequests(1));
        // held() makes the server keep this answer back until releaseHeld, so the update stays out
        // while the test flips the switch.
        s.server.enqueue(ScriptedAnswer::json(changedAnswer).held());
        s.flipEndtip(QStringLiteral("确定"));
        // Exactly two requests: the first load and the update that is now out.
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 2; }, 10'000));
        QVERIFY(s.setup->isEndtipUpdateOut());
        // While the update is out, the switch shows the position being saved.
        QVERIFY(s.endtipSwitch()->isOn());
        // Flipping while the update is out shows no alert and leaves the switch on; a second flip
        // also leaves it on.
        s.endtipSwitch()->toggleAsUser();
        QVERIFY(!s.alert());
        QVERIFY(s.endtipSwitch()->isOn());
        s.endtipSwitch()->toggleAsUser();
        QVERIFY(s.endtipSwitch()->isOn());
        // The reload's answer is queued before the release, because the tab sends that load right
        // after the update's answer.
        s.server.enqueue(ScriptedAnswer::json(commonAnswer(1)));
        s.server.releaseHeld();
        QVERIFY(s.waitForRequests(3));
        // Only one update went out, and its value stands after the reload.
        QCOMPARE(s.setup->endtip(), 1);
    }

    // Loads that overlap: the newest one counts, whenever the older one's answer arrives.
    void newestLoadWins() {
        // The first load's answer is held, so it arrives after the second load's answer.
        SetupScreen s(ScriptedAnswer::json(commonAnswer(1, QStringLiteral("旧"))).held());
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        s.server.enqueue(ScriptedAnswer::json(commonAnswer(0, QStringLiteral("新"))));
        // Starts a second load while the first is still out.
        s.setup->loadCommonData();
        QVERIFY(s.waitForRequests(2));
        s.server.releaseHeld();
        // Lets the older answer arrive and be handled; it must not replace the newer settings.
        s.settle();
        // Both the endtip 0 and the title 新 come from the second load, though its answer arrived
        // first.
        QCOMPARE(s.setup->endtip(), 0);
        QCOMPARE(s.setup->commonModel()->title(), std::optional<QString>(QStringLiteral("新")));
    }

    void rowTapsExplainTheSwitches_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("info");
        // The expected texts are the controller's own constants, read as UTF-8.
        QTest::newRow("end-time tip")
            << int(SetupViewController::EndtipRow) << QString::fromUtf8(SetupViewController::endtipInfoText);
        QTest::newRow("code prefix") << int(SetupViewController::MarkRow)
                                     << QString::fromUtf8(SetupViewController::markInfoText);
    }
    void rowTapsExplainTheSwitches() {
        QFETCH(int, row);
        QFETCH(QString, info);
        SetupScreen s(ScriptedAnswer::json(commonAnswer(0)));
        QVERIFY(s.waitForRequests(1));
        // Tapping a switch row shows an info overlay instead of toggling or asking.
        s.setup->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QCOMPARE(StatusOverlay::currentText(), info);
        // The tap leaves the tip off as loaded and asks nothing.
        QVERIFY(!s.endtipSwitch()->isOn());
        QVERIFY(!s.alert());
    }

    void codePrefixSwitchIsKeptOnTheDevice() {
        // Sets the stored mark to off before the tab is built, so the switch starts off whatever
        // an earlier test stored.
        UserHandler::shareIntance().cacheTallyMark(false);
        SetupScreen s(ScriptedAnswer::json(commonAnswer(0)));
        QVERIFY(s.waitForRequests(1));
        QVERIFY(!s.markSwitch()->isOn());
        s.markSwitch()->toggleAsUser();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("已开启"));
        QVERIFY(UserHandler::shareIntance().getTallyMark());
        // Rebuilds the cells, so the switch must now take its state from the stored mark.
        s.setup->itemTableView()->reloadData();
        QVERIFY(s.markSwitch()->isOn());
        s.markSwitch()->toggleAsUser();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("已关闭"));
        QVERIFY(!UserHandler::shareIntance().getTallyMark());
        // After 100 ms still one request: changing the mark never reaches the service.
        QTest::qWait(100);
        QCOMPARE(s.server.requestCount(), 1);
    }

    // Each entry opens its screen with the tab bar hidden; the per-group editors pick a group first.
    void entries() {
        SetupScreen s(ScriptedAnswer::json(commonAnswer(0)));
        // Every request without a queued answer, including those from the opened screens, gets
        // this empty list.
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"加载成功","data":[]})"));
        QVERIFY(s.waitForRequests(1));
        // Taps a row, presses a button of the action sheet it shows, and advances the virtual
        // clock. Here index 0 opens nothing, 1 opens the editor with type 0, and 2 opens the group
        // picker, as the checks below show.
        auto chooseInSheet = [&](int row, int index) {
            s.setup->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
            auto* sheet = s.window.findChild<ActionSheetView*>();
            QVERIFY(sheet);
            sheet->buttonForIndex(index)->sendActionsForTouchUpInside();
            s.clock.advance(1);
        };

        s.setup->itemTableView()->tapRowAtIndexPath(
            IndexPath::indexPathForRow(SetupViewController::GroupRow, 0));
        auto* groups = qobject_cast<GroupViewController*>(s.top());
        QVERIFY(groups);
        // fromEdit is true when opened from the group row; opened as a picker it is false.
        QVERIFY(groups->fromEdit());
        QVERIFY(groups->hidesBottomBarWhenPushed());
        // An unanimated pop returns to the tab before the next tap.
        s.nav->popViewControllerAnimated(false);

        s.setup->itemTableView()->tapRowAtIndexPath(
            IndexPath::indexPathForRow(SetupViewController::LaunchRow, 0));
        QVERIFY(qobject_cast<LaunchCountViewController*>(s.top()));
        s.nav->popViewControllerAnimated(false);

        chooseInSheet(SetupViewController::NoticeRow, 1);
        auto* notice = qobject_cast<NoticeViewController*>(s.top());
        QVERIFY(notice);
        QCOMPARE(notice->noticeType(), 0);
        QVERIFY(notice->hidesBottomBarWhenPushed());
        s.nav->popViewControllerAnimated(false);

        chooseInSheet(SetupViewController::JumpRow, 1);
        auto* jump = qobject_cast<JumpViewController*>(s.top());
        QVERIFY(jump);
        QCOMPARE(jump->jumpType(), 0);
        s.nav->popViewControllerAnimated(false);

        // Per group: the picker first; leaving it opens nothing, a pick opens the editor in its place.
        auto group = std::make_shared<GroupModel>();
        group->setID(9);
        group->setName(QStringLiteral("试用"));
        // Checks the per-group path for both the notice and jump rows.
        for (const int row : {int(SetupViewController::NoticeRow), int(SetupViewController::JumpRow)}) {
            chooseInSheet(row, 2);
            auto* picker = qobject_cast<GroupViewController*>(s.top());
            QVERIFY(picker);
            QVERIFY(!picker->fromEdit());
            // Leaving the picker pushes nothing in its place; the tab is on top again.
            s.nav->popViewControllerAnimated(false);
            QCOMPARE(s.top(), s.setup.data());

            chooseInSheet(row, 2);
            picker = qobject_cast<GroupViewController*>(s.top());
            QVERIFY(picker);
            // A pick opens the editor in the picker's place, so the stack is one controller longer
            // than it was with the tab on top, not two.
            picker->groupActionSheetViewOne(group);
            QCOMPARE(s.nav->viewControllers().size(), 3);
            if (row == SetupViewController::NoticeRow) {
                auto* groupNotice = qobject_cast<NoticeViewController*>(s.top());
                QVERIFY(groupNotice);
                QCOMPARE(groupNotice->noticeType(), 1);
                // The editor holds the same shared group object that was picked.
                QCOMPARE(groupNotice->gmodel(), group);
                // The title is built from the fixed text and the group's name.
                QCOMPARE(groupNotice->navigationItem()->title(), QStringLiteral("分组公告 - 试用"));
            } else {
                auto* groupJump = qobject_cast<JumpViewController*>(s.top());
                QVERIFY(groupJump);
                QCOMPARE(groupJump->jumpType(), 1);
                QCOMPARE(groupJump->gmodel(), group);
            }
            s.nav->popViewControllerAnimated(false);
        }

        // The sheet's cancel row opens nothing.
        chooseInSheet(SetupViewController::NoticeRow, 0);
        QCOMPARE(s.top(), s.setup.data());
    }

    // The title editor gets the last loaded settings, and its report loads them again.
    void titleEditorRoundTrip() {
        // A refused first load, so the tab has no settings yet.
        SetupScreen s(ScriptedAnswer::json(R"({"code":1,"message":"不行"})"));
        QVERIFY(s.waitForRequests(1));
        s.setup->openTitlePage();
        auto* title = qobject_cast<TitleViewController*>(s.top());
        QVERIFY(title);
        // The editor gets no model, and its placeholder falls back to the fixed text.
        QVERIFY(!title->model());
        QCOMPARE(title->titleField()->placeholder(), QStringLiteral("输入标题"));
        // Answers for the title update and the load it triggers, in request order.
        s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"修改成功","data":[]})"));
        s.server.enqueue(ScriptedAnswer::json(commonAnswer(0, QStringLiteral("新标题"))));
        title->titleField()->insertText(QStringLiteral("新标题"));
        // Confirming sends the update, returns to the tab and reloads; the reload is request index
        // 2.
        title->sureAction();
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(s.top(), s.setup.data());
        QCOMPARE(s.server.requests().at(2).target, QByteArray("//auth/queryCommonApi"));
        s.setup->openTitlePage();
        title = qobject_cast<TitleViewController*>(s.top());
        QVERIFY(title);
        // A new editor receives the reloaded settings and shows their title as its placeholder.
        QCOMPARE(title->titleField()->placeholder(), QStringLiteral("新标题"));
    }
};

QTEST_MAIN(TestSetupTab)
#include "tst_SetupTab.moc"
