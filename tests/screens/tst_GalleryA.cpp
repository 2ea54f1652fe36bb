/*
 * Screenshot tests that put each kit view on a 375 by 667 window and check what the grab shows.
 * The views covered are the code list, its multiple selection with the shortcut bar, action
 * sheets, alerts, the popup menu and the placeholder text view. Each test builds its view over the
 * table that init sets up and calls shoot once, which leaves the grab in shown. The checks then
 * match widget frames from on against pixel counts in that image. Every test depends on init
 * having installed the virtual clock and window, and on cleanup tearing them down in reverse
 * order.
 */
#include "codes/TallyCellContent.h"
#include "kit/models/GroupModel.h"
#include "kit/models/TallyModel.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/HEMenu.h"
#include "kit/views/HEMenuTableCell.h"
#include "kit/views/HomeCell.h"
#include "kit/views/PlaceholderTextView.h"
#include "kit/views/ShortcutView.h"
#include "kit/views/UIColorHex.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ShownOnScreen.h"
#include "tests/support/VirtualClock.h"

#include <QDir>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace platform;
using namespace tally::testsupport;

namespace {
// A code list like the one the app shows, to give the sheets and menus something to cover. Its
// cells are filled by the list's own content code from each row's record, so the colours read back
// are the ones the list gives a state.
class CodeList : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Row states follow fixed residues so every test can work out the expected colours. Rows 3 and
    // 10 are expired, rows 1, 6 and 11 are used, and row 6 is also off. That makes row 6 the only
    // row in sight that is both used and off.
    static bool isExpired(int row) { return row % 7 == 3; }
    static bool isUsed(int row) { return row % 5 == 1; }
    static bool isOff(int row) { return row % 11 == 6; }

    // Builds a fresh record on each call, so each row's content depends only on its index and
    // nothing is cached between calls.
    static std::shared_ptr<TallyModel> record(int row) {
        auto code = std::make_shared<TallyModel>();
        code->setID(row + 1);
        // Row 2, for example, gets 1000 + 2 × 37 = 1074 and so reads K91074XQ7M, which gives every
        // row a distinct code of the same length.
        code->setTally(QStringLiteral("K9%1XQ7M").arg(1000 + row * 37));
        code->setUnitdis(QStringLiteral("30天"));
        auto group = std::make_shared<GroupModel>();
        group->setName(QStringLiteral("默认分组"));
        code->setGroup(group);
        code->setEndtime(QStringLiteral("2027-0%1-1%2 12:00:00").arg(1 + row % 9).arg(row % 10));
        code->setExpire(isExpired(row) ? 1 : 0);
        code->setState(isUsed(row) ? 1 : 0);
        // The open flag is the inverse of isOff: an off row is stored with open 0.
        code->setOpen(isOff(row) ? 0 : 1);
        return code;
    }

    // Always forty rows in one section, more than the window can hold, so the table must scroll
    // and only some cells exist at a time.
    int numberOfRowsInSection(UITableView*, int) override { return 40; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        // The static_cast is valid only because init registers HomeCell under this same
        // identifier.
        auto* cell = static_cast<HomeCell*>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifierID_TL"), indexPath));
        // Colours and texts come from the list's own content code, so the tests check what that
        // code produces for each state.
        TallyCellContent::forModel(*record(indexPath.row)).fill(cell);
        cell->setSeparatorInset(QMarginsF(10, 0, 0, 0));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 40; }
    double heightForHeaderInSection(UITableView*, int) override { return 30; }
    UIView* viewForHeaderInSection(UITableView*, int) override {
        // The header matches heightForHeaderInSection at 30 points. Its label spans 10 to 370
        // across the 375-point width.
        auto* header = new UIView(QRectF(0, 0, 375, 30));
        header->setBackgroundColor(UIColor::colorWithWhite(0.95));
        auto* label = new UILabel(QRectF(10, 0, 360, 30));
        label->setTextColor(UIColor::colorWithWhite(0.3));
        label->setFont(UIFont::systemFontOfSize(12));
        // Without shrinking to fit, the long note would be cut or wrap, and codeList expects one
        // whole line.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setText(
            QStringLiteral("总共 120 条记录，已加载 40 条记录（ 红色代表：到期 或 已用 或 关闭）"));
        header->addSubview(label);
        return header;
    }
};
} // namespace

// Each view of the kit on a phone-sized window, saved as a PNG when TALLY_SCREENSHOT_DIR is set,
// and read back from the grab: the texts shown whole, the views in sight, the colours of states.
class TestGalleryA : public QObject {
    Q_OBJECT
    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<UIWindow> window;
    UIViewController* screen = nullptr;
    UITableView* table = nullptr;
    // Serves as both data source and delegate for the table. The table only holds its address, so
    // the member must outlive the table, which cleanup destroys with the window.
    CodeList codes;
    // The window as the last shot saw it.
    QImage shown;

    // Every check in a test reads the image this captures, so it must be called after the view
    // under test is set up and before any pixel check.
    void shoot(const QString& name) {
        clock->advance(1);
        // Flushes deferred deletes so views passed to deleteLater are gone from the window before
        // the grab.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QImage image = window->grab().toImage();
        // A size mismatch fails here, before anything is saved, because all expected coordinates
        // assume the 375 by 667 window.
        QCOMPARE(image.size(), QSize(375, 667));
        QVERIFY(tally::testsupport::saveScreenshot(image, QStringLiteral("views-a-") + name));
        shown = image;
    }

    // Maps a widget's frame into window coordinates, which are the same pixel coordinates as
    // shown.
    QRect on(const QWidget* view) const { return rectOnWindow(view, window.get()); }

    // The code cells the table shows whole, top to bottom.
    QList<HomeCell*> cellsInSight() const {
        QList<HomeCell*> cells;
        for (const IndexPath& path : table->indexPathsForVisibleRows()) {
            auto* cell = static_cast<HomeCell*>(table->cellForRowAtIndexPath(path));
            // Visible rows can include ones cut at the table's bottom edge, so only cells wholly
            // on the window are kept.
            if (cell && isWhollyShown(cell, window.get())) {
                cells.append(cell);
            }
        }
        return cells;
    }

    // One code row as the list must show it: code, end time and state side by side inside the row,
    // none of them cut, and red exactly where the row is expired, used or off.
    void checkCodeRow(HomeCell* cell, int row) {
        // Each failure message is prefixed with the row index so it points to a specific row.
        const QString where = QStringLiteral("row %1").arg(row);
        UILabel* labels[] = {cell->tallyLbl(), cell->endtimeLbl(), cell->stateLbl()};
        for (UILabel* label : labels) {
            QVERIFY2(isWhollyShown(label, window.get()),
                     qPrintable(where + QLatin1Char(' ') + label->objectName()));
            // On failure, the message shows the text as actually drawn.
            QVERIFY2(showsWholeText(label), qPrintable(where + QStringLiteral(": ") + shownText(label)));
        }
        // Strict inequalities mean the three labels may not touch or overlap, in this
        // left-to-right order.
        QVERIFY2(on(cell->tallyLbl()).right() < on(cell->endtimeLbl()).left(), qPrintable(where));
        QVERIFY2(on(cell->endtimeLbl()).right() < on(cell->stateLbl()).left(), qPrintable(where));
        const bool expired = CodeList::isExpired(row);
        const int redCode = countPixels(shown, on(cell->tallyLbl()), isReddish);
        const int redEnd = countPixels(shown, on(cell->endtimeLbl()), isReddish);
        // An expired row must show more than 20 red pixels in both the code and the end time. Any
        // other row must show none at all, so a single stray red pixel fails.
        QVERIFY2(expired ? redCode > 20 && redEnd > 20 : redCode == 0 && redEnd == 0,
                 qPrintable(where + QStringLiteral(": %1 and %2 red pixels").arg(redCode).arg(redEnd)));
        const bool off = CodeList::isOff(row);
        const bool used = CodeList::isUsed(row);
        const int redState = countPixels(shown, on(cell->stateLbl()), isReddish);
        const int greenState = countPixels(shown, on(cell->stateLbl()), isGreenish);
        // Used or off makes the state red, otherwise it is green, and the two colours may never
        // mix. Row 6, used and off, must be red.
        QVERIFY2(
            used || off ? redState > 10 && greenState == 0 : greenState > 10 && redState == 0,
            qPrintable(where + QStringLiteral(": state %1 red, %2 green").arg(redState).arg(greenState)));
        // The off check comes first, so row 6 must read 关闭 rather than 已用.
        QCOMPARE(cell->stateLbl()->text(), off    ? QStringLiteral("关闭")
                                           : used ? QStringLiteral("已用")
                                                  : QStringLiteral("未用"));
    }

private slots:
    // Runs once per test case: with animation scale zero, grabs do not depend on animation
    // progress.
    void initTestCase() { AnimationSpeed::setScale(0); }
    // A new clock and window for each test, so nothing one test opens carries into the next.
    void init() {
        clock = std::make_unique<VirtualClock>();
        MainQueue::install(clock.get());
        window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        screen = new UIViewController;
        window->setRootViewController(screen);
        table = new UITableView(QRectF(0, 20, 375, 647));
        table->setBackgroundColor(UIColor::colorWithWhite(0.95));
        // The identifier must match the one CodeList dequeues with, or the cast in
        // cellForRowAtIndexPath would be wrong.
        table->registerClass<HomeCell>(QStringLiteral("CellIdentifierID_TL"));
        // Lets multipleSelection choose several rows while editing.
        table->setAllowsMultipleSelectionDuringEditing(true);
        table->setDataSource(&codes);
        table->setDelegate(&codes);
        table->reloadData();
        screen->view()->addSubview(table);
        window->makeKeyAndVisible();
    }
    // The order matters: hide the shared menu, destroy the window, flush deferred deletes, and
    // uninstall the main queue before freeing the clock it points to.
    void cleanup() {
        HEMenu::shareManager().hideMenu();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::install(nullptr);
        clock.reset();
    }

    // The header's long note shrinks to one whole line; under it the rows fill the window, each
    // with its code, end time and state whole and coloured by its state.
    void codeList() {
        shoot(QStringLiteral("code-list"));
        // Only the header of section 0 exists, since the list has a single section.
        auto* header = table->headerViewForSection(0);
        QVERIFY(header);
        auto* note = header->findChild<UILabel*>();
        QVERIFY(note);
        QVERIFY2(showsWholeText(note), qPrintable(shownText(note)));
        // Besides showing its whole text, the note must be drawn as exactly one line.
        QCOMPARE(note->drawnLines().size(), 1);
        // 647 points under the status strip: the 30-point header and 15 whole 40-point rows.
        const QList<HomeCell*> cells = cellsInSight();
        QCOMPARE(cells.size(), 15);
        for (int row = 0; row < cells.size(); ++row) {
            // Confirms that cellsInSight returns cells top to bottom starting at row 0, so the
            // list index equals the row index passed to checkCodeRow.
            QCOMPARE(table->indexPathForRowAtPoint(cells[row]->mapTo(table, QPoint(1, 1)))->row, row);
            checkCodeRow(cells[row], row);
            // A QVERIFY failure inside checkCodeRow returns only from that helper, so the loop
            // must check for failure itself and stop.
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    // The chosen rows carry a red mark and keep their white background; the narrower rows still
    // show every text whole; the bar shows its six white titles side by side.
    void multipleSelection() {
        // Entering editing mode shows the selection marks that the test measures.
        table->setEditing(true, false);
        for (int row : {1, 4, 5, 9}) {
            table->tapRowAtIndexPath(IndexPath{0, row});
        }
        // The bar is 60 points tall and sits on the window's bottom edge, from y 607 to 667.
        auto* bar = new ShortcutView(QRectF(0, 667 - 60, 375, 60));
        screen->view()->addSubview(bar);
        shoot(QStringLiteral("multiple-selection"));

        const QList<int> chosen{1, 4, 5, 9};
        const QRect barRect = on(bar);
        int rowsChecked = 0;
        // Rows start at y 50 and are 40 points tall, so rows 13 and 14 reach into the bar. That
        // leaves rows 0 to 12 checked.
        for (HomeCell* cell : cellsInSight()) {
            const int row = table->indexPathForRowAtPoint(cell->mapTo(table, QPoint(1, 1)))->row;
            // Rows under the bar are skipped because the bar covers their pixels.
            if (on(cell).intersects(barRect)) {
                continue;
            }
            ++rowsChecked;
            // The mark area is the strip of editing indent at the cell's left, over the cell's
            // full height.
            const QRect mark(on(cell).topLeft(), QSize(int(UITableViewCell::editingIndent), cell->height()));
            const int red = countPixels(shown, mark, isReddish);
            QVERIFY2(chosen.contains(row) ? red > 100 : red == 0,
                     qPrintable(QStringLiteral("row %1: %2 red pixels in the mark").arg(row).arg(red)));
            QCOMPARE(dominantColour(shown, on(cell->contentView())), QColor(Qt::white));
            checkCodeRow(cell, row);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // Guards against the loop skipping most rows and so passing with few checks.
        QVERIFY(rowsChecked >= 10);

        const QStringList titles{"全选", "反选", "复制", "删除", "更多", "关闭"};
        // The bar's dominant colour must have exactly this lightness.
        QCOMPARE(dominantColour(shown, barRect).lightness(), 51);
        for (int i = 0; i < titles.size(); ++i) {
            UIButton* button = bar->buttonAtIndex(i);
            QVERIFY(button);
            QCOMPARE(button->currentTitle(), titles[i]);
            QVERIFY(isWhollyShown(button, window.get()));
            QVERIFY2(countPixels(shown, on(button), isLight) > 20, qPrintable(titles[i]));
            if (i > 0) {
                // Each title must start strictly right of the one before, so all six sit side by
                // side without overlap.
                QVERIFY(on(bar->buttonAtIndex(i - 1)).right() < on(button).left());
            }
        }
    }

    // Three lists of rows: two, seven, and thirty, the last being more rows than the space above
    // the cancel row can hold.
    void actionSheet_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("rowsInSight");
        QTest::addColumn<QString>("shot");
        QTest::newRow("two rows") << QStringList{"编辑", "删除"} << 2 << QStringLiteral("action-sheet");
        QTest::newRow("seven rows") << QStringList{"关闭",     "开启",       "修改到期时间", "还原状态",
                                                   "更换分组", "修改提示语", "修改备注"}
                                    << 7 << QStringLiteral("action-sheet-more");
        // Builds the thirty day titles, from 1 天 to 30 天.
        QStringList days;
        for (int i = 1; i <= 30; ++i) {
            days << QStringLiteral("%1 天").arg(i);
        }
        // Under the 20-point strip, 647 points less the cancel row and its gap hold 11 whole rows.
        QTest::newRow("taller than the window") << days << 11 << QStringLiteral("action-sheet-tall");
    }
    // The sheet stands on the window's bottom edge under the status strip, over a dimmed screen:
    // the rows from the first one on, white with their titles drawn, and "取消" always in reach.
    void actionSheet() {
        QFETCH(QStringList, titles);
        QFETCH(int, rowsInSight);
        QFETCH(QString, shot);
        // Cancel is passed separately from the row titles; the sheet gives it index 0 and the rows
        // indices 1 and up.
        ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), titles)->show();
        shoot(shot);

        auto* sheet = window->findChild<ActionSheetView*>();
        QVERIFY(sheet);
        const QRect panel = on(sheet->sheetView());
        QVERIFY(isWhollyShown(sheet->sheetView(), window.get()));
        // The 667-pixel window's last pixel row is 666, so the panel must reach the bottom edge
        // exactly.
        QCOMPARE(panel.bottom(), 666);
        QVERIFY(panel.top() >= int(ActionSheetView::topClearance));
        // Everything above the panel must be dimmed below lightness 200, not the bare light table.
        const QColor above = dominantColour(shown, QRect(0, 0, 375, panel.top()));
        QVERIFY2(above.lightness() < 200, qPrintable(above.name()));

        UIButton* cancel = sheet->buttonForIndex(0);
        QCOMPARE(cancel->currentTitle(), QStringLiteral("取消"));
        QVERIFY(isWhollyShown(cancel, window.get()));
        // Cancel must be the bottommost part of the panel.
        QCOMPARE(on(cancel).bottom(), panel.bottom());
        int inSight = 0;
        for (int i = 1; i <= titles.size(); ++i) {
            UIButton* row = sheet->buttonForIndex(i);
            QCOMPARE(row->currentTitle(), titles[i - 1]);
            if (!isWhollyShown(row, window.get())) {
                continue;
            }
            QCOMPARE(i, ++inSight); // rows in sight from the first one on, none left out
            QVERIFY(on(row).bottom() < on(cancel).top());
            QCOMPARE(dominantColour(shown, on(row)), QColor(Qt::white));
            QVERIFY2(countPixels(shown, on(row), isDark) > 10, qPrintable(titles[i - 1]));
        }
        // Also fixes how many rows fit. For the tall list, 11 rows are in sight and the rest are
        // scrolled away.
        QCOMPARE(inSight, rowsInSight);
    }

    // style 1 gives a centred alert and style 0 a sheet, judging by atBottom in each row.
    // readingOrder lists the button titles top to bottom and then left to right.
    void alert_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("destructive");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("readingOrder");
        QTest::addColumn<bool>("atBottom");
        QTest::addColumn<QString>("shot");
        // A null title means the alert shows only its message label.
        QTest::newRow("alert") << 1 << QString() << QStringLiteral("确定删除【 选中 】授权码吗？")
                               << QStringLiteral("确定") << QStringList() << QStringList{"取消", "确定"}
                               << false << QStringLiteral("alert");
        QTest::newRow("three buttons")
            << 1 << QStringLiteral("导出") << QStringLiteral("选择导出的方式") << QString()
            << QStringList{"导出表格", "复制到剪贴板"} << QStringList{"导出表格", "复制到剪贴板", "取消"}
            << false << QStringLiteral("alert-three-buttons");
        QTest::newRow("sheet") << 0 << QString() << QStringLiteral("确定 关闭 吗？") << QStringLiteral("确定")
                               << QStringList() << QStringList{"确定", "取消"} << true
                               << QStringLiteral("alert-sheet");
    }
    // The alert shows its title and message whole and its buttons in the platform's order (two
    // side by side with "取消" on the left, more stacked with "取消" last, a sheet's "取消" apart
    // at the bottom); the destructive title is red, the others blue; an alert sits in the middle.
    void alert() {
        QFETCH(int, style);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, destructive);
        QFETCH(QStringList, others);
        QFETCH(QStringList, readingOrder);
        QFETCH(bool, atBottom);
        QFETCH(QString, shot);
        AlertHelper::showAlertCntrollerWithViewController(screen, style, title, message, {},
                                                          QStringLiteral("取消"), destructive, others);
        shoot(shot);

        // The helper presents the alert from screen, so it is read back as screen's presented
        // controller.
        auto* alert = qobject_cast<UIAlertController*>(screen->presentedViewController());
        QVERIFY(alert);
        QStringList texts;
        QRect content;
        for (UILabel* label : alert->view()->findChildren<UILabel*>()) {
            QVERIFY(isWhollyShown(label, window.get()));
            QVERIFY2(showsWholeText(label), qPrintable(shownText(label)));
            texts << label->text();
            // content grows into the union of every label and button frame. It starts as a null
            // rect, so the first union simply takes that frame.
            content |= on(label);
        }
        QStringList expectedTexts{title, message};
        // Drops the null title so the expected list matches only labels that exist.
        expectedTexts.removeAll(QString());
        QCOMPARE(texts, expectedTexts);

        QList<UIButton*> buttons = alert->view()->findChildren<UIButton*>();
        // Sorts by top and then by left, the reading order, so side-by-side and stacked layouts
        // compare the same way.
        std::sort(buttons.begin(), buttons.end(), [this](UIButton* a, UIButton* b) {
            const QRect ra = on(a);
            const QRect rb = on(b);
            return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
        });
        QStringList order;
        for (UIButton* button : std::as_const(buttons)) {
            order << button->currentTitle();
            QVERIFY(isWhollyShown(button, window.get()));
            content |= on(button);
            const int red = countPixels(shown, on(button), isReddish);
            const int blue = countPixels(shown, on(button), isBluish);
            QVERIFY2(
                button->currentTitle() == destructive ? red > 20 && blue == 0 : blue > 20 && red == 0,
                qPrintable(button->currentTitle() + QStringLiteral(": %1 red, %2 blue").arg(red).arg(blue)));
        }
        // The order alone tells the layouts apart. For example, 取消 then 确定 means two buttons on
        // one line, while 确定 then 取消 for the sheet means cancel below.
        QCOMPARE(order, readingOrder);
        if (atBottom) {
            // A sheet's content must end within the window's last 20 pixels.
            QVERIFY2(content.bottom() > 667 - 20, qPrintable(QString::number(content.bottom())));
        } else {
            // Centring allows 2 pixels of error across the 375 width and 30 pixels down the
            // height.
            QVERIFY(std::abs(content.left() - (374 - content.right())) <= 2);
            QVERIFY(std::abs(content.top() - (666 - content.bottom())) <= 30);
        }
    }

    void popupMenu_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QString>("shot");
        QTest::newRow("nine rows") << 120.0 << 360.0 << QStringList{"分组筛选", "到期筛选",     "开关筛选",
                                                                    "状态筛选", "重置分组状态", "删除分组",
                                                                    "多选操作", "批量删除",     "导出与复制"}
                                   << QStringList() << QStringLiteral("popup-menu");
        QTest::newRow("with icons") << 150.0 << 200.0 << QStringList{"扫一扫", "添加分组"}
                                    << QStringList{"nav_one", "nav_two"}
                                    << QStringLiteral("popup-menu-icons");
    }
    // Every row of the white callout is in sight with its title whole (a long one shrinks in the
    // narrow menu); with icons each row shows its icon and the title after it, without them the
    // title is centred.
    void popupMenu() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QStringList, items);
        QFETCH(QStringList, icons);
        QFETCH(QString, shot);
        // Anchors the callout at x 340, y 69, near the top right of the window.
        HEMenu::shareManager().showPopMenuSelecteWithFrameWidth(width, height, QPointF(375 - 35, 20 + 44 + 5),
                                                                items, icons, screen, {});
        shoot(shot);

        // The menu is read back from the shared manager, which is also what cleanup hides.
        MenuView* menu = HEMenu::shareManager().menuView();
        QVERIFY(menu);
        UITableView* rows = menu->tableView();
        QVERIFY(isWhollyShown(rows, window.get()));
        QCOMPARE(dominantColour(shown, on(rows)), QColor(Qt::white));
        for (int row = 0; row < items.size(); ++row) {
            auto* cell = qobject_cast<HEMenuTableCell*>(rows->cellForRowAtIndexPath(IndexPath{0, row}));
            QVERIFY(cell);
            QVERIFY(isWhollyShown(cell, window.get()));
            UILabel* label = cell->conLabel();
            QCOMPARE(label->text(), items[row]);
            QVERIFY2(showsWholeText(label), qPrintable(shownText(label)));
            UIImageView* icon = cell->iconImg();
            // The icon view must be visible exactly when icons were passed.
            QCOMPARE(icon->isVisibleTo(window.get()), !icons.isEmpty());
            if (icons.isEmpty()) {
                // Centred means the label's centre lies within one pixel of the cell's centre.
                QVERIFY(std::abs(on(label).center().x() - on(cell).center().x()) <= 1);
            } else {
                QVERIFY(!icon->image().isNull());
                QVERIFY2(countPixels(shown, on(icon), isDark) > 10, qPrintable(icons[row]));
                QVERIFY(on(icon).right() < on(label).left());
            }
        }
    }

    // The empty view shows its grey hint whole and nothing dark; the filled one hides its hint
    // and shows its three lines of codes.
    void placeholderTextView() {
        // A page on the grey background holds both views, so the field's border and hint stand out
        // against it.
        auto* page = new UIView(QRectF(0, 20, 375, 647));
        page->setBackgroundColor(UIColor::colorWithWhite(0.95));
        auto* field = new PlaceholderTextView(QRectF(10, 10, 355, 240));
        field->setCornerRadius(6);
        field->setBorder(0.5, UIColorHex::colorWithHexString(QStringLiteral("#e4e4e4")));
        field->setFont(UIFont::systemFontOfSize(16));
        field->setPlaceholder(QStringLiteral("请粘贴需要删除的授权码，每行一个"));
        page->addSubview(field);
        auto* filled = new PlaceholderTextView(QRectF(10, 270, 355, 160));
        filled->setCornerRadius(6);
        filled->setFont(UIFont::systemFontOfSize(16));
        filled->setPlaceholder(QStringLiteral("请输入备注"));
        filled->setText(QStringLiteral("K9A1XQ7M\nK9B2XQ7M\nK9C3XQ7M"));
        page->addSubview(filled);
        screen->view()->addSubview(page);
        shoot(QStringLiteral("placeholder-text-view"));

        // The hint is found by its object name, so renaming that label breaks this lookup.
        auto* hint = field->findChild<UILabel*>(QStringLiteral("placeholderLabel"));
        QVERIFY(hint);
        QVERIFY(isWhollyShown(hint, window.get()));
        QVERIFY2(showsWholeText(hint), qPrintable(shownText(hint)));
        QVERIFY(countPixels(shown, on(field), isGreyInk) > 50);
        // An empty field may show no dark pixels at all; the hint is drawn only in grey.
        QCOMPARE(countPixels(shown, on(field), isDark), 0);

        QVERIFY(!filled->findChild<UILabel*>(QStringLiteral("placeholderLabel"))->isVisibleTo(window.get()));
        // Three lines of ink, one for each newline-separated code set on filled.
        QCOMPARE(inkLines(shown, on(filled), isDark), 3);
    }
};

// Generates main for this test class; the moc include below is needed because the class is
// declared in this .cpp file.
QTEST_MAIN(TestGalleryA)
#include "tst_GalleryA.moc"
