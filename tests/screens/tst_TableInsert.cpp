/*
 * Checks how the table takes rows announced through insertRowsAtIndexPaths. CountingRows gives
 * 40-point rows and counts height requests, so each test can tell an append that measures only the
 * new rows from a full reload that measures all of them. Each test raises the data source's count
 * before announcing the insertion, because the table reads the count back afterwards.
 */
#include "platform/uikit/UITableView.h"

#include <QtTest>

using namespace platform;

namespace {

// Rows of 40 points that count how often the table asks for a height.
class CountingRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int rows = 0;
    int heightRequests = 0;
    int numberOfRowsInSection(UITableView*, int) override { return rows; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath&) override {
        auto* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        return cell ? cell : new UITableViewCell(UITableViewCell::Style::Default, QStringLiteral("row"));
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override {
        ++heightRequests;
        return 40;
    }
};

// Index paths in section 0 for the rows from first to last, both included; 10 and 11 give two
// paths.
QList<IndexPath> rowsFrom(int first, int last) {
    QList<IndexPath> out;
    for (int r = first; r <= last; ++r) {
        out.append(IndexPath::indexPathForRow(r, 0));
    }
    return out;
}

} // namespace

// Rows appended to a long table cost their own layout only.
class TestTableInsert : public QObject {
    Q_OBJECT
private slots:
    void appendingAPageAsksOnlyForItsRows() {
        CountingRows rows;
        rows.rows = 100'000;
        UITableView table(QRectF(0, 0, 375, 600));
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.reloadData();
        table.show();
        // Editing with multiple selection lets the tap on row 3 select it, so the test can check
        // that the append keeps the selection.
        table.setEditing(true, false);
        table.setAllowsMultipleSelectionDuringEditing(true);
        table.tapRowAtIndexPath(IndexPath::indexPathForRow(3, 0));
        const int liveBefore = table.liveCellCount();

        rows.heightRequests = 0;
        rows.rows += 20;
        table.insertRowsAtIndexPaths(rowsFrom(100'000, 100'019));
        // Only the 20 new rows are measured; the 100000 rows already laid out are not asked again.
        QCOMPARE(rows.heightRequests, 20);
        QCOMPARE(table.numberOfRowsInSection(0), 100'020);
        QCOMPARE(table.contentSize().height(), 100'020 * 40.0);
        // Row 100019 starts after 100019 rows of 40 points, at 4000760.
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath::indexPathForRow(100'019, 0)).top(), 100'019 * 40.0);
        QCOMPARE(table.liveCellCount(), liveBefore);
        QCOMPARE(table.indexPathsForSelectedRows(), QList<IndexPath>({IndexPath::indexPathForRow(3, 0)}));
    }

    void insertionInTheMiddleReloads() {
        CountingRows rows;
        rows.rows = 10;
        UITableView table(QRectF(0, 0, 375, 600));
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.reloadData();
        rows.heightRequests = 0;
        rows.rows = 11;
        table.insertRowsAtIndexPaths({IndexPath::indexPathForRow(4, 0)});
        // All 11 rows are measured again, so an insert before the end is handled as a full reload.
        QCOMPARE(rows.heightRequests, 11);
        QCOMPARE(table.numberOfRowsInSection(0), 11);
    }

    void countThatDoesNotMatchReloads() {
        CountingRows rows;
        rows.rows = 10;
        UITableView table(QRectF(0, 0, 375, 600));
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.reloadData();
        rows.rows = 15; // five new rows, but only two announced
        table.insertRowsAtIndexPaths(rowsFrom(10, 11));
        // The table goes by the data source's 15 rows, not by the 10 it had plus the two that were
        // announced.
        QCOMPARE(table.numberOfRowsInSection(0), 15);
    }
};

QTEST_MAIN(TestTableInsert)
#include "tst_TableInsert.moc"
