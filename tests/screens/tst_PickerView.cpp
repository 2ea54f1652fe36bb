/*
 * Tests a picker wheel fed by Columns, which serves as both data source and delegate: it reports
 * column and row counts and a fixed row height of 40, builds and counts a numbered label for each
 * row asked for, and records each reported selection. liveRows counts the picker's direct label
 * children to check that only a window of rows exists at once. Code selection must be clamped and
 * unreported, while each user gesture must report exactly one selection. The last two tests cover
 * the two separator lines of CHPickerView.
 */
#include "kit/views/CHPickerView.h"
#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UILabel.h"

#include <QtTest>
#include <vector>

using namespace platform;

namespace {
// Columns of numbered rows, each row a label; records what the user settled on.
struct Columns : UIPickerViewDataSource, UIPickerViewDelegate {
    // One entry per column, giving its row count; the vector's size is the column count.
    std::vector<int> rows;
    QList<QPair<int, int>> selected; // (row, column)
    // Counts the row views built by viewForRow, across the picker's whole life.
    int made = 0;
    int numberOfComponentsInPickerView(UIPickerView*) override { return int(rows.size()); }
    // The column index is not range-checked here, so only existing columns may be asked for.
    int numberOfRowsInComponent(UIPickerView*, int c) override { return rows[size_t(c)]; }
    // A 220-high picker holds 220 / 40 = 5.5 rows of this height.
    double rowHeightForComponent(UIPickerView*, int) override { return 40; }
    UIView* viewForRow(UIPickerView*, int row, int, UIView*) override {
        ++made;
        auto* l = new UILabel();
        l->setText(QString::number(row));
        return l;
    }
    void didSelectRow(UIPickerView*, int row, int c) override { selected.append({row, c}); }
};

int liveRows(UIPickerView& picker) {
    int n = 0;
    // Only direct children are counted, so labels nested deeper are not included.
    for (UILabel* l : picker.findChildren<UILabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        n += l ? 1 : 0;
    }
    return n;
}
} // namespace

// The wheel: virtual rows, selection by code and by the user (drag, tap, wheel, keys), and the
// hair lines of the date picker's wheel.
class TestPickerView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AnimationSpeed::setScale(0); }

    void rowsAreVirtual_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("10 rows") << 10;
        QTest::newRow("10000 rows") << 10000;
    }
    void rowsAreVirtual() {
        QFETCH(int, rows);
        Columns columns;
        // The braced list makes one column holding rows rows, not rows columns.
        columns.rows = {rows};
        UIPickerView picker(QRectF(0, 0, 300, 220));
        picker.setDataSource(&columns);
        picker.setDelegate(&columns);
        picker.reloadAllComponents();
        picker.selectRow(rows / 2, 0, false);
        // However many rows there are, at most 13 labels exist and at most 30 were ever built.
        QVERIFY(liveRows(picker) <= 13);
        QVERIFY(columns.made <= 30);
        QVERIFY(picker.viewForRow(rows / 2, 0));
        // Row 0 lies far from the middle of 10000 rows and must have no view; with 10 rows it may
        // still have one.
        QVERIFY(!picker.viewForRow(0, 0) || rows < 20);
    }

    void selectionByCodeIsClampedAndSilent() {
        Columns columns;
        // The second column has no rows.
        columns.rows = {12, 0};
        UIPickerView picker(QRectF(0, 0, 300, 220));
        picker.setDataSource(&columns);
        picker.setDelegate(&columns);
        picker.reloadAllComponents();
        // 12 rows end at index 11, so 40 clamps to 11 and, below, -3 clamps to 0.
        picker.selectRow(40, 0, true);
        QCOMPARE(picker.selectedRowInComponent(0), 11);
        picker.selectRow(-3, 0, false);
        QCOMPARE(picker.selectedRowInComponent(0), 0);
        // An empty column and a column that does not exist both report -1.
        QCOMPARE(picker.selectedRowInComponent(1), -1);
        QCOMPARE(picker.selectedRowInComponent(7), -1);
        // Selection by code never reaches the delegate, even when animated.
        QVERIFY(columns.selected.isEmpty());
    }

    void userTurnsAreReported_data() {
        QTest::addColumn<int>(
            "gesture"); // 0 drag up two rows, 1 tap below, 2 wheel down, 3 key down, 4 key right+down
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("drag") << 0 << 7 << 0;
        QTest::newRow("tap the row below") << 1 << 6 << 0;
        QTest::newRow("wheel") << 2 << 6 << 0;
        QTest::newRow("key down") << 3 << 6 << 0;
        QTest::newRow("key right, down") << 4 << 6 << 1;
    }
    void userTurnsAreReported() {
        QFETCH(int, gesture);
        QFETCH(int, row);
        QFETCH(int, column);
        Columns columns;
        columns.rows = {100, 100};
        UIPickerView picker(QRectF(0, 0, 300, 220));
        picker.setDataSource(&columns);
        picker.setDelegate(&columns);
        picker.reloadAllComponents();
        picker.selectRow(5, 0, false);
        picker.selectRow(5, 1, false);
        // Every gesture starts from the centre of column 0, where row 5 sits.
        const QPoint middle = picker.rectForComponent(0).center().toPoint();
        switch (gesture) {
        case 0:
            QTest::mousePress(&picker, Qt::LeftButton, {}, middle);
            QTest::mouseMove(&picker, middle - QPoint(0, 40));
            // Moving 81 pixels up is just over two rows of 40, so the wheel settles on row 7.
            QTest::mouseMove(&picker, middle - QPoint(0, 81));
            QTest::mouseRelease(&picker, Qt::LeftButton, {}, middle - QPoint(0, 81));
            break;
        case 1:
            // 40 pixels below the centre is the next row, 6.
            QTest::mouseClick(&picker, Qt::LeftButton, {}, middle + QPoint(0, 40));
            break;
        case 2: {
            // An angle delta of -120 is one notch down, moving to row 6.
            QWheelEvent wheel(middle, picker.mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&picker, &wheel);
            break;
        }
        case 3:
            QTest::keyClick(&picker, Qt::Key_Down);
            break;
        default:
            // Right moves focus to column 1, then down selects row 6 there.
            QTest::keyClick(&picker, Qt::Key_Right);
            QTest::keyClick(&picker, Qt::Key_Down);
        }
        // Exactly one selection is reported for each gesture.
        QCOMPARE(columns.selected, (QList<QPair<int, int>>{{row, column}}));
        QCOMPARE(picker.selectedRowInComponent(column), row);
    }

    // Both lines of the middle band show, the lower one (at a half-point position) included.
    void bothSeparatorLinesPaint() {
        CHPickerView picker(QRectF(0, 0, 300, 220));
        picker.setPickerViewSeparatorColor(UIColor::blackColor());
        const QImage shot = picker.grab().toImage();
        const QList<UIView*> lines = picker.separatorLines();
        QCOMPARE(lines.size(), 2);
        // The lower line sits at a fractional y, the half-point case this test covers.
        QVERIFY(lines.last()->frame().y() != std::floor(lines.last()->frame().y()));
        for (UIView* line : lines) {
            // Each line is sampled at x 150, the middle of the 300-wide picker, on the row holding
            // its centre.
            const int y = int(std::floor(line->frame().center().y()));
            QCOMPARE(shot.pixelColor(150, y), QColor(Qt::black));
        }
    }

    void separatorLinesFollowTheSettingsThroughLayout() {
        CHPickerView picker(QRectF(0, 0, 300, 220));
        QCOMPARE(picker.separatorLines().size(), 2);
        for (UIView* line : picker.separatorLines()) {
            // By default the lines have no colour of their own.
            QVERIFY(line->backgroundColor().isClear()); // no colour of their own by default
        }
        picker.setPickerViewSeparatorColor(UIColor::lightGrayColor());
        picker.setPickerViewSeparatorHidden(true);
        // Colour and hidden state are set before the resize; after layout to the new frame, both
        // must still hold.
        picker.setFrame(QRectF(0, 0, 320, 240));
        for (UIView* line : picker.separatorLines()) {
            QCOMPARE(line->backgroundColor(), UIColor::lightGrayColor());
            QVERIFY(line->isHidden());
        }
        // Passing nullopt takes the colour away again, back to clear.
        picker.setPickerViewSeparatorColor(std::nullopt);
        QVERIFY(picker.separatorLines().first()->backgroundColor().isClear());
    }
};

QTEST_MAIN(TestPickerView)
#include "tst_PickerView.moc"
