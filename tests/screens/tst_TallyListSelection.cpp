#include "codes/TallyListSelection.h"
#include "codes/TallyListViewController.h"
#include "codes/TallySelectionRun.h"
#include "codes/UpdateHintViewController.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/SessionGuard.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/ShortcutView.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/CodeListStack.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

using namespace platform;
using namespace tally::testsupport;

namespace {
const QByteArray accepted = R"({"code":0,"message":"修改成功"})";
}

// Multiple selection: the bar, select all and clear, and the runs over the selection with the
// service accepting, refusing, and the user tapping meanwhile.
class TestTallyListSelection : public QObject {
    Q_OBJECT

    // Five codes shown, rows tapped in this order in multiple selection.
    static void selectRows(CodeListStack& s, const QList<int>& rows) {
        s.list->editMultipleSelection();
        for (int row : rows) {
            s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
        }
    }
    static void press(CodeListStack& s, int button) {
        s.list->selection()->shortcutView()->buttonAtIndex(button)->sendActionsForTouchUpInside();
    }
    // The ids the service was asked to change, in order, from request `from` on.
    static QList<int> sentIds(const CodeListStack& s, int from) {
        QList<int> ids;
        for (int i = from; i < s.server.requestCount(); ++i) {
            ids.append(s.parameter(i, QStringLiteral("id")).toInt());
        }
        return ids;
    }

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        UIPasteboard::setInMemoryForTesting(true);
    }

    void barSlidesOntoTheTabBarEdgeAndCopiesInTapOrder() {
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        ShortcutView* bar = s.list->selection()->shortcutView();
        QVERIFY(bar->isHidden());
        press(s, TallyListSelection::Copy); // not reachable while hidden, and harmless
        selectRows(s, {2, 0, 1});
        s.clock.advance(1);
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->frame().bottom(), s.list->view()->bounds().height());
        QCOMPARE(bar->frame().height(), 60.0);
        // The table ends where the bar begins, so no row stays hidden under it.
        QCOMPARE(s.table()->frame().bottom(), bar->frame().top());
        s.screenshot(QStringLiteral("code-list-selection-bar"));
        press(s, TallyListSelection::Copy);
        QCOMPARE(UIPasteboard::generalPasteboard().string(), QStringLiteral("CODE3\nCODE1\nCODE2\n"));
        press(s, TallyListSelection::Unselect);
        QVERIFY(s.selectedIds().isEmpty());
        QVERIFY(s.markedRows().isEmpty());
        QVERIFY(s.table()->isEditing());
        for (int button : {int(TallyListSelection::Copy), int(TallyListSelection::Delete),
                           int(TallyListSelection::More)}) {
            StatusOverlay::dismiss();
            press(s, button);
            QCOMPARE(StatusOverlay::currentText(), QString::fromUtf8(TallySelectionRun::noSelectionText));
            QVERIFY(!s.alert());
        }
        press(s, TallyListSelection::SelectAll);
        QCOMPARE(s.selectedIds(), QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(s.markedRows(), QList<int>({0, 1, 2, 3, 4}));
        press(s, TallyListSelection::More);
        QVERIFY(s.sheet());
        s.screenshot(QStringLiteral("code-list-selection-more"));
        QVERIFY(s.chooseSheetRow(0));
        press(s, TallyListSelection::Close);
        s.clock.advance(1);
        QVERIFY(!s.table()->isEditing());
        QVERIFY(bar->isHidden());
        QVERIFY(s.selectedIds().isEmpty());
        QCOMPARE(s.table()->frame(), s.list->view()->bounds());
    }

    // The five runs through the sheet (and the delete through the bar): each sends its request
    // for every selected code, from the last tapped, and a full run reloads the list.
    void runs_data() {
        QTest::addColumn<int>("sheetRow"); // 0: the bar's delete
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("delete") << 0 << QByteArray("DELETE") << QStringLiteral("/auth/deleteTallyApi")
                                << QString() << QString();
        QTest::newRow("switch off") << 1 << QByteArray("PUT") << QStringLiteral("/auth/updateOpenApi")
                                    << QStringLiteral("open") << QStringLiteral("0");
        QTest::newRow("switch on") << 2 << QByteArray("PUT") << QStringLiteral("/auth/updateOpenApi")
                                   << QStringLiteral("open") << QStringLiteral("1");
        QTest::newRow("state") << 4 << QByteArray("PUT") << QStringLiteral("/auth/updateStateApi")
                               << QStringLiteral("state") << QStringLiteral("0");
    }
    void runs() {
        QFETCH(int, sheetRow);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, value);
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        s.server.setDefaultAnswer(ScriptedAnswer::json(accepted));
        selectRows(s, {2, 0, 1});
        if (sheetRow == 0) {
            press(s, TallyListSelection::Delete);
        } else {
            press(s, TallyListSelection::More);
            QVERIFY(s.chooseSheetRow(sheetRow));
        }
        QVERIFY(s.confirm());
        QVERIFY(s.waitForAnswers(5)); // three steps and the reload
        QCOMPARE(sentIds(s, 1).mid(0, 3), QList<int>({2, 1, 3}));
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(s.request(i).method, method);
            QCOMPARE(s.path(i), path);
            if (!key.isEmpty()) {
                QCOMPARE(s.parameter(i, key), value);
            }
        }
        QCOMPARE(s.path(4), QStringLiteral("/auth/tallyListByPageApi"));
        QVERIFY(!s.table()->isEditing());
        QVERIFY(s.selectedIds().isEmpty());
    }

    // Select-all keeps one entry for every row, and the taps after it are exceptions: the copy
    // names the codes and a run sends them in the order the list's selection has always had (row
    // order after select-all, then codes selected again in tap order; a run from the last), and
    // the marks show exactly the selected rows. Steps: A select all, U the bar's unselect, tN a tap
    // on row N. refusedAt: the run's step the service refuses (0: none).
    void selectAllThenTaps_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("refusedAt");
        QTest::newRow("select all") << QStringLiteral("A") << QList<int>{1, 2, 3, 4, 5} << 0;
        QTest::newRow("taps before select all give way to row order")
            << QStringLiteral("t3 t1 A") << QList<int>{1, 2, 3, 4, 5} << 0;
        QTest::newRow("deselect some") << QStringLiteral("A t1 t3") << QList<int>{1, 3, 5} << 0;
        QTest::newRow("selected again goes last")
            << QStringLiteral("A t1 t3 t1") << QList<int>{1, 3, 5, 2} << 0;
        QTest::newRow("every row off, two on again")
            << QStringLiteral("A t0 t1 t2 t3 t4 t4 t2") << QList<int>{5, 3} << 0;
        QTest::newRow("select all again drops the exceptions")
            << QStringLiteral("A t0 t2 A") << QList<int>{1, 2, 3, 4, 5} << 0;
        QTest::newRow("unselect, then select all")
            << QStringLiteral("A U A") << QList<int>{1, 2, 3, 4, 5} << 0;
        QTest::newRow("refused after select all") << QStringLiteral("A") << QList<int>{1, 2, 3, 4, 5} << 3;
        QTest::newRow("refused after exceptions")
            << QStringLiteral("A t0 t2 t0") << QList<int>{2, 4, 5, 1} << 2;
    }
    void selectAllThenTaps() {
        QFETCH(QString, steps);
        QFETCH(QList<int>, selected);
        QFETCH(int, refusedAt);
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        s.list->editMultipleSelection();
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("A")) {
                press(s, TallyListSelection::SelectAll);
            } else if (step == QLatin1String("U")) {
                press(s, TallyListSelection::Unselect);
            } else {
                s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(step.mid(1).toInt(), 0));
            }
        }
        QCOMPARE(s.selectedIds(), selected);
        QList<int> rows;
        QString copied;
        for (int id : selected) {
            rows.append(id - 1);
            copied += QStringLiteral("CODE%1\n").arg(id);
        }
        std::sort(rows.begin(), rows.end());
        QCOMPARE(s.markedRows(), rows);
        for (int row = 0; row < 5; ++row) {
            UITableViewCell* cell = s.table()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
            QVERIFY(cell);
            QCOMPARE(cell->isSelected(), rows.contains(row));
        }
        press(s, TallyListSelection::Copy);
        QCOMPARE(UIPasteboard::generalPasteboard().string(), copied);

        // The run goes from the last selected code; a refusal leaves the codes not done selected.
        const int sent = refusedAt ? refusedAt : int(selected.size());
        for (int i = 1; i < sent; ++i) {
            s.server.enqueue(ScriptedAnswer::json(accepted));
        }
        s.server.enqueue(ScriptedAnswer::json(refusedAt ? refusal("拒绝") : accepted));
        // A run that changed any code shows page 1 again (here the service's rows as they were).
        s.server.enqueue(ScriptedAnswer::json(codePage(1, 5, 5)));
        press(s, TallyListSelection::Delete);
        QVERIFY(s.confirm());
        QVERIFY(s.waitForAnswers(1 + sent + (refusedAt == 1 ? 0 : 1)));
        QList<int> fromLast(selected.rbegin(), selected.rend());
        QCOMPARE(sentIds(s, 1).mid(0, sent), fromLast.mid(0, sent));
        if (refusedAt) {
            const QList<int> left = selected.mid(0, selected.size() - (refusedAt - 1));
            QCOMPARE(s.selectedIds(), left);
            QList<int> leftRows;
            for (int id : left) {
                leftRows.append(id - 1);
            }
            std::sort(leftRows.begin(), leftRows.end());
            QCOMPARE(s.markedRows(), leftRows);
        } else {
            QVERIFY(!s.table()->isEditing());
            QVERIFY(s.selectedIds().isEmpty());
        }
    }

    // A run refused at the third of five codes: two changed, the refusal shown, the other three
    // still selected and marked, the mode on; the two it did change are announced, so the other
    // screens showing them follow, and the rows, their count and the user page follow the service
    // (page 1 again); the same operation goes on with the codes not done.
    void runRefusedAtTheThirdCode() {
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        QObject otherScreen;
        int announced = 0;
        NotificationCenter::defaultCenter().addObserver(&otherScreen, AppNotifications::refreshTally(),
                                                        [&announced](const Notification&) { ++announced; });
        selectRows(s, {0, 1, 2, 3, 4});
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(refusal("授权码已锁定")));
        // Meanwhile another client added two codes: the service now counts 7.
        s.server.enqueue(ScriptedAnswer::json(codePage(1, 7, 7)));
        press(s, TallyListSelection::More);
        QVERIFY(s.chooseSheetRow(1));
        QVERIFY(s.confirm());
        QVERIFY(s.waitForAnswers(5));
        QCOMPARE(sentIds(s, 1).mid(0, 3), QList<int>({5, 4, 3}));
        QCOMPARE(announced, 1);
        QCOMPARE(s.path(4), QStringLiteral("/auth/tallyListByPageApi"));
        QCOMPARE(s.list->model()->rows().size(), 7);
        QCOMPARE(s.list->model()->total(), 7);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("授权码已锁定"));
        QCOMPARE(s.selectedIds(), QList<int>({1, 2, 3}));
        QCOMPARE(s.markedRows(), QList<int>({0, 1, 2}));
        // The selection holds the new rows' records, not the ones from before the reload.
        QCOMPARE(s.list->model()->selection().first(), s.list->model()->rows().first());
        QVERIFY(s.table()->isEditing());
        QVERIFY(!s.list->selection()->isRunning());
        s.server.setDefaultAnswer(ScriptedAnswer::json(accepted));
        press(s, TallyListSelection::More);
        QVERIFY(s.chooseSheetRow(1));
        QVERIFY(s.confirm());
        QVERIFY(s.waitForAnswers(9));
        QCOMPARE(sentIds(s, 5).mid(0, 3), QList<int>({3, 2, 1}));
    }

    // While a run is out, taps on rows and on the bar change nothing and a pull-down leaves the
    // mode; the run sends exactly the codes confirmed, and a refusal leaves selected only those
    // of them still selected and not done.
    void runInterrupted_data() {
        QTest::addColumn<QString>("interruption");
        QTest::newRow("tap") << QStringLiteral("tap");
        QTest::newRow("invert") << QStringLiteral("invert");
        QTest::newRow("close") << QStringLiteral("close");
        QTest::newRow("pull-down") << QStringLiteral("pull-down");
    }
    void runInterrupted() {
        QFETCH(QString, interruption);
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        selectRows(s, {0, 1, 2});
        s.server.enqueue(ScriptedAnswer::json(accepted).held());
        press(s, TallyListSelection::Delete);
        QVERIFY(s.confirm());
        QVERIFY(s.waitForRequests(2));
        QVERIFY(s.list->selection()->isRunning());
        const bool pulled = interruption == QLatin1String("pull-down");
        if (interruption == QLatin1String("tap")) {
            s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(4, 0));
            s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
        } else if (interruption == QLatin1String("invert")) {
            press(s, TallyListSelection::Unselect);
        } else if (interruption == QLatin1String("close")) {
            press(s, TallyListSelection::Close);
        } else {
            s.server.enqueue(ScriptedAnswer::json(codePage(1, 5, 5)));
            s.list->loadTallyData();
            QVERIFY(s.waitForRequests(3));
        }
        s.server.enqueue(ScriptedAnswer::json(refusal("拒绝")));
        // Code 3 is gone: the list shows the service's rows again.
        s.server.enqueue(ScriptedAnswer::json(codePage(1, 5, 5)));
        // A second confirmation while the run is out sends nothing.
        press(s, TallyListSelection::Delete);
        QVERIFY(!s.alert());
        s.list->selection()->delTally();
        if (!pulled) {
            QCOMPARE(s.selectedIds(), QList<int>({1, 2, 3}));
            QCOMPARE(s.markedRows(), QList<int>({0, 1, 2}));
        }
        s.server.releaseHeld();
        QVERIFY(s.waitForAnswers(pulled ? 5 : 4));
        QVERIFY(!s.list->selection()->isRunning());
        // Sent: 3, then 2 (refused); never 5, never 1.
        QList<int> deletes;
        for (int i = 1; i < s.server.requestCount(); ++i) {
            if (s.path(i) == QLatin1String("/auth/deleteTallyApi")) {
                deletes.append(s.parameter(i, QStringLiteral("id")).toInt());
            }
        }
        QCOMPARE(deletes, QList<int>({3, 2}));
        if (pulled) {
            QVERIFY(!s.table()->isEditing());
            QVERIFY(s.selectedIds().isEmpty());
        } else {
            QVERIFY(s.table()->isEditing());
            QCOMPARE(s.selectedIds(), QList<int>({1, 2}));
            QCOMPARE(s.markedRows(), QList<int>({0, 1}));
        }
    }

    // An editor's run over the selection holds the list's run slot: the bar and a list run wait for
    // it. The user leaves the editor while it runs; when the run has gone through every code the
    // list still reloads and leaves selection mode.
    void editorRunHoldsTheListAndIsFollowedWhenLeft() {
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        selectRows(s, {0, 1, 2});
        press(s, TallyListSelection::More);
        QVERIFY(s.chooseSheetRow(6));
        auto* editor = qobject_cast<UpdateHintViewController*>(s.nav->topViewController());
        QVERIFY(editor);
        s.server.enqueue(ScriptedAnswer::json(accepted).held());
        s.server.setDefaultAnswer(ScriptedAnswer::json(accepted));
        editor->textField()->insertText(QStringLiteral("续期请联系"));
        editor->sureAction();
        QVERIFY(s.waitForRequests(2));
        QVERIFY(s.list->selection()->isRunning());
        QVERIFY(!s.list->selection()->shortcutView()->buttonAtIndex(TallyListSelection::Delete)->isEnabled());
        // The list's own run over the same codes cannot start meanwhile.
        s.list->selection()->delTally();
        s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(4, 0));
        QCOMPARE(s.selectedIds(), QList<int>({1, 2, 3}));

        QPointer<UpdateHintViewController> left(editor);
        s.nav->popViewControllerAnimated(false);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(left.isNull());
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(codePage(11, 5, 5)));
        s.server.releaseHeld();
        QVERIFY(s.waitForAnswers(5));
        QCOMPARE(sentIds(s, 1).mid(0, 3), QList<int>({3, 2, 1}));
        QCOMPARE(s.path(4), QStringLiteral("/auth/tallyListByPageApi"));
        QVERIFY(!s.list->selection()->isRunning());
        QVERIFY(!s.table()->isEditing());
        QVERIFY(s.selectedIds().isEmpty());
        QCOMPARE(s.shownIds().first(), 11);
    }

    // The end time may not precede the newest selected code, and goes out in the fixed form.
    // A run stopped by a lost session (401 at the second of three codes) goes on after the unlock
    // with the codes not done and the value confirmed, once, though the list that started it is
    // gone with its frame; if it stops again the overlay says what was done and what was not.
    void runStoppedByALostSessionGoesOnAfterTheUnlock_data() {
        QTest::addColumn<QByteArray>("lastStep");
        QTest::addColumn<QString>("shown");
        QTest::newRow("goes through")
            << QByteArray(R"({"code":0,"message":"全部完成"})") << QStringLiteral("全部完成");
        QTest::newRow("stops again") << refusal("授权码已锁定")
                                     << QStringLiteral("授权码已锁定；已完成 1 个，未完成 1 个：CODE1");
    }
    void runStoppedByALostSessionGoesOnAfterTheUnlock() {
        QFETCH(QByteArray, lastStep);
        QFETCH(QString, shown);
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        QStringList posted;
        QObject observer;
        for (const QString& name : {AppNotifications::loadSecodePanel(), AppNotifications::refreshTally()}) {
            NotificationCenter::defaultCenter().addObserver(
                &observer, name, [&posted, name](const Notification&) { posted << name; });
        }
        SessionGuard::sessionOpened();
        selectRows(s, {0, 1, 2});
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(R"({"code":401,"message":"请先验证安全码"})"));
        s.server.enqueue(ScriptedAnswer::json(codePage(1, 5, 5)));
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(lastStep));
        s.server.setDefaultAnswer(ScriptedAnswer::json(codePage(1, 5, 5)));
        press(s, TallyListSelection::More);
        QVERIFY(s.chooseSheetRow(1));
        QVERIFY(s.confirm());
        QVERIFY(s.waitForAnswers(4));
        QCOMPARE(sentIds(s, 1).mid(0, 2), QList<int>({3, 2}));
        // The code done is announced; then the lost session leads to the lock screen.
        QCOMPARE(posted,
                 (QStringList{AppNotifications::refreshTally(), AppNotifications::loadSecodePanel()}));
        // The lock screen replaces the frame: the list goes with it.
        s.window.setRootViewController(new UIViewController);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(s.list.isNull());
        posted.clear();
        SessionGuard::sessionOpened();
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        s.clock.runDue();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在修改..."));
        QVERIFY(s.waitForAnswers(6));
        QCOMPARE(sentIds(s, 4), QList<int>({2, 1}));
        QCOMPARE(s.parameter(4, QStringLiteral("open")), QStringLiteral("0"));
        QCOMPARE(s.parameter(5, QStringLiteral("open")), QStringLiteral("0"));
        QCOMPARE(StatusOverlay::currentText(), shown);
        // The new frame's list follows the codes changed after the unlock.
        QCOMPARE(posted, QStringList{AppNotifications::refreshTally()});
        SessionGuard::sessionClosed();
    }

    void endTimePickerBoundAndFixedText() {
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        s.server.setDefaultAnswer(ScriptedAnswer::json(accepted));
        selectRows(s, {0, 4, 1}); // created in February, June and March
        press(s, TallyListSelection::More);
        QVERIFY(s.sheet());
        QVERIFY(s.chooseSheetRow(3));
        auto* picker = s.window.findChild<CHDatePickerView*>(QStringLiteral("endtimePicker"));
        QVERIFY(picker);
        QCOMPARE(picker->minimumDate(), QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
        s.screenshot(QStringLiteral("code-list-selection-endtime"));
        picker->buttonConfirmClick();
        QVERIFY(s.waitForAnswers(5));
        const QString sent = s.parameter(1, QStringLiteral("endtime"));
        QVERIFY(QDateTime::fromString(sent, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
        QCOMPARE(s.parameter(2, QStringLiteral("endtime")), sent);
        QCOMPARE(s.parameter(3, QStringLiteral("endtime")), sent);
    }
};

QTEST_MAIN(TestTallyListSelection)
#include "tst_TallyListSelection.moc"
