/*
 * Tests the shared pop-up menu. The data-driven geometry test checks the box size, the table's
 * frame, the row separators and the icon and label layout for each mix of title and image counts.
 * The other slots tap rows, the dimmed area or the arrow, show a second menu, or replace the root
 * controller, then check the callback, the hiding and the deletion of the view. Each test gets a
 * fresh ShownWindow in init. Deferred deletes are flushed wherever a test checks that a view is
 * really gone.
 */
#include "kit/views/HEMenu.h"
#include "kit/views/HEMenuTableCell.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/ShownWindow.h"

#include <QtTest>
#include <memory>

using namespace platform;

namespace {
// Builds count numbered titles starting at 1, so row i shows title i+1; a count of 0 gives an
// empty list.
QStringList titles(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list << QStringLiteral("操作%1").arg(i + 1);
    }
    return list;
}
} // namespace

// The pop-up menu: its box and arrow, its rows, what a tap reports and that one menu shows at a
// time.
class TestPopupMenu : public QObject {
    Q_OBJECT
    std::unique_ptr<ShownWindow> shown;

    // Each call returns the same HEMenu from shareManager, so a menu left open carries into the
    // next test unless cleanup hides it.
    HEMenu& menu() { return HEMenu::shareManager(); }
    // Runs pending deleteLater deletions, so a QPointer to a hidden view turns null; without this
    // the view still exists when checked.
    void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void init() { shown = std::make_unique<ShownWindow>(); }
    void cleanup() {
        // Hides before the window goes, so the shared menu holds no view of a destroyed screen
        // into the next test.
        menu().hideMenu();
        shown.reset();
    }

    // Height is 40 per title, capped by the asked height: 3 titles give 120, 9 are capped at 360,
    // 5 asked 100 give 100. An asked width of 120 comes out as 100, while 150 is kept. Icons show
    // only when the image count equals the title count.
    void boxGeometry_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("askedWidth");
        QTest::addColumn<double>("askedHeight");
        QTest::addColumn<int>("images");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("icons");
        QTest::newRow("code list: nine titles, no images")
            << 9 << 120.0 << 360.0 << 0 << 100.0 << 360.0 << false;
        QTest::newRow("three titles use their own height")
            << 3 << 120.0 << 360.0 << 0 << 100.0 << 120.0 << false;
        QTest::newRow("five titles use the asked height")
            << 5 << 120.0 << 100.0 << 0 << 100.0 << 100.0 << false;
        QTest::newRow("image count differs: no icons, width kept")
            << 3 << 150.0 << 360.0 << 2 << 150.0 << 120.0 << false;
        QTest::newRow("one image per title") << 2 << 150.0 << 360.0 << 2 << 150.0 << 80.0 << true;
    }
    void boxGeometry() {
        QFETCH(int, count);
        QFETCH(double, askedWidth);
        QFETCH(double, askedHeight);
        QFETCH(int, images);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, icons);
        // The point is 35 in from the right of the 375-wide screen. The table hangs left of it:
        // with width 100, x = 340 - 100 + 20 = 260 and y = 69 + 10 = 79.
        const QPointF point(375 - 35, 64 + 5);
        QStringList names;
        for (int i = 0; i < images; ++i) {
            names << QStringLiteral("nav_one");
        }
        menu().showPopMenuSelecteWithFrameWidth(askedWidth, askedHeight, point, titles(count), names,
                                                shown->screen, {});
        MenuView* view = menu().menuView();
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), shown->screen->view());
        QCOMPARE(view->frame(), UIScreen::mainScreen().bounds());
        QCOMPARE(view->layerWidth(), width);
        QCOMPARE(view->layerHeight(), height);
        QCOMPARE(view->tableView()->frame(), QRectF(point.x() - width + 20, point.y() + 10, width, height));
        // Content height counts every row even when the box is capped, so nine rows give 360.
        QCOMPARE(view->tableView()->contentSize().height(), count * 40.0);
        QCOMPARE(view->backgroundColor().color(), QColor::fromRgbF(0, 0, 0, 0.1f));

        auto* first =
            qobject_cast<HEMenuTableCell*>(view->tableView()->cellForRowAtIndexPath(IndexPath{0, 0}));
        auto* second =
            qobject_cast<HEMenuTableCell*>(view->tableView()->cellForRowAtIndexPath(IndexPath{0, 1}));
        QVERIFY(first && second);
        // The first row has no separator; later rows draw a 1-point line inset 15 on each side.
        QVERIFY(first->lineView()->isHidden());
        QVERIFY(!second->lineView()->isHidden());
        QCOMPARE(second->lineView()->frame(), QRectF(15, 0, width - 30, 1));
        QCOMPARE(second->conLabel()->text(), QStringLiteral("操作2"));
        QCOMPARE(!second->iconImg()->isHidden(), icons);
        // With an icon the label starts at 45 (15 margin, 20 icon, 10 gap) and is left-aligned;
        // without one it spans the 15-inset width and is centred.
        if (icons) {
            QCOMPARE(second->iconImg()->frame(), QRectF(15, 10, 20, 20));
            QCOMPARE(second->conLabel()->frame(), QRectF(45, 0, width - 60, 40));
            QCOMPARE(second->conLabel()->textAlignment(), Qt::AlignLeft);
        } else {
            QCOMPARE(second->conLabel()->frame(), QRectF(15, 0, width - 30, 40));
            QCOMPARE(second->conLabel()->textAlignment(), Qt::AlignHCenter);
        }
    }

    void theCalloutIsWhiteUnderTheArrowAndTheBox() {
        const QPointF point(300, 100);
        menu().showPopMenuSelecteWithFrameWidth(120, 360, point, titles(2), {}, shown->screen, {});
        const QImage shot = menu().menuView()->grab().toImage();
        // Six points below the arrow's point the pixel is white; 15 to the side it shows the
        // 0.1-alpha dimming, which is 26 of 255.
        QCOMPARE(shot.pixelColor(300, 106), QColor(Qt::white));                 // inside the arrow
        QCOMPARE(shot.pixelColor(315, 105).rgba(), QColor(0, 0, 0, 26).rgba()); // beside it: the dimming
    }

    void aRowPassesItsIndexThenTheMenuHides() {
        QList<int> chosen;
        bool shownDuringBlock = false;
        menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(340, 69), titles(9), {}, shown->screen,
                                                [&](int index) {
                                                    chosen.append(index);
                                                    // Records whether the menu is still shown while the
                                                    // block runs, showing that the block runs before the
                                                    // hide.
                                                    shownDuringBlock = menu().menuView() != nullptr;
                                                });
        // Held as a QPointer so the check after flush can see that the view was deleted.
        QPointer<MenuView> view = menu().menuView();
        UITableViewCell* row = view->tableView()->cellForRowAtIndexPath(IndexPath{0, 4});
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(chosen, QList<int>{4});
        QVERIFY(shownDuringBlock);
        QVERIFY(!menu().menuView());
        flush();
        QVERIFY(!view);
    }

    void withoutABlockARowOnlyHides() {
        menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(340, 69), titles(3), {}, shown->screen, {});
        QTest::mouseClick(menu().menuView()->tableView()->cellForRowAtIndexPath(IndexPath{0, 1}),
                          Qt::LeftButton);
        QVERIFY(!menu().menuView());
    }

    void touchesOutsideTheRowsHideWithoutACall_data() {
        QTest::addColumn<QPoint>("where");
        QTest::newRow("dimmed area") << QPoint(50, 400);
        // At y 75 the touch falls between the point (y 69) and the table's top (y 79), which is
        // the arrow and not a row.
        QTest::newRow("the white arrow") << QPoint(340, 75);
    }
    void touchesOutsideTheRowsHideWithoutACall() {
        QFETCH(QPoint, where);
        bool called = false;
        menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(340, 69), titles(3), {}, shown->screen,
                                                [&](int) { called = true; });
        QTest::mouseClick(menu().menuView(), Qt::LeftButton, Qt::NoModifier, where);
        QVERIFY(!menu().menuView());
        QVERIFY(!called);
    }

    void onlyOneMenuAtATime() {
        menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(340, 69), titles(3), {}, shown->screen, {});
        QPointer<MenuView> first = menu().menuView();
        // The second show replaces the first; after flush the old view is deleted and one MenuView
        // remains under the screen.
        menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(200, 69), titles(4), {}, shown->screen, {});
        flush();
        QVERIFY(!first);
        QCOMPARE(shown->screen->view()->findChildren<MenuView*>().size(), 1);
        QCOMPARE(menu().menuView()->titleSource().size(), 4);
    }

    // The hide that follows a tap must not remove a menu that the tap's block opened.
    void aBlockThatOpensTheNextMenuKeepsIt() {
        menu().showPopMenuSelecteWithFrameWidth(
            120, 360, QPointF(340, 69), titles(3), {}, shown->screen, [&](int) {
                menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(200, 69), titles(2), {},
                                                        shown->screen, {});
            });
        QTest::mouseClick(menu().menuView()->tableView()->cellForRowAtIndexPath(IndexPath{0, 0}),
                          Qt::LeftButton);
        QVERIFY(menu().menuView());
        QCOMPARE(menu().menuView()->titleSource().size(), 2);
    }

    void replacingTheRootTakesTheMenuAway() {
        bool called = false;
        menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(340, 69), titles(3), {}, shown->screen,
                                                [&](int) { called = true; });
        // Replacing the root takes the screen away; the menu goes too, and its block is never
        // called.
        shown->window->setRootViewController(new UIViewController);
        flush();
        QVERIFY(!menu().menuView());
        QVERIFY(!called);
    }

    void noScreenShowsNothing() {
        // With no screen to attach to, no view is created.
        menu().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(340, 69), titles(3), {}, nullptr, {});
        QVERIFY(!menu().menuView());
    }
};

QTEST_MAIN(TestPopupMenu)
#include "tst_PopupMenu.moc"
