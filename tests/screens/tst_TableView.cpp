/*
 * Exercises the virtual table view from end to end: which cells stay alive, row and header
 * geometry from summed heights, selection by tap and by program, scrolling by finger, wheel and
 * call, and the content views and insets other views build on. Rows is the data source and
 * delegate for most tests; its per-section counts and height function shape the table, and its
 * counters record how often heights and cells were asked for and which rows the delegate heard
 * about. mouse, drag and tapCell send synthetic mouse events, and liveCells runs deferred deletes
 * before counting. Each test runs with a new virtual clock installed as the main queue and with
 * instant animations unless it sets another scale.
 */
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "tests/support/VirtualClock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

using namespace platform;

namespace {

// A list of numbered rows that records what the table asked and reported.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // One entry per section holding its row count; the default is a single section of 20 rows.
    std::vector<int> counts{20};
    // The height of each row; tests swap in functions that give varying, negative or NaN values.
    std::function<double(const IndexPath&)> height = [](const IndexPath&) { return 44.0; };
    double headerHeight = 0;
    double footerHeight = 0;
    int heightRequests = 0;
    int cellsMade = 0;
    // cellRequests counts every cell asked for, whether new or reused, while cellsMade counts only
    // new ones.
    int cellRequests = 0;
    QList<IndexPath> selects;
    QList<IndexPath> deselects;

    int numberOfSectionsInTableView(UITableView*) override { return int(counts.size()); }
    // The section indexes counts directly, so the table may only ask for sections below
    // counts.size().
    int numberOfRowsInSection(UITableView*, int section) override { return counts[size_t(section)]; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        ++cellRequests;
        // Cells come from the reuse queue first; the long-table test compares cellsMade to show
        // that reuse does not grow with the row count.
        auto* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell) {
            cell = new UITableViewCell(UITableViewCell::Style::Default, QStringLiteral("row"));
            ++cellsMade;
        }
        cell->textLabel()->setText(QStringLiteral("%1-%2").arg(indexPath.section).arg(indexPath.row));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        ++heightRequests;
        return height(indexPath);
    }
    double heightForHeaderInSection(UITableView*, int) override { return headerHeight; }
    double heightForFooterInSection(UITableView*, int) override { return footerHeight; }
    UIView* viewForHeaderInSection(UITableView*, int section) override {
        // A new label on every request, with the section number as its text.
        auto* label = new UILabel(QRectF());
        label->setText(QStringLiteral("section %1").arg(section));
        return label;
    }
    void didSelectRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        selects.append(indexPath);
    }
    void didDeselectRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        deselects.append(indexPath);
    }
};

// Makes the rows the table's data source and delegate and loads them.
void attach(UITableView& table, Rows& rows) {
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.reloadData();
}

// A finger at a fixed place on the screen (given in `frame`'s coordinates); the event goes to
// `target`, the widget that took the press, wherever it has moved since.
void mouse(QWidget* target, QEvent::Type type, const QPointF& pos, QWidget* frame = nullptr) {
    // A move carries no button but holds the left button, presses and releases use the left
    // button, and a release holds none, matching Qt's own events.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // pos is mapped to global through frame and then back into target, so target gets the right
    // local point even after it has scrolled since the press.
    const QPointF global = (frame ? frame : target)->mapToGlobal(pos);
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A finger drag from one point of the table to another, in a few steps, pressed on `target`.
void drag(QWidget* table, const QPointF& from, const QPointF& to, QWidget* target = nullptr) {
    QWidget* pressed = target ? target : table;
    mouse(pressed, QEvent::MouseButtonPress, from, table);
    for (int i = 1; i <= 4; ++i) {
        // Four equal steps: from y 300 to 200 the finger passes 275, 250, 225 and 200.
        mouse(pressed, QEvent::MouseMove, from + (to - from) * i / 4.0, table);
    }
    mouse(pressed, QEvent::MouseButtonRelease, to, table);
}

void tapCell(UITableView& table, const IndexPath& indexPath) {
    UITableViewCell* cell = table.cellForRowAtIndexPath(indexPath);
    // On failure QVERIFY returns only from this helper; the calling test goes on but is already
    // marked as failed.
    QVERIFY(cell);
    // The centre is in the cell's own coordinates, because mouse maps from the target when no
    // frame is given.
    const QPointF centre = QRectF(QPointF(0, 0), cell->frame().size()).center();
    mouse(cell, QEvent::MouseButtonPress, centre);
    mouse(cell, QEvent::MouseButtonRelease, centre);
}

int liveCells(UITableView& table) {
    // Cells the table lets go are deleted later, so pending deletions run first; otherwise they
    // would be counted as live.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return table.liveCellCount();
}

} // namespace

// The virtual table: what stays alive, geometry by cumulative heights, selection as a user taps,
// scrolling by finger, wheel and program, and the hooks other views use.
class TestTableView : public QObject {
    Q_OBJECT
    std::unique_ptr<VirtualClock> clock;

private slots:
    // Scale 0 makes animations finish at once for every test, except where a test sets another
    // scale.
    void initTestCase() { AnimationSpeed::setScale(0); }
    void init() {
        // Each test gets a new clock, so timers and scheduled work from one test never run in
        // another.
        clock = std::make_unique<VirtualClock>();
        MainQueue::install(clock.get());
    }
    void cleanup() {
        MainQueue::install(nullptr);
        clock.reset();
    }

    void longTableKeepsAsFewLiveCellsAsAShortOne() {
        // Runs the same scroll sequence over a table of the given size and returns the most live
        // cells seen and the number of cells the data source made.
        auto maxLiveWhileScrolling = [](int rows) {
            Rows source;
            source.counts = {rows};
            UITableView table(QRectF(0, 0, 375, 667));
            attach(table, source);
            int most = liveCells(table);
            // Through the first rows by program, by wheel and by finger, then a jump to the end.
            // Only offsets that both tables can reach, so both show the same rows.
            for (int step = 0; step < 30; ++step) {
                // Offsets go up to 29 * 7 = 203, below the 20-row table's maximum of 20 * 44 - 667
                // = 213, so both tables can reach them.
                table.setContentOffset(QPointF(0, step * 7.0));
                most = std::max(most, liveCells(table));
            }
            for (int delta : {120, -120, -120, 120}) {
                QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(&table, &wheel);
                most = std::max(most, liveCells(table));
            }
            drag(&table, QPointF(100, 300), QPointF(100, 200));
            most = std::max(most, liveCells(table));
            // The end lies at different offsets for the two sizes, but a full screen of rows is in
            // view either way.
            table.setContentOffset(QPointF(0, table.maximumContentOffsetY()));
            most = std::max(most, liveCells(table));
            return std::make_pair(most, source.cellsMade);
        };
        const auto shortTable = maxLiveWhileScrolling(20);
        const auto longTable = maxLiveWhileScrolling(100000);
        QCOMPARE(longTable.first, shortTable.first);
        QCOMPARE(longTable.second, shortTable.second);
        // 667 / 44 gives 15 whole rows, plus 2 for rows cut at the edges and 10 to spare, for a
        // bound of 27.
        QVERIFY(longTable.first <= 667 / 44 + 2 + 10);
    }

    void rowGeometry_data() {
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        // Header view 50; section 0: header 30, rows 10, 20, 30; section 1: header 30, rows 10 ...
        QTest::newRow("in the table header") << 10.0 << -1 << -1;
        // y = 60 falls in section 0's header, which spans 50 to 80.
        QTest::newRow("on a section header") << 60.0 << -1 << -1;
        QTest::newRow("first row top edge") << 80.0 << 0 << 0;
        QTest::newRow("second row") << 95.0 << 0 << 1;
        // Row 2 spans 110 to 140, so 139.5 is still inside it.
        QTest::newRow("last pixel of third row") << 139.5 << 0 << 2;
        // Section 1's header covers 140 to 170, so 170 is the top of its first row.
        QTest::newRow("second section first row") << 170.0 << 1 << 0;
        QTest::newRow("below everything") << 5000.0 << -1 << -1;
    }
    void rowGeometry() {
        QFETCH(double, y);
        QFETCH(int, section);
        QFETCH(int, row);
        Rows source;
        source.counts = {3, 3};
        source.headerHeight = 30;
        source.height = [](const IndexPath& p) { return 10.0 * (p.row + 1); };
        UITableView table(QRectF(0, 0, 375, 667));
        table.setTableHeaderView(new UIView(QRectF(0, 0, 375, 50)));
        attach(table, source);
        // 50 for the table header, then for each section a 30-point header and rows of 10 + 20 +
        // 30 = 60, for 230 in all.
        QCOMPARE(table.contentSize().height(), 50 + 2 * (30 + 60.0));
        // Row {1, 2} starts after section 1's header ends at 170 and after rows of 10 and 20, at
        // 200.
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath{1, 2}), QRectF(0, 170 + 30, 375, 30));
        const auto found = table.indexPathForRowAtPoint(QPointF(10, y));
        if (section < 0) {
            QVERIFY(!found);
        } else {
            QVERIFY(found);
            QCOMPARE(*found, (IndexPath{section, row}));
        }
    }

    // A table told that every row has one height places its rows by arithmetic: it must put every
    // row, header, footer and offset where a table asking each row for that height puts them.
    void uniformRowsLieWhereAskedRowsLie_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<double>("headerHeight");
        QTest::addColumn<double>("footerHeight");
        QTest::addColumn<double>("tableHeaderHeight");
        QTest::addColumn<double>("offset");
        // The offset 40 * 50000 + 13 lands deep in the section, past the 24-point header and
        // partway into a row, to test the arithmetic far from the top.
        QTest::newRow("one long section")
            << QList<int>{100000} << 40.0 << 24.0 << 0.1 << 0.0 << 40.0 * 50000 + 13;
        QTest::newRow("sections with headers and footers, one empty")
            << QList<int>{3, 0, 7} << 44.0 << 30.0 << 10.0 << 50.0 << 120.0;
        QTest::newRow("fractional height") << QList<int>{1000, 20} << 33.3 << 0.0 << 0.0 << 0.0 << 33.3 * 500;
        QTest::newRow("zero height") << QList<int>{10, 5} << 0.0 << 20.0 << 0.0 << 0.0 << 0.0;
        // The asked table counts broken heights as zero, and the uniform table must place rows the
        // same way when given such a height.
        QTest::newRow("negative height") << QList<int>{10} << -5.0 << 20.0 << 5.0 << 0.0 << 0.0;
        QTest::newRow("no height") << QList<int>{10} << qQNaN() << 20.0 << 0.0 << 0.0 << 0.0;
    }
    void uniformRowsLieWhereAskedRowsLie() {
        QFETCH(QList<int>, counts);
        QFETCH(double, rowHeight);
        QFETCH(double, headerHeight);
        QFETCH(double, footerHeight);
        QFETCH(double, tableHeaderHeight);
        QFETCH(double, offset);
        Rows askedRows;
        Rows uniformRows;
        UITableView asked(QRectF(0, 0, 375, 300));
        UITableView uniform(QRectF(0, 0, 375, 300));
        // Only this table is told the height in advance, so it must never call
        // heightForRowAtIndexPath, as checked below.
        uniform.setUniformRowHeight(rowHeight);
        for (auto [table, rows] : {std::pair{&asked, &askedRows}, std::pair{&uniform, &uniformRows}}) {
            rows->counts.assign(counts.begin(), counts.end());
            rows->height = [rowHeight](const IndexPath&) { return rowHeight; };
            rows->headerHeight = headerHeight;
            rows->footerHeight = footerHeight;
            if (tableHeaderHeight > 0) {
                table->setTableHeaderView(new UIView(QRectF(0, 0, 375, tableHeaderHeight)));
            }
            attach(*table, *rows);
        }
        QCOMPARE(uniformRows.heightRequests, 0);
        const auto compareLayout = [&] {
            QCOMPARE(uniform.contentSize(), asked.contentSize());
            QCOMPARE(uniform.contentOffset(), asked.contentOffset());
            QCOMPARE(uniform.numberOfSections(), asked.numberOfSections());
            for (int s = 0; s < asked.numberOfSections(); ++s) {
                QCOMPARE(uniform.rectForHeaderInSection(s), asked.rectForHeaderInSection(s));
                QCOMPARE(uniform.numberOfRowsInSection(s), asked.numberOfRowsInSection(s));
                // Every row up to row 100 is checked, then the checks thin out: steps of 2 from
                // 100, steps of 3 from 200, which keeps 100000-row sections quick.
                for (int r = 0; r < asked.numberOfRowsInSection(s); r += 1 + r / 100) {
                    QCOMPARE(uniform.rectForRowAtIndexPath(IndexPath{s, r}),
                             asked.rectForRowAtIndexPath(IndexPath{s, r}));
                }
            }
            // Points clear of the row edges, over the whole content and beyond both ends.
            const double height = asked.contentSize().height();
            // The step is at least 0.73 points and grows for long content so that about 20000
            // points are sampled; starting 10.01 above the top also checks points before the first
            // row.
            for (double y = -10.01; y < height + 10; y += std::max(0.73, height / 20000)) {
                QCOMPARE(uniform.indexPathForRowAtPoint(QPointF(5, y)),
                         asked.indexPathForRowAtPoint(QPointF(5, y)));
            }
            QCOMPARE(uniform.indexPathsForVisibleRows(), asked.indexPathsForVisibleRows());
            for (int s = 0; s < asked.numberOfSections(); ++s) {
                QWidget* askedHeader = asked.headerViewForSection(s);
                QWidget* uniformHeader = uniform.headerViewForSection(s);
                QCOMPARE(bool(uniformHeader), bool(askedHeader));
                if (askedHeader) {
                    QCOMPARE(uniformHeader->geometry(), askedHeader->geometry());
                }
            }
        };
        compareLayout();
        // A QCOMPARE inside the lambda returns only from the lambda, so a failure is checked here
        // to stop before more comparisons pile up.
        if (QTest::currentTestFailed()) {
            return;
        }
        asked.setContentOffset(QPointF(0, offset));
        uniform.setContentOffset(QPointF(0, offset));
        compareLayout();
        // A page appended to the last section.
        QList<IndexPath> appended;
        // Five paths after the last row of the last section; in the three-section case these are
        // rows 7 to 11 of section 2.
        for (int r = counts.last(); r < counts.last() + 5; ++r) {
            appended.append(IndexPath{int(counts.size()) - 1, r});
        }
        for (auto [table, rows] : {std::pair{&asked, &askedRows}, std::pair{&uniform, &uniformRows}}) {
            // Each data source grows before its table hears of the insert, because the table reads
            // the counts back.
            rows->counts.back() += 5;
            table->insertRowsAtIndexPaths(appended);
        }
        QCOMPARE(uniformRows.heightRequests, 0);
        compareLayout();
        // Fewer rows after a reload: both bring the offset back within the shorter content.
        for (auto [table, rows] : {std::pair{&asked, &askedRows}, std::pair{&uniform, &uniformRows}}) {
            // Every section drops to two rows, which in the long cases ends the content above the
            // scrolled offset.
            rows->counts.assign(rows->counts.size(), 2);
            table->reloadData();
        }
        QCOMPARE(uniformRows.heightRequests, 0);
        compareLayout();
    }

    // Cells taken off screen stay shown while the pass that recycles them may hand them out again;
    // whatever it does not hand out must be hidden by its end, or a stale row shows through.
    void onlyTheRowsInViewAreShownAfterAReloadOrAScroll() {
        Rows source;
        UITableView table(QRectF(0, 0, 375, 300));
        attach(table, source);
        table.show();
        const auto shownCells = [&table] {
            int shown = 0;
            // Direct children include cells that are not handed out; isVisibleTo counts only those
            // that are not hidden inside the table.
            for (auto* cell : table.findChildren<UITableViewCell*>(Qt::FindDirectChildrenOnly)) {
                shown += cell->isVisibleTo(&table) ? 1 : 0;
            }
            return shown;
        };
        // At the start, 300 points show rows 0 to 6 of 44 points each, the last one in part, and
        // only those cells may be shown.
        QCOMPARE(shownCells(), int(table.indexPathsForVisibleRows().size()));
        source.counts = {3};
        table.reloadData();
        QCOMPARE(table.indexPathsForVisibleRows().size(), 3);
        // After the table shrinks to 3 rows, the other cells from the first load must be hidden.
        QCOMPARE(shownCells(), 3);
        source.counts = {200};
        table.reloadData();
        // Offset 6610 puts rows 150 to 157 in view, with the first 10 points of row 150 scrolled
        // off.
        table.setContentOffset(QPointF(0, 44 * 150 + 10));
        QCOMPARE(shownCells(), int(table.indexPathsForVisibleRows().size()));
        table.setContentOffset(QPointF(0, 22));
        QCOMPARE(shownCells(), int(table.indexPathsForVisibleRows().size()));
        for (UITableViewCell* cell : table.visibleCells()) {
            QVERIFY(cell->isVisibleTo(&table));
        }
    }

    // A reload with fewer rows than reach the offset brings the offset back within the content, so the
    // table shows its last rows rather than nothing; content still long enough keeps the offset.
    void reloadWithFewerRowsKeepsTheOffsetWithinTheContent_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("offset");
        // 100 rows take 4400 points, so the offset of 2200 stays.
        QTest::newRow("still long enough") << 100 << 44 * 50.0;
        // 20 rows end at 880, so the offset falls back to 880 - 300 = 580.
        QTest::newRow("ends above the offset") << 20 << 20 * 44.0 - 300;
        QTest::newRow("ends at the offset") << 50 << 50 * 44.0 - 300;
        // 132 points of content fit in the 300-point view, so the offset returns to 0.
        QTest::newRow("shorter than the view") << 3 << 0.0;
        QTest::newRow("empty") << 0 << 0.0;
    }
    void reloadWithFewerRowsKeepsTheOffsetWithinTheContent() {
        QFETCH(int, rows);
        QFETCH(double, offset);
        Rows source;
        source.counts = {200};
        UITableView table(QRectF(0, 0, 375, 300));
        attach(table, source);
        table.show();
        table.setContentOffset(QPointF(0, 44 * 50));
        QCOMPARE(table.indexPathsForVisibleRows().first().row, 50);
        source.counts = {rows};
        table.reloadData();
        QCOMPARE(table.contentOffset().y(), offset);
        const QList<IndexPath> visible = table.indexPathsForVisibleRows();
        if (rows == 0) {
            QVERIFY(visible.isEmpty());
            return;
        }
        QVERIFY(!visible.isEmpty());
        // With 20 rows, offset 580 gives a first row of 580 / 44 = 13 and a last row of min(20,
        // int(880 / 44 + 1)) - 1 = 19.
        QCOMPARE(visible.first().row, int(offset / 44));
        QCOMPARE(visible.last().row, std::min(rows, int((offset + 300) / 44 + 1)) - 1);
    }

    void brokenHeightsCountAsZero() {
        Rows source;
        source.counts = {3};
        // Row 0 is 40 points high, row 1 is negative and row 2 is NaN.
        source.height = [](const IndexPath& p) { return p.row == 1 ? -5.0 : (p.row == 2 ? qQNaN() : 40.0); };
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        // Only row 0's 40 points count; the other two rows add nothing.
        QCOMPARE(table.contentSize().height(), 40.0);
        // The two zero-height rows give no visible cells.
        QCOMPARE(table.visibleCells().size(), 1);
    }

    void multipleSelectionKeepsTapOrder() {
        Rows source;
        UITableView table(QRectF(0, 0, 375, 667));
        table.setDataSource(&source);
        table.setDelegate(&source);
        table.setAllowsMultipleSelectionDuringEditing(true);
        table.reloadData();
        // Multiple selection applies only while editing, so editing is turned on after the flag is
        // set.
        table.setEditing(true, true);
        QVERIFY(table.cellForRowAtIndexPath(IndexPath{0, 0})->isEditing());
        tapCell(table, IndexPath{0, 2});
        tapCell(table, IndexPath{0, 0});
        tapCell(table, IndexPath{0, 1});
        QCOMPARE(table.indexPathsForSelectedRows(), (QList<IndexPath>{{0, 2}, {0, 0}, {0, 1}}));
        QCOMPARE(source.selects, (QList<IndexPath>{{0, 2}, {0, 0}, {0, 1}}));
        // A second tap on a selected row deselects it, reports that to the delegate and removes
        // the row from the order.
        tapCell(table, IndexPath{0, 0});
        QCOMPARE(table.indexPathsForSelectedRows(), (QList<IndexPath>{{0, 2}, {0, 1}}));
        QCOMPARE(source.deselects, (QList<IndexPath>{{0, 0}}));
        QVERIFY(table.cellForRowAtIndexPath(IndexPath{0, 2})->isSelected());
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath{0, 0})->isSelected());
    }

    // Select-all as one entry with exceptions: the rows named in order, the marks of the cells in
    // view and of rows scrolled in, and the first row. Steps: A select all, tN a tap on row N,
    // tN-M taps on rows N to M (either way), sN / dN program select / deselect, +N rows appended,
    // R reload. Rows 0-19; the table is editing with multiple selection unless `multiple` is off.
    void selectAllKeepsExceptions_data() {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("selected");
        QList<int> every;
        for (int row = 0; row < 20; ++row) {
            every.append(row);
        }
        auto without = [&](QList<int> rows, const QList<int>& gone) {
            rows.removeIf([&](int row) { return gone.contains(row); });
            return rows;
        };
        // With t2 t0 t1 t0, rows 2, 0 and 1 are selected in that order, and then row 0 is taken
        // out again.
        QTest::newRow("taps") << true << QStringLiteral("t2 t0 t1 t0") << QList<int>{2, 1};
        QTest::newRow("select all") << true << QStringLiteral("A") << every;
        QTest::newRow("taps before give way to row order") << true << QStringLiteral("t5 t3 A") << every;
        QTest::newRow("deselect some") << true << QStringLiteral("A t3 t0 t19") << without(every, {0, 3, 19});
        // Row 3 is deselected and then selected again, so it leaves its place in row order and
        // moves to the end.
        QTest::newRow("selected again goes last")
            << true << QStringLiteral("A t3 t7 t3") << without(every, {3, 7}) + QList<int>{3};
        QTest::newRow("every row off") << true << QStringLiteral("A t0-19") << QList<int>{};
        // After every row is turned off, taps from 19 down to 0 give the rows in tap order, with
        // 19 first.
        QTest::newRow("every row off, then on from the bottom")
            << true << QStringLiteral("A t0-19 t19-0") << QList<int>(every.rbegin(), every.rend());
        // A second select all replaces the earlier taps, so all 20 rows come back in row order.
        QTest::newRow("select all again drops the exceptions")
            << true << QStringLiteral("A t3 t4 t4 A") << every;
        // Running d4 twice and s4 twice acts like running each once, and row 4 ends up after the
        // rows still selected by select all.
        QTest::newRow("program calls")
            << true << QStringLiteral("A d4 d4 s4 s4 d18") << without(every, {4, 18}) + QList<int>{4};
        // Rows 20 to 24 are added after select all and stay unselected until tapped, so row 22
        // follows the other selected rows.
        QTest::newRow("rows appended later are not taken")
            << true << QStringLiteral("A +5 t22 t1") << without(every, {1}) + QList<int>{22};
        QTest::newRow("reload clears") << true << QStringLiteral("A R") << QList<int>{};
        QTest::newRow("reload, then taps") << true << QStringLiteral("A t2 R t2") << QList<int>{2};
        // Without editing only one row is held at a time, so select all leaves just the last row,
        // 19.
        QTest::newRow("one at a time: the last row") << false << QStringLiteral("t4 A") << QList<int>{19};
    }
    void selectAllKeepsExceptions() {
        QFETCH(bool, multiple);
        QFETCH(QString, steps);
        QFETCH(QList<int>, selected);
        Rows source;
        UITableView table(QRectF(0, 0, 375, 667));
        table.setDataSource(&source);
        table.setDelegate(&source);
        table.setAllowsMultipleSelectionDuringEditing(true);
        table.reloadData();
        table.setEditing(multiple, false);
        auto tap = [&](int row) { table.tapRowAtIndexPath(IndexPath{0, row}); };
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            // The text after the leading letter, split at '-'; for A and R it is empty, so from is
            // 0 and goes unused.
            const QStringList range = step.mid(1).split(QLatin1Char('-'));
            const int from = range.first().toInt();
            if (step == QLatin1String("A")) {
                table.selectAllRows();
            } else if (step == QLatin1String("R")) {
                table.reloadData();
            } else if (step.startsWith(QLatin1Char('+'))) {
                QList<IndexPath> added;
                for (int i = 0; i < from; ++i) {
                    added.append(IndexPath{0, source.counts[0] + i});
                }
                source.counts[0] += from;
                table.insertRowsAtIndexPaths(added);
            } else if (step.startsWith(QLatin1Char('s'))) {
                table.selectRowAtIndexPath(IndexPath{0, from}, false, UITableView::ScrollPosition::None);
            } else if (step.startsWith(QLatin1Char('d'))) {
                table.deselectRowAtIndexPath(IndexPath{0, from}, false);
            } else if (range.size() == 2) {
                const int to = range.last().toInt();
                // Taps run from one end to the other in either direction, and the last tap comes
                // after the loop, so both ends are included.
                for (int row = from; row != to; row += to > from ? 1 : -1) {
                    tap(row);
                }
                tap(to);
            } else {
                tap(from);
            }
        }
        QList<IndexPath> named;
        for (int row : selected) {
            named.append(IndexPath{0, row});
        }
        QCOMPARE(table.indexPathsForSelectedRows(), named);
        // The single selected row is the first entry in selection order, or none when nothing is
        // selected.
        QCOMPARE(table.indexPathForSelectedRow(),
                 named.isEmpty() ? std::nullopt : std::optional<IndexPath>(named.first()));
        // The loop covers appended rows too, so rows past 19 must be unselected unless they are
        // named.
        for (int row = 0; row < source.counts[0]; ++row) {
            QCOMPARE(table.isRowSelected(IndexPath{0, row}), selected.contains(row));
        }
        // The marks follow, in view and on rows scrolled in.
        for (double offset : {0.0, table.maximumContentOffsetY()}) {
            table.setContentOffset(QPointF(0, offset));
            const QList<UITableViewCell*> cells = table.visibleCells();
            QVERIFY(!cells.isEmpty());
            for (const IndexPath& path : table.indexPathsForVisibleRows()) {
                QCOMPARE(table.cellForRowAtIndexPath(path)->isSelected(), selected.contains(path.row));
            }
        }
    }

    void selectionSurvivesScrollingButNotReloadOrModeChange() {
        Rows source;
        source.counts = {200};
        UITableView table(QRectF(0, 0, 375, 667));
        table.setDataSource(&source);
        table.setDelegate(&source);
        table.setAllowsMultipleSelectionDuringEditing(true);
        table.reloadData();
        table.setEditing(true, false);
        for (int row = 0; row < 200; ++row) {
            // ScrollPosition None without animation leaves the offset at 0, as checked next.
            table.selectRowAtIndexPath(IndexPath{0, row}, false, UITableView::ScrollPosition::None);
        }
        QCOMPARE(table.indexPathsForSelectedRows().size(), 200);
        QCOMPARE(table.contentOffset().y(), 0.0);
        // Offset 4400 puts row 100 at the top, so row 101 is in view and its cell must show the
        // selection.
        table.setContentOffset(QPointF(0, 44 * 100));
        QVERIFY(table.cellForRowAtIndexPath(IndexPath{0, 101})->isSelected());
        table.reloadData();
        QVERIFY(table.indexPathsForSelectedRows().isEmpty());
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath{0, 101})->isSelected());
        table.selectRowAtIndexPath(IndexPath{0, 101}, false, UITableView::ScrollPosition::None);
        // Leaving editing clears the selection and takes the cells out of editing.
        table.setEditing(false, true);
        QVERIFY(table.indexPathsForSelectedRows().isEmpty());
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath{0, 101})->isEditing());
        // Only program calls were made, and they never reach the delegate.
        QVERIFY(source.selects.isEmpty());
    }

    void plainTapSelectsOneRowAndDeselectFades() {
        Rows source;
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        tapCell(table, IndexPath{0, 3});
        // In plain mode a tap on another row deselects row 3, so both the deselect and the new
        // select are reported.
        tapCell(table, IndexPath{0, 5});
        QCOMPARE(source.selects, (QList<IndexPath>{{0, 3}, {0, 5}}));
        QCOMPARE(source.deselects, (QList<IndexPath>{{0, 3}}));
        QCOMPARE(table.indexPathForSelectedRow(), std::optional<IndexPath>(IndexPath{0, 5}));
        table.deselectRowAtIndexPath(IndexPath{0, 5}, true);
        QVERIFY(!table.indexPathForSelectedRow());
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath{0, 5})->isSelected());
        // Runs the scheduled fade of the animated deselect, so any report it might make has
        // happened before counting.
        clock->runDue();
        // Program calls never report to the delegate.
        QCOMPARE(source.deselects.size(), 1);
    }

    void rowsAreNotSelectableWhenSwitchedOff() {
        Rows source;
        UITableView table(QRectF(0, 0, 375, 667));
        table.setDataSource(&source);
        table.setDelegate(&source);
        table.setAllowsSelection(false);
        table.reloadData();
        tapCell(table, IndexPath{0, 1});
        QVERIFY(source.selects.isEmpty());
        table.setEditing(true, false); // editing without multiple selection takes no taps either
        tapCell(table, IndexPath{0, 1});
        QVERIFY(source.selects.isEmpty());
    }

    void fingerDragScrollsAndDoesNotTap() {
        Rows source;
        source.counts = {100};
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        QSignalSpy ended(&table, &UITableView::didEndDragging);
        // The press lands at y 416, inside row 9 (396 to 440), and the finger moves up 200 points,
        // so the offset becomes 200.
        drag(&table, QPointF(100, 9 * 44 + 20), QPointF(100, 9 * 44 - 180),
             table.cellForRowAtIndexPath(IndexPath{0, 9}));
        QCOMPARE(table.contentOffset().y(), 200.0);
        QCOMPARE(ended.size(), 1);
        QVERIFY(source.selects.isEmpty());
        // At offset 200, row 5 (220 to 264) is on screen and row 0 (0 to 44) has been released.
        QVERIFY(table.cellForRowAtIndexPath(IndexPath{0, 5}));
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath{0, 0}));
    }

    void pullingPastTheTopBouncesBack_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("instant") << 0.0;
        QTest::newRow("animated") << 1.0;
    }
    void pullingPastTheTopBouncesBack() {
        QFETCH(double, scale);
        AnimationSpeed::setScale(scale);
        Rows source;
        source.counts = {100};
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        QSignalSpy offsets(&table, &UITableView::contentOffsetChanged);
        double lowest = 0;
        connect(&table, &UITableView::didEndDragging, this, [&] { lowest = table.contentOffset().y(); });
        // The finger moves 200 points down from the top; past the edge the content follows at half
        // the rate, reaching -100.
        drag(&table, QPointF(100, 100), QPointF(100, 300));
        QCOMPARE(lowest, -100.0); // half the finger's way: the rubber band
        // One unit of virtual time is enough for the bounce back at either scale; the spy has seen
        // both the pull and the return.
        clock->advance(1);
        QCOMPARE(table.contentOffset().y(), 0.0);
        QVERIFY(offsets.size() >= 2);
        // Restores the instant animations that the other tests expect.
        AnimationSpeed::setScale(0);
    }

    void shortTableDoesNotMoveUnlessItAlwaysBounces() {
        Rows source;
        source.counts = {3};
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        // 3 rows take 132 points, less than the view, so a 100-point pull does nothing by default.
        mouse(&table, QEvent::MouseButtonPress, QPointF(100, 500));
        mouse(&table, QEvent::MouseMove, QPointF(100, 600));
        QCOMPARE(table.contentOffset().y(), 0.0);
        mouse(&table, QEvent::MouseButtonRelease, QPointF(100, 600));
        table.setAlwaysBounceVertical(true);
        mouse(&table, QEvent::MouseButtonPress, QPointF(100, 500));
        mouse(&table, QEvent::MouseMove, QPointF(100, 600));
        // With always-bounce, the same pull moves the content at half the rate: 100 points down
        // give -50.
        QCOMPARE(table.contentOffset().y(), -50.0);
        mouse(&table, QEvent::MouseButtonRelease, QPointF(100, 600));
    }

    void insetsHoldAViewAboveTheContent() {
        // What a pull-to-refresh header does: a view above row 0, kept in sight by the inset.
        Rows source;
        source.counts = {100};
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        auto* header = new UIView(QRectF());
        // The frame is in content coordinates, 60 points above row 0, so the view is out of sight
        // at rest.
        table.addContentSubview(header, QRectF(0, -60, 375, 60));
        QCOMPARE(header->frame(), QRectF(0, -60, 375, 60));
        connect(&table, &UITableView::didEndDragging, this, [&] {
            if (table.contentOffset().y() < -50) {
                // When a pull ends beyond 50 points, a 60-point top inset keeps the view in sight.
                table.setContentInset(QMarginsF(0, 60, 0, 0));
            }
        });
        drag(&table, QPointF(100, 100), QPointF(100, 300));
        clock->advance(1);
        // The table settles at -60 rather than 0, because the inset lets it rest above the
        // content.
        QCOMPARE(table.contentOffset().y(), -60.0);
        QCOMPARE(header->frame(), QRectF(0, 0, 375, 60));
        table.setContentOffset(QPointF(0, 440));
        // The header sits at content y -60 and is seen from offset 440, so -60 - 440 = -500.
        QCOMPARE(header->frame().top(), -500.0);
    }

    void wheelStopsAtBothEnds() {
        Rows source;
        source.counts = {20};
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        auto wheel = [&](int delta) {
            QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&table, &event);
        };
        wheel(120);
        // A wheel turn up at the top does not move the content past 0.
        QCOMPARE(table.contentOffset().y(), 0.0);
        for (int i = 0; i < 10; ++i) {
            wheel(-120);
        }
        // Ten turns down are more than enough to reach the end, and the offset stops at 880 - 667
        // = 213.
        QCOMPARE(table.contentOffset().y(), 20 * 44.0 - 667);
    }

    void scrollToRow_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("offset");
        // Row 50 spans 2200 to 2244; Top puts 2200 at the top of the view.
        QTest::newRow("top") << int(UITableView::ScrollPosition::Top) << 50 * 44.0;
        // Bottom puts 2244 at the bottom of the view: 2244 - 667 = 1577.
        QTest::newRow("bottom") << int(UITableView::ScrollPosition::Bottom) << 51 * 44.0 - 667;
        // From offset 0 the row lies below the view, so the smallest scroll is the same as Bottom.
        QTest::newRow("none scrolls the least") << int(UITableView::ScrollPosition::None) << 51 * 44.0 - 667;
        // Middle puts the row's centre, 2222, at the view's centre: 2222 - 333.5 = 1888.5.
        QTest::newRow("middle") << int(UITableView::ScrollPosition::Middle) << 50 * 44.0 + 22 - 667 / 2.0;
    }
    void scrollToRow() {
        QFETCH(int, position);
        QFETCH(double, offset);
        Rows source;
        source.counts = {100};
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        table.scrollToRowAtIndexPath(IndexPath{0, 50}, UITableView::ScrollPosition(position), true);
        // The scroll was animated, so due work on the virtual clock runs before the offset is
        // read.
        clock->runDue();
        QCOMPARE(table.contentOffset().y(), offset);
        QVERIFY(table.cellForRowAtIndexPath(IndexPath{0, 50}));
    }

    void plainHeadersStayOnTopOfTheirSection() {
        Rows source;
        source.counts = {30, 30};
        source.headerHeight = 30;
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        QWidget* first = table.headerViewForSection(0);
        QVERIFY(first);
        QCOMPARE(first->geometry().top(), 0);
        // Offset 300 is still inside section 0, so its header stays pinned at the top.
        table.setContentOffset(QPointF(0, 300));
        QCOMPARE(table.headerViewForSection(0)->geometry().top(), 0);
        // Pushed up by the end of its section, then gone with it.
        table.setContentOffset(QPointF(0, 30 + 30 * 44 - 10));
        // Section 0 ends at 30 + 1320 = 1350; at offset 1340 only 10 points of it remain, so the
        // 30-point header sits at -20.
        QCOMPARE(table.headerViewForSection(0)->geometry().top(), -20);
        table.setContentOffset(QPointF(0, 2000));
        // At offset 2000 section 0 is out of view, and section 1's header has taken the top.
        QVERIFY(!table.headerViewForSection(0));
        QVERIFY(table.headerViewForSection(1));
    }

    void footerViewCountsInTheContent() {
        Rows source;
        source.counts = {2};
        UITableView table(QRectF(0, 0, 375, 667));
        attach(table, source);
        auto* footer = new UIView(QRectF(0, 0, 10, 100));
        table.setTableFooterView(footer);
        // Two 44-point rows give 88, plus the 100-point footer.
        QCOMPARE(table.contentSize().height(), 188.0);
        // The footer is placed after the rows and stretched to the width of the table.
        QCOMPARE(footer->frame(), QRectF(0, 88, 375, 100));
        delete footer;
        // Deleting the footer takes its height out of the content.
        QCOMPARE(table.contentSize().height(), 88.0);
    }

    void goneDataSourceLeavesAnEmptyTable() {
        UITableView table(QRectF(0, 0, 375, 667));
        {
            Rows source;
            attach(table, source);
            // 667 / 44 is about 15.2, so rows 0 to 15 are on screen, which makes 16 cells.
            QCOMPARE(table.visibleCells().size(), 16);
        }
        // The table drops the data source once it is destroyed at the end of the block, so the
        // reload and the scroll find none.
        QVERIFY(!table.dataSource());
        table.reloadData();
        table.setContentOffset(QPointF(0, 100));
        QCOMPARE(table.visibleCells().size(), 0);
    }

    void missingCellBecomesAnEmptyRow() {
        struct NoCells : UITableViewDataSource {
            int numberOfRowsInSection(UITableView*, int) override { return 3; }
            UITableViewCell* cellForRowAtIndexPath(UITableView*, const IndexPath&) override {
                return nullptr;
            }
        } source;
        UITableView table(QRectF(0, 0, 375, 667));
        table.setDataSource(&source);
        table.reloadData();
        // A null cell still takes up its row, so all three rows count as visible.
        QCOMPARE(table.visibleCells().size(), 3);
    }

    void registeredCellsAreMadeAndReused() {
        struct Registered : UITableViewDataSource {
            int numberOfRowsInSection(UITableView*, int) override { return 1000; }
            UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& p) override {
                // Dequeuing with an index path makes a cell from the registered factory when no
                // cell is waiting.
                return tableView->dequeueReusableCellWithIdentifier(QStringLiteral("made"), p);
            }
        } source;
        UITableView table(QRectF(0, 0, 375, 667));
        int made = 0;
        table.registerClass(QStringLiteral("made"), [&made] {
            ++made;
            return new UITableViewCell(UITableViewCell::Style::Subtitle, QStringLiteral("made"));
        });
        table.setDataSource(&source);
        table.reloadData();
        const int firstScreen = made;
        // Scrolls through 100 offsets, 200 points apart, up to 19800 of the 44000-point content.
        for (int y = 0; y < 20000; y += 200) {
            table.setContentOffset(QPointF(0, y));
        }
        // Reuse covers the whole scroll with only one cell beyond those made for the first screen.
        QCOMPARE(made, firstScreen + 1);
        // The unknown identifier has no registered factory and no waiting cell, so nothing is
        // made.
        QVERIFY(table.dequeueReusableCellWithIdentifier(QStringLiteral("unknown")) == nullptr);
    }
};

QTEST_MAIN(TestTableView)
#include "tst_TableView.moc"
