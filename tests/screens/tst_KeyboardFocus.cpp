#include "codes/TextEntryForm.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/HEMenu.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tests/support/ShownWindow.h"

#include <QFocusFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace platform;

namespace {

// How far apart two colours are in lightness: 1 for the same, 21 for black on white.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A screen with a switch whose flip asks for a confirmation, as the configuration tab's switches do.
class SwitchScreen : public UIViewController {
public:
    explicit SwitchScreen(const QString& title) { setTitle(title); }
    void viewDidLoad() override {
        control = new UISwitch(QRectF(20, 100, 0, 0));
        control->setObjectName(QStringLiteral("switch"));
        view()->addSubview(control);
        control->addTarget(this, [this] {
            ++flips;
            AlertHelper::confirm(this, QStringLiteral("确定【关闭】到期时间提示 吗？"), [] {});
        });
    }
    QPointer<UISwitch> control;
    int flips = 0;
};

// A one-line editor as the hint and remark editors build it: a field and a confirm button.
class EditorScreen : public UIViewController {
public:
    void viewDidLoad() override {
        setTitle(QStringLiteral("修改提示"));
        form = TextEntryForm::loadFromInterfaceFile(view()->bounds());
        view()->addSubview(form);
        form->sureButton()->addTarget(this, [this] { saved.append(form->textField()->text()); });
    }
    QPointer<TextEntryForm> form;
    QStringList saved;
};

// Rows in two sections (the second empty, the third of two rows) that record what is chosen.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    QList<int> counts{3, 0, 2};
    QList<IndexPath> chosen;
    int numberOfSectionsInTableView(UITableView*) override { return int(counts.size()); }
    int numberOfRowsInSection(UITableView*, int section) override { return counts[section]; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        auto* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell) {
            cell = new UITableViewCell(UITableViewCell::Style::Default, QStringLiteral("row"));
        }
        cell->textLabel()->setText(QStringLiteral("%1-%2").arg(indexPath.section).arg(indexPath.row));
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        chosen.append(indexPath);
    }
};

int alertsShown(const QWidget* window) {
    int count = 0;
    for (const QWidget* w : window->findChildren<QWidget*>(QStringLiteral("UIAlertController"))) {
        count += w->isVisible() ? 1 : 0;
    }
    return count;
}

} // namespace

// Where the keys of the window go: focus follows what is in front when screens, sheets and alerts
// come and go; keys for what the user cannot see or reach are dropped; Escape, Enter and Tab act as
// on a desktop; the focused control wears a mark.
class TestKeyboardFocus : public QObject {
    Q_OBJECT
    std::unique_ptr<ShownWindow> shown;

    UIWindow* window() const { return shown->window.get(); }
    QWidget* focused() const { return window()->focusWidget(); }
    // A key as the user types it: to the focused control, or to the window when none has the focus.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused() ? focused() : window();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    void settle() {
        shown->clock.advance(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The focus is on something the keys may reach: a shown, uncovered view of the front.
    void verifyFocusInFront() {
        QVERIFY(focused());
        QVERIFY2(KeyboardFocus::takesKeys(focused()), qPrintable(focused()->objectName()));
        QWidget* front = KeyboardFocus::frontOf(window());
        QVERIFY(front == focused() || front->isAncestorOf(focused()));
    }

private slots:
    void init() { shown = std::make_unique<ShownWindow>(); }
    void cleanup() { shown.reset(); }

    // The switch of one screen holds the focus; then that screen goes away in one of the ways the
    // app has. The focus goes to what is now in front, and a Space for the switch flips nothing.
    void focusFollowsWhatGoesAway_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("tab change") << "tab";
        QTest::newRow("pop") << "pop";
        QTest::newRow("sheet closes") << "sheet";
        QTest::newRow("alert closes") << "alert";
    }
    void focusFollowsWhatGoesAway() {
        QFETCH(QString, change);
        auto* tabs = new UITabBarController;
        auto* first = new SwitchScreen(QStringLiteral("配置"));
        auto* firstStack = new UINavigationController(first);
        firstStack->setTabBarItem(new UITabBarItem(QStringLiteral("配置"), QImage(), 0));
        auto* second = new UINavigationController(new UIViewController);
        second->setTabBarItem(new UITabBarItem(QStringLiteral("管理"), QImage(), 1));
        tabs->setViewControllers({firstStack, second});
        window()->setRootViewController(tabs);
        // The control that held the focus before the change.
        QPointer<QWidget> control = first->control.data();
        QVERIFY(control);

        if (change == "tab") {
            control->setFocus();
            QCOMPARE(focused(), control.data());
            tabs->setSelectedIndex(1);
        } else if (change == "pop") {
            auto* pushed = new SwitchScreen(QStringLiteral("分组"));
            firstStack->pushViewController(pushed);
            control = pushed->control.data();
            control->setFocus();
            QCOMPARE(focused(), control.data());
            firstStack->popViewControllerAnimated(false);
        } else if (change == "sheet") {
            auto* sheet =
                ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), {QStringLiteral("编辑")});
            sheet->show();
            shown->clock.runDue();
            sheet->buttonForIndex(1)->setFocus();
            control = sheet->buttonForIndex(1);
            sheet->coverClick();
            settle();
        } else {
            control->setFocus();
            type(Qt::Key_Space);
            QCOMPARE(alertsShown(window()), 1);
            QVERIFY(first->presentedViewController());
            control = focused(); // the alert's button
            QVERIFY(first->presentedViewController()->view()->isAncestorOf(control));
            type(Qt::Key_Escape);
            QCOMPARE(alertsShown(window()), 0);
        }
        verifyFocusInFront();
        QVERIFY(focused() != control.data());
        const int flips = first->flips;
        const bool on = first->control->isOn();
        if (control) {
            QTest::keyClick(control, Qt::Key_Space);
        }
        QCOMPARE(first->flips, flips);
        QCOMPARE(first->control->isOn(), on);
        QCOMPARE(alertsShown(window()), 0);
    }

    // Keys for a control that is hidden, covered by an alert or disabled do nothing: no flip, and
    // never a second alert over the one shown.
    void keysForUnreachableControlsAreDropped_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("key");
        for (const char* state : {"hidden", "covered", "disabled"}) {
            QTest::addRow("%s, Space", state) << state << int(Qt::Key_Space);
            QTest::addRow("%s, Enter", state) << state << int(Qt::Key_Return);
            QTest::addRow("%s, Escape", state) << state << int(Qt::Key_Escape);
        }
    }
    void keysForUnreachableControlsAreDropped() {
        QFETCH(QString, state);
        QFETCH(int, key);
        auto* screen = new SwitchScreen(QStringLiteral("配置"));
        window()->setRootViewController(screen);
        UISwitch* control = screen->control;
        control->setFocus();
        int alerts = 0;
        if (state == "hidden") {
            control->hide();
        } else if (state == "covered") {
            type(Qt::Key_Space); // the first flip asks, as it should
            QCOMPARE(screen->flips, 1);
            alerts = 1;
        } else {
            control->setEnabled(false);
        }
        const bool on = control->isOn();
        const int flips = screen->flips;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(control, Qt::Key(key));
        }
        QCOMPARE(control->isOn(), on);
        QCOMPARE(screen->flips, flips);
        QCOMPARE(alertsShown(window()), alerts);
        if (state == "covered") {
            verifyFocusInFront();
            QVERIFY(screen->presentedViewController()->view()->isAncestorOf(focused()));
        }
    }

    // Escape presses an alert's cancel button; Enter its safe button, never a destructive one by
    // itself. Tab takes the focus to the destructive button, and Enter there presses it.
    void alertKeys_data() {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("destructive");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("pressed");
        const QList<int> escape{Qt::Key_Escape};
        const QList<int> enter{Qt::Key_Return};
        const QList<int> tabEnter{Qt::Key_Tab, Qt::Key_Return};
        const QStringList none;
        QTest::newRow("confirmation, Escape") << "取消"
                                              << "确定" << none << escape << 0;
        QTest::newRow("confirmation, Enter keeps away from 确定") << "取消"
                                                                  << "确定" << none << enter << 0;
        QTest::newRow("confirmation, Tab then Enter") << "取消"
                                                      << "确定" << none << tabEnter << 1;
        QTest::newRow("notice, Escape") << ""
                                        << "" << QStringList{"知道了"} << escape << 0;
        QTest::newRow("notice, Enter") << ""
                                       << "" << QStringList{"知道了"} << enter << 0;
        QTest::newRow("cancel and one other, Enter") << "取消"
                                                     << "" << QStringList{"保存"} << enter << 1;
        QTest::newRow("cancel and one other, Escape") << "取消"
                                                      << "" << QStringList{"保存"} << escape << 0;
        QTest::newRow("two others, Enter takes the focused cancel")
            << "取消"
            << "" << QStringList{"复制", "导出"} << enter << 0;
        QTest::newRow("Enter on the window itself") << "取消"
                                                    << "" << QStringList{"保存"} << QList<int>{-1} << 1;
    }
    void alertKeys() {
        QFETCH(QString, cancel);
        QFETCH(QString, destructive);
        QFETCH(QStringList, others);
        QFETCH(QList<int>, keys);
        QFETCH(int, pressed);
        QList<int> reported;
        AlertHelper::showAlertCntrollerWithViewController(
            shown->screen, 1, QString(), QStringLiteral("提示"), [&](int index) { reported.append(index); },
            cancel, destructive, others);
        QCOMPARE(alertsShown(window()), 1);
        verifyFocusInFront();
        for (int key : keys) {
            if (key < 0) {
                window()->setFocus(); // nothing focused: the key goes to the window
                QTest::keyClick(window(), Qt::Key_Return);
            } else {
                type(key);
            }
        }
        QCOMPARE(reported, QList<int>{pressed});
        QCOMPARE(alertsShown(window()), 0);
        // A second key after the alert went reports nothing more.
        type(Qt::Key_Return);
        QCOMPARE(reported.size(), 1);
    }

    // Escape closes a sheet, a menu and a date picker without choosing anything.
    void escapeClosesLayers_data() {
        QTest::addColumn<QString>("layer");
        QTest::newRow("sheet") << "sheet";
        QTest::newRow("menu") << "menu";
        QTest::newRow("date picker") << "picker";
    }
    void escapeClosesLayers() {
        QFETCH(QString, layer);
        int chosen = 0;
        QPointer<QWidget> view;
        if (layer == "sheet") {
            auto* sheet =
                ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), {QStringLiteral("编辑")});
            sheet->setClickBlock(window(), [&](const ActionSheetItem&) { ++chosen; });
            sheet->show();
            view = sheet->sheetView();
        } else if (layer == "menu") {
            HEMenu::shareManager().showPopMenuSelecteWithFrameWidth(
                120, 80, QPointF(340, 69), {QStringLiteral("筛选"), QStringLiteral("导出")}, {},
                shown->screen, [&](int) { ++chosen; });
            view = HEMenu::shareManager().menuView();
        } else {
            auto* picker = new CHDatePickerView();
            picker->setDidSelectDateBlock(window(),
                                          [&](const QDateTime&, const DateComponents&) { ++chosen; });
            picker->show();
            view = picker;
        }
        shown->clock.runDue();
        QVERIFY(view && view->isVisible());
        verifyFocusInFront();
        QVERIFY(view == focused() || view->isAncestorOf(focused()));
        type(Qt::Key_Escape);
        settle();
        QVERIFY(!view || !view->isVisible());
        QCOMPARE(chosen, 0);
        verifyFocusInFront();
    }

    // In a one-line editor Enter saves (the form's button) and Escape goes back without saving; a
    // field whose screen takes the return key itself (the search) runs only that.
    void oneLineEditorKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ownReturn");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("screens");
        QTest::newRow("Enter saves") << int(Qt::Key_Return) << false << QStringList{"new tip"} << 2;
        QTest::newRow("keypad Enter saves") << int(Qt::Key_Enter) << false << QStringList{"new tip"} << 2;
        QTest::newRow("Escape goes back") << int(Qt::Key_Escape) << false << QStringList{} << 1;
        QTest::newRow("a screen's own return") << int(Qt::Key_Return) << true << QStringList{} << 2;
    }
    void oneLineEditorKeys() {
        QFETCH(int, key);
        QFETCH(bool, ownReturn);
        QFETCH(QStringList, saved);
        QFETCH(int, screens);
        auto* stack = new UINavigationController(new UIViewController);
        window()->setRootViewController(stack);
        auto* editor = new EditorScreen;
        stack->pushViewController(editor);
        QPointer<EditorScreen> guard(editor);
        int ownReturns = 0;
        if (ownReturn) {
            editor->form->textField()->setTextFieldShouldReturn([&](UITextField*) {
                ++ownReturns;
                return true;
            });
        }
        QLineEdit* line = editor->form->textField()->lineEdit();
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("new tip"));
        QTest::keyClick(line, Qt::Key(key));
        settle();
        QCOMPARE(stack->viewControllers().size(), screens);
        if (guard) {
            QCOMPARE(guard->saved, saved);
        }
        QCOMPARE(ownReturns, ownReturn ? 1 : 0);
        verifyFocusInFront();
    }

    // Tab leaves the notice text for the next field instead of typing a tab into it; Backtab
    // comes back; the focused control wears Qt's focus frame in a colour that reads on the bars and rows.
    void tabMovesBetweenFields() {
        auto* text = new UITextView(QRectF(15, 80, 345, 120));
        auto* field = new UITextField(QRectF(15, 220, 345, 44));
        auto* save = new UIButton(QRectF(15, 290, 345, 44));
        save->setTitle(QStringLiteral("保存"));
        for (UIView* v :
             {static_cast<UIView*>(text), static_cast<UIView*>(field), static_cast<UIView*>(save)}) {
            shown->screen->view()->addSubview(v);
        }
        text->textEdit()->setFocus();
        QTest::keyClicks(text->textEdit(), QStringLiteral("notice"));
        type(Qt::Key_Tab);
        QCOMPARE(focused(), field->lineEdit());
        QTest::keyClicks(field->lineEdit(), QStringLiteral("https://a.b"));
        type(Qt::Key_Tab);
        QCOMPARE(focused(), save);
        KeyboardFocus* keys = window()->keyboardFocus();
        QCOMPARE(keys->markedWidget(), save);
        auto* frame = window()->findChild<QFocusFrame*>(QStringLiteral("focusMark"));
        QVERIFY(frame && frame->isVisible());
        // The mark reads on white rows and on every shade of the bars' picture.
        const QColor mark = frame->palette().color(QPalette::WindowText);
        QVERIFY2(contrast(mark, Qt::white) >= 3, qPrintable(mark.name()));
        const QImage bar = UIImage::imageNamed(QStringLiteral("nav_bg"));
        QVERIFY(!bar.isNull());
        for (int y = 0; y < bar.height(); y += std::max(1, bar.height() / 8)) {
            for (int x = 0; x < bar.width(); x += std::max(1, bar.width() / 8)) {
                QVERIFY2(contrast(mark, bar.pixelColor(x, y)) >= 3, qPrintable(bar.pixelColor(x, y).name()));
            }
        }
        type(Qt::Key_Tab); // round to the first field
        QCOMPARE(focused(), text->textEdit());
        QCOMPARE(keys->markedWidget(), text);
        type(Qt::Key_Backtab);
        QCOMPARE(focused(), save);
        QCOMPARE(text->text(), QStringLiteral("notice"));
        QCOMPARE(field->text(), QStringLiteral("https://a.b"));
        // The mark goes with the control.
        save->hide();
        QVERIFY(keys->markedWidget() != save);
        verifyFocusInFront();
    }

    // Tab reaches a list; the arrows walk its rows across sections (an empty one skipped, the ends
    // kept) and Enter or Space opens the marked row as a tap does.
    void listRowsByKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<IndexPath>("chosen");
        const int down = Qt::Key_Down;
        const int up = Qt::Key_Up;
        QTest::newRow("first row") << QList<int>{down, Qt::Key_Return} << IndexPath::indexPathForRow(0, 0);
        QTest::newRow("over an empty section")
            << QList<int>{down, down, down, down, Qt::Key_Space} << IndexPath::indexPathForRow(0, 2);
        QTest::newRow("stays at the end")
            << QList<int>{down, down, down, down, down, down, down, Qt::Key_Return}
            << IndexPath::indexPathForRow(1, 2);
        QTest::newRow("back up") << QList<int>{down, down, up, up, up, Qt::Key_Return}
                                 << IndexPath::indexPathForRow(0, 0);
    }
    void listRowsByKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(IndexPath, chosen);
        Rows rows;
        auto* table = new UITableView(QRectF(0, 64, 375, 400));
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        shown->screen->view()->addSubview(table);
        table->reloadData();
        type(Qt::Key_Tab);
        QCOMPARE(focused(), table);
        QCOMPARE(window()->keyboardFocus()->markedWidget(), table);
        for (int key : keys) {
            type(key);
        }
        QCOMPARE(rows.chosen, QList<IndexPath>{chosen});
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }

    // The arrows on the focused tab bar choose the neighbouring tab; the focus stays on the bar.
    void tabBarByKeyboard() {
        auto* tabs = new UITabBarController;
        QList<UIViewController*> screens;
        for (const QString& title :
             {QStringLiteral("管理"), QStringLiteral("生成"), QStringLiteral("配置")}) {
            auto* stack = new UINavigationController(new UIViewController);
            stack->setTabBarItem(new UITabBarItem(title, QImage(), int(screens.size())));
            screens.append(stack);
        }
        tabs->setViewControllers(screens);
        window()->setRootViewController(tabs);
        tabs->tabBar()->setFocus();
        type(Qt::Key_Right);
        type(Qt::Key_Right);
        QCOMPARE(tabs->selectedIndex(), 2);
        type(Qt::Key_Right); // no tab beyond the last
        QCOMPARE(tabs->selectedIndex(), 2);
        type(Qt::Key_Left);
        QCOMPARE(tabs->selectedIndex(), 1);
        QCOMPARE(focused(), tabs->tabBar());
    }

    // Escape on a pushed screen goes back as the back button does; on the root screen it does nothing.
    void escapeGoesBack() {
        auto* stack = new UINavigationController(new UIViewController);
        window()->setRootViewController(stack);
        stack->pushViewController(new SwitchScreen(QStringLiteral("详情")));
        stack->pushViewController(new SwitchScreen(QStringLiteral("分组")));
        QCOMPARE(stack->viewControllers().size(), 3);
        type(Qt::Key_Escape);
        QCOMPARE(stack->viewControllers().size(), 2);
        type(Qt::Key_Escape);
        type(Qt::Key_Escape);
        QCOMPARE(stack->viewControllers().size(), 1);
        verifyFocusInFront();
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_KeyboardFocus.moc"
