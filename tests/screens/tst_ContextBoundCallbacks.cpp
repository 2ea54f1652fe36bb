#include "codes/EndTimePicker.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/MenuView.h"
#include "kit/views/ShortcutView.h"
#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIViewController.h"
#include "tests/support/ShownWindow.h"

#include <QtTest>
#include <memory>

using namespace platform;

// Every platform API that keeps a screen's block for later binds it to a context object, so a
// screen writes no guard of its own: a block whose context is gone does not run, one whose
// context lives runs as before. Each row arms one API with a block bound to a context, then fires
// it as a user (or the clock) would, with the context alive or destroyed in between.
class TestContextBoundCallbacks : public QObject {
    Q_OBJECT
    std::unique_ptr<ShownWindow> shown;
    // What an armed API needs to stay alive until it fires.
    std::vector<std::unique_ptr<QObject>> keep;

    // Arms the named API with a block that counts into runs, bound to context; returns what fires it.
    std::function<void()> arm(const QString& api, QObject* context, int& runs) {
        auto count = [&runs] { ++runs; };
        if (api == QLatin1String("button")) {
            auto* button = own(new UIButton(QRectF(0, 0, 80, 40)));
            button->addTarget(context, count);
            return [button] { button->sendActionsForTouchUpInside(); };
        }
        if (api == QLatin1String("switch")) {
            auto* toggle = own(new UISwitch(QRectF()));
            toggle->addTarget(context, count);
            return [toggle] { toggle->toggleAsUser(); };
        }
        if (api == QLatin1String("bar item")) {
            auto* item = own(new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, context, count));
            return [item] { item->trigger(); };
        }
        if (api == QLatin1String("refresh header")) {
            auto* table = own(new UITableView(QRectF(0, 0, 375, 400)));
            RefreshHeader* header = RefreshHeader::attach(table, context, count);
            return [header] { header->beginRefreshing(); };
        }
        if (api == QLatin1String("action sheet")) {
            auto* sheet = ActionSheetView::initWithCancleTitle(QStringLiteral("取消"),
                                                               QStringList{QStringLiteral("编辑")});
            sheet->setClickBlock(context, [count](const ActionSheetItem&) { count(); });
            sheet->show();
            shown->clock.runDue();
            return [sheet] { sheet->buttonForIndex(1)->sendActionsForTouchUpInside(); };
        }
        if (api == QLatin1String("shortcut bar")) {
            auto* bar = own(new ShortcutView(QRectF(0, 0, 375, 60)));
            bar->setCompleteBlock(context, [count](int) { count(); });
            return [bar] { bar->buttonAtIndex(0)->sendActionsForTouchUpInside(); };
        }
        if (api == QLatin1String("alert action")) {
            const auto action =
                UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertAction::Style::Default, context,
                                               [count](const UIAlertAction&) { count(); });
            return [action] { action.handler()(action); };
        }
        if (api == QLatin1String("digit code")) {
            auto* input = own(new DigitCodeInputView(QRectF(0, 0, 295, 60)));
            input->setMaxLength(4);
            input->build();
            input->setCompletion(context, [count](const QString&) { count(); });
            return [input] { input->insertText(QStringLiteral("1234")); };
        }
        if (api == QLatin1String("date picker")) {
            auto* picker = own(new CHDatePickerView);
            picker->setDidSelectDateBlock(context,
                                          [count](const QDateTime&, const DateComponents&) { count(); });
            picker->show();
            return [picker] { picker->buttonConfirm()->sendActionsForTouchUpInside(); };
        }
        if (api == QLatin1String("end-time picker")) {
            EndTimePicker::show(context, std::nullopt, std::nullopt, [count](const QString&) { count(); });
            QPointer<CHDatePickerView> picker =
                shown->window->findChild<CHDatePickerView*>(QStringLiteral("endtimePicker"));
            return [picker] {
                QVERIFY(picker);
                picker->buttonConfirm()->sendActionsForTouchUpInside();
            };
        }
        if (api == QLatin1String("menu touch")) {
            auto* menu = own(new MenuView(QRectF(0, 0, 375, 667), 120, 80, QPointF(300, 10),
                                          {QStringLiteral("一"), QStringLiteral("二")}, {}, {}));
            menu->setTouchBlock(context, count);
            // A press outside the box, far from the arrow.
            return [menu] { QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(5, 600)); };
        }
        // The animation's completion falls due on the next turn of the main queue.
        auto* view = own(new UIView(QRectF(0, 0, 10, 10)));
        animate(
            0.3, context, [view] { view->setAlpha(0); }, [count](bool) { count(); });
        return [this] { shown->clock.runDue(); };
    }
    template <typename T> T* own(T* object) {
        keep.emplace_back(object);
        return object;
    }

private slots:
    void init() { shown = std::make_unique<ShownWindow>(); }
    void cleanup() {
        keep.clear();
        shown.reset();
    }

    void blockRunsOnlyWhileItsContextLives_data() {
        QTest::addColumn<QString>("api");
        QTest::addColumn<bool>("contextDestroyed");
        for (const char* api : {"button", "switch", "bar item", "refresh header", "action sheet",
                                "shortcut bar", "alert action", "digit code", "date picker",
                                "end-time picker", "menu touch", "animation completion"}) {
            QTest::addRow("%s, context alive", api) << QString::fromLatin1(api) << false;
            QTest::addRow("%s, context destroyed", api) << QString::fromLatin1(api) << true;
        }
    }
    void blockRunsOnlyWhileItsContextLives() {
        QFETCH(QString, api);
        QFETCH(bool, contextDestroyed);
        auto* screen = new UIViewController;
        int runs = 0;
        const std::function<void()> fire = arm(api, screen, runs);
        if (contextDestroyed) {
            delete screen;
        }
        fire();
        QCOMPARE(runs, contextDestroyed ? 0 : 1);
        if (!contextDestroyed) {
            delete screen;
        }
    }
};

QTEST_MAIN(TestContextBoundCallbacks)
#include "tst_ContextBoundCallbacks.moc"
