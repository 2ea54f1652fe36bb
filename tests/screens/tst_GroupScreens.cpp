/*
 * Drives the group list, as picker and as management screen, and the group editor through a
 * ScreenStack whose scripted server answers each request and whose virtual clock times every
 * delay. Each test builds its own stack, queues answers in the order the screens will send
 * requests, then lets queued answers run out into a default answer. It waits for the request count
 * before checking the status overlay, the table or the stack top. Delays are checked on both sides
 * of their edge by advancing the clock in small steps. The two helpers replay the taps a user
 * makes to rename and to delete.
 */
#include "codes/EditGroupViewController.h"
#include "codes/GroupViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/services/AppNotifications.h"
#include "kit/views/ActionSheetView.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

namespace {

// A success answer holding group id 1 then id 2. The tests depend on row 0 being id 1 and row 1
// being id 2 when they check the groupid they send.
const QByteArray twoGroups =
    R"({"code":0,"message":"加载成功","data":[{"id":1,"name":"默认分组"},{"id":2,"name":"试用"}]})";

// Focuses the name field before typing so the text reaches it, then taps the button found by its
// object name. This is the path a user's tap takes, not a direct call to sureAction.
void confirm(EditGroupViewController* editor, const QString& name) {
    editor->nameTF()->becomeFirstResponder();
    editor->nameTF()->insertText(name);
    editor->view()->findChild<UIButton*>(QStringLiteral("sureButton"))->sendActionsForTouchUpInside();
}

// Taps a group's row, chooses 删除 on its sheet and returns the confirmation it asks; nullptr
// when the sheet or the confirmation did not come.
UIAlertController* askToDelete(ScreenStack& s, GroupViewController* list, int row) {
    list->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
    auto* sheet = s.window.findChild<ActionSheetView*>(QStringLiteral("groupActionSheet"));
    if (!sheet) {
        return nullptr;
    }
    // Releasing closed screens after the tap lets the dismissed sheet go before the list is asked
    // what it presents.
    sheet->buttonForIndex(2)->sendActionsForTouchUpInside();
    ScreenStack::releaseClosed();
    return qobject_cast<UIAlertController*>(list->presentedViewController());
}

} // namespace

// The group list as a picker and as the management screen, and the group editor, against a
// scripted service.
class TestGroupScreens : public QObject {
    Q_OBJECT

private slots:
    // Zero animation scale makes pushes, pops and dismissals happen at once. The extra CA file
    // lets HttpClient accept the scripted server's test certificate.
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // A picker whose list did not load says so and can be pulled down to try again.
    void failedPickerSaysSoAndReloadsOnPull() {
        ScreenStack s;
        // The first load gets an HTTP 500 page and the pull-down reload gets the two groups, so
        // the order of these two lines matters.
        s.server.enqueue(ScriptedAnswer::make(500, "text/html", "<html>oops</html>"));
        s.server.enqueue(ScriptedAnswer::json(twoGroups));
        // false opens the list as a picker, here with no block to call.
        QPointer<GroupViewController> picker = GroupViewController::openFrom(s.opener, false, {});
        QVERIFY(picker);
        QVERIFY(picker->hidesBottomBarWhenPushed());
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("加载失败，请稍后再试"));
        // The footer label exists only after a failed load; after the successful reload it must be
        // gone.
        auto* label = qobject_cast<UILabel*>(picker->itemTableView()->tableFooterView());
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("分组加载失败，下拉可重新加载"));
        s.screenshot(QStringLiteral("group-picker-failed"));

        // Starting the refresh sends the reload that takes the second queued answer.
        picker->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(picker->itemsArr().size(), 2);
        QCOMPARE(picker->itemTableView()->numberOfRowsInSection(0), 2);
        QVERIFY(!qobject_cast<UILabel*>(picker->itemTableView()->tableFooterView()));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("加载成功"));
    }

    // A refused list keeps the rows it had.
    void refusedReloadKeepsTheRows() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(twoGroups));
        // HTTP succeeds, but the body's code is not 0, so the refusal's message reaches the
        // overlay and the rows stay.
        s.server.enqueue(ScriptedAnswer::json(R"({"code":500,"message":"服务繁忙"})"));
        QPointer<GroupViewController> list = GroupViewController::openFrom(s.opener, true);
        QVERIFY(s.waitForRequests(1));
        list->loadGroupData();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("服务繁忙"));
        QCOMPARE(list->itemsArr().size(), 2);
    }

    // The picker closes first and then hands over the group, so the block can push on the
    // opener's stack.
    void pickerClosesThenHandsOverTheGroup() {
        ScreenStack s;
        // A default answer serves every list load, however many the picker sends.
        s.server.setDefaultAnswer(ScriptedAnswer::json(twoGroups));
        QString picked;
        UIViewController* topWhenCalled = nullptr;
        QPointer<GroupViewController> picker =
            GroupViewController::openFrom(s.opener, false, [&](const std::shared_ptr<GroupModel>& group) {
                picked = group->name().value_or(QString());
                // Reading the stack top inside the block shows which screen was showing when the
                // group was handed over.
                topWhenCalled = s.top();
            });
        QVERIFY(s.waitForRequests(1));
        picker->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(1, 0));
        QCOMPARE(picked, QStringLiteral("试用"));
        // The opener on top proves the picker was already popped when the block ran.
        QCOMPARE(topWhenCalled, s.opener.data());
        // The closed picker is freed only here, and only then does the QPointer become null.
        ScreenStack::releaseClosed();
        QVERIFY(picker.isNull());
    }

    // Delete: sheet, confirmation, the request half a second later, the reload 0.51 s after an
    // accepted answer; a refusal (a group that still holds codes) is shown and changes nothing.
    void deleteAsksThenSendsThenReloads() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(twoGroups));
        // The queue order is the list, a refusal for the first delete, then success for the
        // second. Later reloads get the default list.
        s.server.enqueue(ScriptedAnswer::json(R"({"code":409,"message":"该分组还有 3 个授权码"})"));
        s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"删除成功","data":{}})"));
        s.server.setDefaultAnswer(ScriptedAnswer::json(twoGroups));
        QPointer<GroupViewController> list = GroupViewController::openFrom(s.opener, true);
        QVERIFY(s.waitForRequests(1));
        // Before each delete the count equals attempt. On attempt 1 only the list load has gone
        // out. On attempt 2 it is the list plus the refused delete, since a refusal sends no
        // reload.
        for (const int attempt : {1, 2}) {
            auto* alert = askToDelete(s, list, 0);
            QVERIFY(alert);
            QCOMPARE(alert->message(), QStringLiteral("确定删除【 默认分组 】吗？"));
            alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
            // At 0.49 s nothing is sent; the extra 0.01 s reaches the 0.5 s pause and the DELETE
            // goes out.
            s.clock.advance(0.49);
            QCOMPARE(s.server.requestCount(), attempt);
            s.clock.advance(0.01);
            QVERIFY(s.waitForRequests(attempt + 1));
            QCOMPARE(s.server.lastRequest().method, QByteArray("DELETE"));
            // Requests are indexed from 0. Index 0 is the list, 1 the first delete and 2 the
            // second, so index attempt is the delete just sent.
            QCOMPARE(s.parameter(attempt, QStringLiteral("groupid")), QStringLiteral("1"));
        }
        // The first was refused and reloaded nothing; the second reloads 0.51 s later.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("删除成功"));
        // Three requests have gone out: the list and two deletes. The reload becomes the fourth
        // only once 0.51 s have passed.
        s.clock.advance(0.5);
        QCOMPARE(s.server.requestCount(), 3);
        s.clock.advance(0.01);
        QVERIFY(s.waitForRequests(4));
        QVERIFY(s.server.lastRequest().target.startsWith("//auth/groupListApi"));
    }

    // The user confirms a delete and leaves the list at once: the delete still goes out after the
    // pause, and what it touched is announced.
    void confirmedDeleteIsSentWhenTheListIsLeft() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(twoGroups));
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"删除成功","data":{}})"));
        QStringList posted;
        QObject observer;
        for (const QString& name : {AppNotifications::refreshGroup(), AppNotifications::refreshTally()}) {
            // Each observer records the name it was registered for, since that name is captured by
            // value.
            NotificationCenter::defaultCenter().addObserver(
                &observer, name, [&posted, name](const Notification&) { posted << name; });
        }
        QPointer<GroupViewController> list = GroupViewController::openFrom(s.opener, true);
        QVERIFY(s.waitForRequests(1));
        auto* alert = askToDelete(s, list, 1);
        QVERIFY(alert);
        alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
        // 0.2 s before the pop plus 0.3 s after it add up to the 0.5 s pause, so the timer must
        // outlive the list.
        s.clock.advance(0.2);
        s.nav->popViewControllerAnimated(false);
        ScreenStack::releaseClosed();
        QVERIFY(list.isNull());
        s.clock.advance(0.3);
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(s.server.lastRequest().method, QByteArray("DELETE"));
        // Row 1 is group id 2, and request 1 is the delete.
        QCOMPARE(s.parameter(1, QStringLiteral("groupid")), QStringLiteral("2"));
        // Both notifications follow the delete's answer, so the test waits for them, up to 10 s.
        QVERIFY(QTest::qWaitFor([&] { return posted.size() == 2; }, 10'000));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("删除成功"));
    }

    // Spaces are sent as typed. Ten CJK characters are ten UTF-16 units and pass, while one more
    // unit is refused.
    void nameLength_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces") << QStringLiteral("   ") << true;
        QTest::newRow("10 units") << QStringLiteral("一二三四五六七八九十") << true;
        QTest::newRow("11 units") << QStringLiteral("一二三四五六七八九十a") << false;
    }
    void nameLength() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        ScreenStack s;
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"修改成功","data":[]})"));
        auto group = std::make_shared<GroupModel>();
        group->setID(5);
        group->setName(QStringLiteral("旧名"));
        // Setting a model before the push puts the editor in edit mode, with the edit title and
        // the old name as placeholder.
        auto* editor = new EditGroupViewController;
        editor->setModel(group);
        QPointer<EditGroupViewController> shown = s.push(editor);
        QCOMPARE(shown->navigationItem()->title(), QStringLiteral("编辑"));
        QCOMPARE(shown->nameTF()->placeholder(), QStringLiteral("旧名"));
        confirm(shown, typed);
        // A refused name sends nothing, clears the field and turns the placeholder into the length
        // hint.
        if (!sent) {
            s.settle();
            QCOMPARE(s.server.requestCount(), 0);
            QCOMPARE(shown->nameTF()->text(), QString());
            QCOMPARE(shown->nameTF()->placeholder(), QStringLiteral("输入组名长度不能超过10"));
            return;
        }
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(s.server.lastRequest().method, QByteArray("PUT"));
        // The rename is the only request, so it is index 0.
        QCOMPARE(s.parameter(0, QStringLiteral("id")), QStringLiteral("5"));
        QCOMPARE(s.parameter(0, QStringLiteral("name")), typed);
    }

    // Add: a refused name stays typed; an accepted one closes 0.51 s later and the list reloads
    // before the editor goes. A second tap meanwhile adds nothing.
    void addRefusedThenAccepted() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(twoGroups));
        s.server.enqueue(ScriptedAnswer::json(R"({"code":409,"message":"分组名称已存在"})"));
        s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"新增成功","data":[]})"));
        s.server.setDefaultAnswer(ScriptedAnswer::json(twoGroups));
        // Even opened as a picker, the list offers the add button in its navigation bar.
        QPointer<GroupViewController> list = GroupViewController::openFrom(s.opener, false, {});
        QVERIFY(s.waitForRequests(1));
        list->navigationItem()->rightBarButtonItem()->trigger();
        QPointer<EditGroupViewController> editor = qobject_cast<EditGroupViewController*>(s.top());
        QVERIFY(editor);
        QCOMPARE(editor->navigationItem()->title(), QStringLiteral("新增"));
        confirm(editor, QStringLiteral("试用"));
        // The progress text shows before the answer comes.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在新增..."));
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("分组名称已存在"));
        QCOMPARE(editor->nameTF()->text(), QStringLiteral("试用"));
        QCOMPARE(s.top(), editor.data());

        editor->nameTF()->setText(QStringLiteral("新组"));
        // This calls the action directly after setting the text, without focusing or tapping.
        editor->sureAction();
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("新增成功"));
        // A second confirm during the close delay must not send another add.
        editor->sureAction();
        // The editor stays on top through 0.5 s and is gone at 0.51 s.
        s.clock.advance(0.5);
        QCOMPARE(s.top(), editor.data());
        s.clock.advance(0.01);
        QCOMPARE(s.top(), list.data());
        // The four requests are the list, the refused add, the accepted add and the reload.
        QVERIFY(s.waitForRequests(4)); // the reload, and no second add
        QVERIFY(s.server.lastRequest().target.startsWith("//auth/groupListApi"));
    }
};

// Creates the application and runs the private slots in declaration order.
QTEST_MAIN(TestGroupScreens)
#include "tst_GroupScreens.moc"
