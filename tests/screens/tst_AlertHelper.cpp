/*
 * Shows confirmation dialogs through AlertHelper on a fresh shown window per test, then finds the
 * dialog as the screen's presented controller. The helper takes a screen and a style flag, where 1
 * gives an alert and 0 an action sheet. It also takes a title, a message and a block that gets an
 * int index, then cancel, destructive and other titles. Tests press buttons by title and check the
 * reported indices, closing and deletion.
 */
#include "kit/views/AlertHelper.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/ShownWindow.h"

#include <QtTest>
#include <memory>

using namespace platform;

// The confirmation helper: which index each button reports, one call per press, and an alert
// that closes on a press whether or not anyone listens.
class TestAlertHelper : public QObject {
    Q_OBJECT
    std::unique_ptr<ShownWindow> shown;

    // Null when the screen has nothing presented or what it presents is not an alert controller;
    // used to see that a press closed the dialog.
    UIAlertController* shownAlert() {
        return qobject_cast<UIAlertController*>(shown->screen->presentedViewController());
    }

private slots:
    void init() { shown = std::make_unique<ShownWindow>(); }
    void cleanup() { shown.reset(); }

    // Each row gives the titles passed, the button titles expected in order, and the index each
    // button must report.
    void indexOfEveryButton_data() {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("destructive");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("indices");
        // Cancel reports 0 and destructive 1; other buttons follow from 2 when cancel is present.
        QTest::newRow("cancel and destructive")
            << "取消"
            << "确定" << QStringList{} << QStringList{"取消", "确定"} << QList<int>{0, 1};
        QTest::newRow("cancel, destructive, others")
            << "取消"
            << "确定" << QStringList{"A", "B"} << QStringList{"取消", "确定", "A", "B"}
            << QList<int>{0, 1, 2, 3};
        QTest::newRow("cancel and others")
            << "取消"
            << "" << QStringList{"A", "B"} << QStringList{"取消", "A", "B"} << QList<int>{0, 1, 2};
        // With neither cancel nor destructive, the other buttons count from 0.
        QTest::newRow("others only") << ""
                                     << "" << QStringList{"A", "B"} << QStringList{"A", "B"}
                                     << QList<int>{0, 1};
        // Mended: the first other button used to share 1 with the destructive button.
        QTest::newRow("destructive without cancel")
            << ""
            << "确定" << QStringList{"A", "B"} << QStringList{"确定", "A", "B"} << QList<int>{1, 2, 3};
        // Other titles are read only up to the first empty one, so an empty first other leaves
        // just the cancel button.
        QTest::newRow("empty first other drops the rest")
            << "取消"
            << "" << QStringList{"", "B"} << QStringList{"取消"} << QList<int>{0};
    }
    // Opens a fresh dialog for every expected button and presses only that one, so each index is
    // checked on its own dialog.
    void indexOfEveryButton() {
        QFETCH(QString, cancel);
        QFETCH(QString, destructive);
        QFETCH(QStringList, others);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, indices);
        for (int i = 0; i < titles.size(); ++i) {
            QList<int> reported;
            AlertHelper::showAlertCntrollerWithViewController(
                shown->screen, 1, QString(), QStringLiteral("确定删除吗？"),
                [&](int index) { reported.append(index); }, cancel, destructive, others);
            UIAlertController* alert = shownAlert();
            QVERIFY(alert);
            // The dialog has exactly one action per expected title, so no empty title became a
            // button.
            QCOMPARE(alert->actions().size(), titles.size());
            UIButton* button = alert->buttonWithTitle(titles[i]);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton); // a second tap while it closes
            // Only one index is reported although the button was clicked twice.
            QCOMPARE(reported, QList<int>{indices[i]});
            // One press alone closes the dialog.
            QVERIFY(!shownAlert());
            // Flushes deferred deletes so the closed dialog is gone before the next round presents
            // a new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Markup in the message is kept as plain characters, and style flag 1 gives the alert style.
    void messageIsShownAsPlainText() {
        AlertHelper::showAlertCntrollerWithViewController(shown->screen, 1, QString(),
                                                          QStringLiteral("<b>确定</b> 吗？"), {},
                                                          QStringLiteral("取消"), QStringLiteral("确定"));
        UIAlertController* alert = shownAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("<b>确定</b> 吗？"));
        QCOMPARE(alert->preferredStyle(), UIAlertController::Style::Alert);
        QVERIFY(alert->view()->isVisible());
    }

    // A dialog shown without a block still closes on any press.
    void withoutABlockAPressOnlyCloses() {
        AlertHelper::showAlertCntrollerWithViewController(shown->screen, 0, QStringLiteral("标题"),
                                                          QStringLiteral("问题"), {}, QStringLiteral("取消"),
                                                          QStringLiteral("确定"), {QStringLiteral("其他")});
        UIAlertController* alert = shownAlert();
        QVERIFY(alert);
        // Style flag 0 gives the action sheet style.
        QCOMPARE(alert->preferredStyle(), UIAlertController::Style::ActionSheet);
        QTest::mouseClick(alert->buttonWithTitle(QStringLiteral("其他")), Qt::LeftButton);
        QVERIFY(!shownAlert());
    }

    // With no screen, nothing is presented and the block is never called.
    void noScreenShowsNothing() {
        bool called = false;
        AlertHelper::showAlertCntrollerWithViewController(
            nullptr, 1, QString(), QStringLiteral("?"), [&](int) { called = true; }, QStringLiteral("取消"),
            QStringLiteral("确定"));
        QVERIFY(!called);
    }

    // Replacing the window's root deletes the presented dialog once deferred deletes are flushed,
    // and the block gets no answer.
    void replacingTheRootClosesTheAlertWithoutAnAnswer() {
        bool called = false;
        AlertHelper::showAlertCntrollerWithViewController(
            shown->screen, 1, QString(), QStringLiteral("?"), [&](int) { called = true; },
            QStringLiteral("取消"), QStringLiteral("确定"));
        QPointer<UIAlertController> alert = shownAlert();
        QVERIFY(alert);
        shown->window->setRootViewController(new UIViewController);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alert);
        QVERIFY(!called);
    }
};

QTEST_MAIN(TestAlertHelper)
#include "tst_AlertHelper.moc"
