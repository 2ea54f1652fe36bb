/*
 * Exercises groups and the hint and remark editors against a seeded tally-service that starts with
 * four groups. The first test adds, renames and deletes groups from the configuration tab,
 * checking that the service refuses a name already taken and refuses to delete a group that still
 * holds codes. It then opens the group list in picker mode and checks that the callback gets the
 * tapped group. The second test pushes the hint editor for one code and the remark editor for a
 * selection of two, each reporting through its completion block. Timed steps advance the test
 * clock by the delays the screens expose.
 */
#include "codes/EditGroupViewController.h"
#include "codes/GroupViewController.h"
#include "codes/TallyListViewController.h"
#include "codes/UpdateHintViewController.h"
#include "codes/UpdateRemarkViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/models/TallyModel.h"
#include "kit/views/ActionSheetView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/AppJourney.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

namespace {

// The "配置" tab, whose stack opens the group list.
constexpr int configTab = 2;

// A group with no name yields an empty string, so positions here match those in itemsArr.
QStringList namesOf(const GroupViewController* list) {
    QStringList names;
    for (const auto& group : list->itemsArr()) {
        names << group->name().value_or(QString());
    }
    return names;
}

// Gives -1 when the name is missing, and that row index then reaches tapRowAtIndexPath unchecked.
int rowOf(const GroupViewController* list, const QString& name) {
    return int(namesOf(list).indexOf(name));
}

// Waits for this exact text; the kind alone could still show an earlier message.
bool overlayShows(const QString& text) {
    return AppJourney::waitUntil([&] { return StatusOverlay::currentText() == text; });
}

} // namespace

// Groups and the hint and remark editors against the real tally-service, from the tab frame.
class TestGroupsE2E : public QObject {
    Q_OBJECT

    // Types a name in the editor on top and confirms it.
    static void confirmName(EditGroupViewController* editor, const QString& name) {
        editor->nameTF()->setText(name);
        // The confirm button is found by its object name and tapped, so the editor's own action
        // path runs.
        editor->view()->findChild<UIButton*>(QStringLiteral("sureButton"))->sendActionsForTouchUpInside();
    }

    // Deletes a group through the sheet and the confirmation, as a user would.
    static void deleteRow(AppJourney& app, GroupViewController* list, const QString& name) {
        // Tapping a row opens the group action sheet, whose third button starts the delete.
        list->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(rowOf(list, name), 0));
        auto* sheet = app.delegate.window()->findChild<ActionSheetView*>(QStringLiteral("groupActionSheet"));
        // A QVERIFY failure here returns only from this helper; the test is marked failed, but the
        // caller goes on.
        QVERIFY(sheet);
        sheet->buttonForIndex(2)->sendActionsForTouchUpInside();
        auto* alert = qobject_cast<UIAlertController*>(list->presentedViewController());
        QVERIFY(alert);
        alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
        // The delete request is sent after deleteDelay on the test clock, so that delay is
        // advanced here.
        app.clock.advance(GroupViewController::deleteDelay);
    }

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    void addRenameDeleteWithTheServicesRefusals() {
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        UITabBarController* frame = app.unlock();
        QVERIFY(frame);
        frame->setSelectedIndex(configTab);
        auto* setup = app.topOfTab<UIViewController>(configTab);
        QVERIFY(setup);
        QPointer<GroupViewController> list = GroupViewController::openFrom(setup, true);
        QVERIFY(list);
        QVERIFY(AppJourney::waitUntil([&] { return list->itemsArr().size() == 4; }));
        QVERIFY(namesOf(list).contains(QStringLiteral("默认分组")));
        app.clock.advance(3);
        app.screenshot(QStringLiteral("group-list"));

        // Add: a name already taken is refused and stays typed; a new one is added.
        list->navigationItem()->rightBarButtonItem()->trigger();
        QPointer<EditGroupViewController> editor = app.topOfTab<EditGroupViewController>(configTab);
        QVERIFY(editor);
        app.screenshot(QStringLiteral("group-editor-add"));
        // The refused name stays in the field and the editor is no longer sending, so the user can
        // correct it.
        confirmName(editor, QStringLiteral("试用"));
        QVERIFY(overlayShows(QStringLiteral("分组名称已存在")));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(editor->nameTF()->text(), QStringLiteral("试用"));
        QVERIFY(!editor->isSending());
        confirmName(editor, QStringLiteral("新分组"));
        QVERIFY(overlayShows(QStringLiteral("新增成功")));
        // After success the editor closes once closeDelay passes, which leaves the same list
        // instance on top.
        app.clock.advance(EditGroupViewController::closeDelay);
        QCOMPARE(app.topOfTab<GroupViewController>(configTab), list.data());
        QVERIFY(AppJourney::waitUntil([&] { return list->itemsArr().size() == 5; }));
        QVERIFY(namesOf(list).contains(QStringLiteral("新分组")));

        // Rename: to a taken name refused, to a free one accepted.
        list->updateGroupName(list->itemsArr().at(rowOf(list, QStringLiteral("新分组"))));
        editor = app.topOfTab<EditGroupViewController>(configTab);
        QVERIFY(editor);
        QCOMPARE(editor->nameTF()->placeholder(), QStringLiteral("新分组"));
        confirmName(editor, QStringLiteral("VIP 用户"));
        QVERIFY(overlayShows(QStringLiteral("分组名称已存在")));
        confirmName(editor, QStringLiteral("改名后"));
        QVERIFY(overlayShows(QStringLiteral("修改成功")));
        app.clock.advance(EditGroupViewController::closeDelay);
        QVERIFY(AppJourney::waitUntil([&] { return namesOf(list).contains(QStringLiteral("改名后")); }));
        QVERIFY(!namesOf(list).contains(QStringLiteral("新分组")));

        // Delete: a group that still holds codes is refused; an empty one goes.
        deleteRow(app, list, QStringLiteral("默认分组"));
        QVERIFY(AppJourney::waitUntil(
            [&] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Error; }));
        QVERIFY(StatusOverlay::currentText().contains(QStringLiteral("授权码")));
        // A short advance gives any reload time to run; the count staying at 5 shows that nothing
        // was removed.
        app.clock.advance(1);
        QCOMPARE(list->itemsArr().size(), 5);
        deleteRow(app, list, QStringLiteral("改名后"));
        QVERIFY(overlayShows(QStringLiteral("删除成功")));
        // After a successful delete the list reloads only once reloadDelay has passed.
        app.clock.advance(GroupViewController::reloadDelay);
        QVERIFY(AppJourney::waitUntil([&] { return list->itemsArr().size() == 4; }));
        QVERIFY(!namesOf(list).contains(QStringLiteral("改名后")));

        // The picker, opened the way the other screens open it.
        std::shared_ptr<GroupModel> picked;
        // With false and a callback, the list acts as a picker: tapping a row hands that group to
        // the callback and pops back to the list it was opened from.
        QPointer<GroupViewController> picker = GroupViewController::openFrom(
            list, false, [&](const std::shared_ptr<GroupModel>& g) { picked = g; });
        QVERIFY(AppJourney::waitUntil([&] { return picker->itemsArr().size() == 4; }));
        app.clock.advance(3);
        app.screenshot(QStringLiteral("group-picker"));
        picker->itemTableView()->tapRowAtIndexPath(
            IndexPath::indexPathForRow(rowOf(picker, QStringLiteral("试用")), 0));
        QVERIFY(picked);
        QCOMPARE(picked->name().value_or(QString()), QStringLiteral("试用"));
        QCOMPARE(app.topOfTab<GroupViewController>(configTab), list.data());
    }

    // The hint of one code and the remark of a selection of two, on the service.
    void editorsChangeCodes() {
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        auto* codes = app.openCodeList();
        QVERIFY(codes);
        auto* stack = codes->navigationController();

        // The editor is pushed onto the code list's stack directly, and its completion block sets
        // the flag the wait below checks.
        auto* hint = new UpdateHintViewController;
        hint->setModel(codes->itemsArr().at(0));
        hint->setHidesBottomBarWhenPushed(true);
        bool hintDone = false;
        hint->setCompleteBlock([&] { hintDone = true; });
        stack->pushViewController(hint, false);
        hint->hintTextField()->setText(QStringLiteral("请联系管理员续期"));
        app.clock.advance(3);
        app.screenshot(QStringLiteral("hint-editor"));
        hint->sureAction();
        QVERIFY(AppJourney::waitUntil([&] { return hintDone; }));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("修改成功"));

        TallyListModel* list = codes->model();
        // Selection mode with rows 1 and 2 selected; the remark editor is given the list model and
        // works on that selection.
        list->setSelecting(true);
        list->select(codes->itemsArr().at(1));
        list->select(codes->itemsArr().at(2));
        auto* remark = new UpdateRemarkViewController;
        remark->setListModel(list);
        remark->setHidesBottomBarWhenPushed(true);
        bool remarkDone = false;
        remark->setCompleteBlock([&] { remarkDone = true; });
        stack->pushViewController(remark, false);
        remark->remarkTextField()->setText(QStringLiteral("批量备注"));
        app.clock.advance(3);
        app.screenshot(QStringLiteral("remark-editor"));
        remark->sureAction();
        QVERIFY(AppJourney::waitUntil([&] { return remarkDone; }));
        // Completing the remark pops back to the code list, which then clears its selection and
        // ends selection mode after reloading.
        QCOMPARE(stack->topViewController(), codes);
        // The list follows the full run: it reloads and leaves selection mode.
        QVERIFY(list->selection().isEmpty());
        QVERIFY(AppJourney::waitUntil([&] { return !list->isSelecting() && !list->isLoading(); }));
    }
};

QTEST_MAIN(TestGroupsE2E)
#include "tst_GroupsE2E.moc"
