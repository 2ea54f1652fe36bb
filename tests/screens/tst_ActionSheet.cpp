/*
 * Drives the action sheet through a shown window whose virtual clock paces every slide and fade,
 * so each test moves time by hand. A fresh window is built in init and dropped in cleanup, so no
 * sheet outlives its test. Sheets come from the factory taking a cancel title and a list of row
 * titles. Each title becomes an item whose index is its place in the list, with the cancel row at
 * 0. A tap is seen through the block set with setClickBlock, and closing is seen as the sheet
 * leaving the window's children.
 */
#include "kit/views/ActionSheetView.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/ShownWindow.h"

#include <QMouseEvent>
#include <QtTest>
#include <memory>

using namespace platform;

namespace {
// Sends one synthetic mouse event straight to the widget, with a global position, so the finger
// drags below can be built event by event.
void press(QWidget* target, QEvent::Type type, const QPointF& globalPos) {
    // The held-buttons state is empty only on release, so each press and move reports the left
    // button down as a drag would.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, target->mapFromGlobal(globalPos), globalPos,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

// The bottom sheet: its geometry, what each tap reports, its closing and a sheet too tall for
// the window.
class TestActionSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<ShownWindow> shown;

    // One virtual second ends every slide-out; flushing deferred deletes then lets sheetsOnWindow
    // see a closed sheet as gone.
    void settle() {
        shown->clock.advance(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Counts every action sheet still parented anywhere under the window, not just its direct
    // children.
    int sheetsOnWindow() const { return int(shown->window->findChildren<ActionSheetView*>().size()); }

private slots:
    void init() { shown = std::make_unique<ShownWindow>(); }
    void cleanup() { shown.reset(); }

    // Heights are 50 per row plus 66 for the cancel part: 0 rows give 66, 2 give 2*50+66=166, 11
    // give 11*50+66=616, which still fits the 667-point-tall screen.
    void geometry_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("height");
        QTest::newRow("cancel alone") << 0 << 66.0;
        QTest::newRow("edit and delete") << 2 << 166.0;
        QTest::newRow("eleven rows still fit") << 11 << 616.0;
    }
    void geometry() {
        QFETCH(int, rows);
        QFETCH(double, height);
        QStringList titles;
        for (int i = 0; i < rows; ++i) {
            titles << QStringLiteral("行%1").arg(i + 1);
        }
        // Before show the sheet already covers the screen, is fully transparent, and keeps its
        // panel hidden.
        auto* sheet = ActionSheetView::initWithCancleTitle(QStringLiteral("关闭"), titles);
        QCOMPARE(sheet->frame(), UIScreen::mainScreen().bounds());
        QCOMPARE(sheet->alpha(), 0.0);
        QVERIFY(sheet->sheetView()->isHidden());
        // Items hold the cancel entry plus one per title, so an index k in 1..rows matches title
        // k.
        QCOMPARE(sheet->items().size(), rows + 1);
        QCOMPARE(sheet->sheetView()->frame().height(), height);
        for (int k = 1; k <= rows; ++k) {
            QCOMPARE(sheet->items()[k].index(), k);
            // Rows are 375-wide, 50-tall strips stacked from the panel's top; row 2 starts at y
            // 50.
            QCOMPARE(sheet->buttonForIndex(k)->frame(), QRectF(0, (k - 1) * 50.0, 375, 50));
            QCOMPARE(sheet->buttonForIndex(k)->mapTo(sheet->sheetView(), QPoint(0, 0)),
                     QPoint(0, (k - 1) * 50));
        }
        // The cancel row always sits last in the panel, e.g. at y 116 for two rows; its title is
        // the fixed text checked on the next line, not the one passed to the factory.
        QCOMPARE(sheet->buttonForIndex(0)->frame(), QRectF(0, height - 50, 375, 50));
        QCOMPARE(sheet->buttonForIndex(0)->currentTitle(), QStringLiteral("取消"));
        sheet->show();
        shown->clock.runDue();
        // Once the show animation has run, the panel rests on the screen's bottom edge (y
        // 667-166=501 for two rows) and the cover dims to alpha 0.3.
        QCOMPARE(sheet->sheetView()->frame(), QRectF(0, 667 - height, 375, height));
        QCOMPARE(sheet->alpha(), 0.3);
    }

    void aRowReportsItsItemOnceThenTheSheetCloses() {
        auto* sheet = ActionSheetView::initWithCancleTitle(QStringLiteral("取消"),
                                                           {QStringLiteral("编辑"), QStringLiteral("删除")});
        QList<ActionSheetItem> chosen;
        sheet->show();
        // The block is set after show, so a block set while the sheet is already up must still be
        // the one called.
        sheet->setClickBlock(shown->window.get(), [&](const ActionSheetItem& item) { chosen.append(item); });
        shown->clock.runDue();
        QTest::mouseClick(sheet->buttonForIndex(2), Qt::LeftButton);
        QTest::mouseClick(sheet->buttonForIndex(1), Qt::LeftButton); // a second tap while it closes
        // Only the first tap counts: the sheet starts closing on it and ignores taps until it is
        // gone.
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0].title(), QStringLiteral("删除"));
        QCOMPARE(chosen[0].index(), 2);
        settle();
        QCOMPARE(sheetsOnWindow(), 0);
    }

    void cancelAndCoverCallNothing_data() {
        QTest::addColumn<bool>("onCover");
        QTest::newRow("cancel row") << false;
        QTest::newRow("darkened cover") << true;
    }
    void cancelAndCoverCallNothing() {
        QFETCH(bool, onCover);
        // With a scale of 1 the real animation lengths apply, which the 0.3, 0.1 and 0.15 steps
        // below rely on.
        AnimationSpeed::setScale(1);
        auto* sheet =
            ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), QStringList{QStringLiteral("开启")});
        QPointer<UIView> panel = sheet->sheetView();
        int calls = 0;
        sheet->setClickBlock(shown->window.get(), [&](const ActionSheetItem&) { ++calls; });
        sheet->show();
        shown->clock.advance(0.3);
        // One row gives a 116-tall panel, so after 0.3 seconds it must already rest at 667-116.
        QCOMPARE(panel->frame().top(), 667 - 116.0);
        if (onCover) {
            // A click at (100, 100) on the sheet itself lands on the dimmed cover above the panel.
            QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        } else {
            QTest::mouseClick(sheet->buttonForIndex(0), Qt::LeftButton);
        }
        QVERIFY(sheet->isClosing());
        shown->clock.advance(0.1);
        QCOMPARE(sheetsOnWindow(), 1); // still sliding out
        // A row tapped during the slide-out must report nothing.
        QTest::mouseClick(panel->findChildren<UIButton*>().first(), Qt::LeftButton);
        // By 0.25 seconds after the close began the slide-out must be over and the sheet queued
        // for deletion.
        shown->clock.advance(0.15);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(sheetsOnWindow(), 0);
        // The panel is deleted with its sheet, so the guarded pointer must be null.
        QVERIFY(!panel);
        QCOMPARE(calls, 0);
    }

    // Titles are read only up to the first empty one; later titles are dropped.
    void theListFormStopsAtTheFirstMissingTitle() {
        auto* sheet = ActionSheetView::initWithCancleTitle(
            QStringLiteral("取消"), {QStringLiteral("A"), QString(), QStringLiteral("B")});
        // A, empty, B keeps cancel and A only: two items.
        QCOMPARE(sheet->items().size(), 2);
        auto* alone =
            ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), {QString(), QStringLiteral("B")});
        QCOMPARE(alone->items().size(), 1);
        // An empty first title leaves the cancel part alone, at the 66-point height of a sheet
        // with no rows.
        QCOMPARE(alone->sheetView()->frame().height(), 66.0);
    }

    void aSheetTallerThanTheWindowScrollsItsRows() {
        QStringList titles;
        for (int i = 0; i < 30; ++i) {
            titles << QStringLiteral("%1 天").arg(i + 1);
        }
        auto* sheet = ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), titles);
        int chosen = -1;
        sheet->setClickBlock(shown->window.get(),
                             [&](const ActionSheetItem& item) { chosen = item.index(); });
        sheet->show();
        shown->clock.runDue();
        UIView* panel = sheet->sheetView();
        // Thirty rows would need 30*50+66=1566 points, so the panel is capped at y 20 with height
        // 667-20=647.
        QCOMPARE(panel->frame(), QRectF(0, 20, 375, 647));
        UIButton* cancel = sheet->buttonForIndex(0);
        // The cancel row stays pinned at the window's bottom, y 667-50=617, while the rows scroll.
        QCOMPARE(cancel->mapTo(shown->window.get(), QPoint(0, 0)), QPoint(0, 667 - 50));

        // The last row lies below the cancel row at first; the wheel brings it into view.
        UIButton* last = sheet->buttonForIndex(30);
        auto lastTop = [&] { return last->mapTo(panel, QPoint(0, 0)).y(); };
        // 647-66=581 is where the scrolling rows end; at first the last row starts lower than
        // that.
        QVERIFY(lastTop() > 647 - 66);
        // Forty wheel notches, each a downward 120, scroll far more than needed, so the stop at
        // the end of the content is what gets checked.
        for (int i = 0; i < 40; ++i) {
            QWheelEvent wheel(QPointF(10, 10), last->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(last, &wheel);
        }
        // Fully scrolled, the last row ends just where the cancel part begins: its top is
        // 581-50=531.
        QCOMPARE(lastTop(), 647 - 66 - 50);

        // A finger drag on a row scrolls back and chooses nothing.
        UIButton* row = sheet->buttonForIndex(25);
        const QPointF start = row->mapToGlobal(QPointF(100, 25));
        // The 30-point move grows the press into a drag; the release 200 points lower must neither
        // choose the row nor leave it highlighted.
        press(row, QEvent::MouseButtonPress, start);
        press(row, QEvent::MouseMove, start + QPointF(0, 30));
        press(row, QEvent::MouseMove, start + QPointF(0, 200));
        press(row, QEvent::MouseButtonRelease, start + QPointF(0, 200));
        QCOMPARE(chosen, -1);
        QVERIFY(!row->isHighlighted());
        // The drag moves the rows by exactly its 200 points, back toward the start: 531+200=731.
        QCOMPARE(lastTop(), 647 - 66 - 50 + 200);

        // QTest::mouseClick targets the button widget directly, so the row is chosen even though
        // the drag moved it out of view.
        QTest::mouseClick(last, Qt::LeftButton);
        QCOMPARE(chosen, 30);
    }

    void replacingTheRootClosesTheSheetWithoutACall() {
        auto* sheet =
            ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), QStringList{QStringLiteral("A")});
        bool called = false;
        sheet->setClickBlock(shown->window.get(), [&](const ActionSheetItem&) { called = true; });
        sheet->show();
        shown->clock.runDue();
        // A new root on the window must close the sheet without calling the block.
        shown->window->setRootViewController(new UIViewController);
        settle();
        QCOMPARE(sheetsOnWindow(), 0);
        QVERIFY(!called);
    }

    // The helper yields a one-pixel image filled with the given colour.
    void imageWithColorIsOnePointOfThatColour() {
        const QImage image = ActionSheetView::imageWithColor(QColor(242, 242, 242));
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(image.pixelColor(0, 0), QColor(242, 242, 242));
    }
};

QTEST_MAIN(TestActionSheet)
#include "tst_ActionSheet.moc"
