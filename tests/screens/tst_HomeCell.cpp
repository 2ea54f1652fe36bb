#include "kit/views/HomeCell.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <QtTest>
#include <memory>

using namespace platform;

namespace {
// Codes as the code list shows them: registered cell, one section, 40-point rows.
class Codes : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return 30; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        auto* cell = static_cast<HomeCell*>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifierID_TL"), indexPath));
        cell->tallyLbl()->setText(QStringLiteral("TL%1ABCDEFGH  [30天] [默认分组]").arg(indexPath.row));
        cell->endtimeLbl()->setText(QStringLiteral("2027-01-16 12:00"));
        cell->stateLbl()->setText(QStringLiteral("未用"));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 40; }
};
} // namespace

// The code cell: its three labels side by side, shrinking text, and its look in multiple selection.
class TestHomeCell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AnimationSpeed::setScale(0); }

    void labelsShareTheRow_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("editing");
        QTest::newRow("375") << 375.0 << false;
        QTest::newRow("320") << 320.0 << false;
        QTest::newRow("375 selecting") << 375.0 << true;
        QTest::newRow("320 selecting") << 320.0 << true;
    }
    void labelsShareTheRow() {
        QFETCH(double, width);
        QFETCH(bool, editing);
        HomeCell cell(UITableViewCell::Style::Default, QStringLiteral("CellIdentifierID_TL"));
        cell.setFrame(QRectF(0, 0, width, 40));
        cell.setEditing(editing, false);
        const double content = cell.contentView()->frame().width();
        QCOMPARE(content, width - (editing ? UITableViewCell::editingIndent : 0));
        const QRectF tally = cell.tallyLbl()->frame();
        const QRectF end = cell.endtimeLbl()->frame();
        const QRectF state = cell.stateLbl()->frame();
        QVERIFY(tally.left() >= 0 && tally.right() <= end.left());
        QVERIFY(end.right() <= state.left());
        QCOMPARE(state.right(), content - 10);
        QCOMPARE(tally.height(), 40.0);
        QVERIFY(tally.width() > 90);
    }

    void longTextsShrinkToFit() {
        HomeCell cell;
        cell.setFrame(QRectF(0, 0, 320, 40));
        cell.tallyLbl()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUV  [365天] [很长很长的分组名称]"));
        QVERIFY(cell.tallyLbl()->effectiveFont().pixelSize() < cell.tallyLbl()->font().pixelSize());
        cell.endtimeLbl()->setText(QStringLiteral("2027-01-16 12:00"));
        QCOMPARE(cell.endtimeLbl()->effectiveFont().pixelSize(), cell.endtimeLbl()->font().pixelSize());
    }

    void selectedRowKeepsItsBackgroundAndShowsARedMark() {
        Codes codes;
        UITableView table(QRectF(0, 0, 375, 667));
        table.registerClass<HomeCell>(QStringLiteral("CellIdentifierID_TL"));
        table.setAllowsMultipleSelectionDuringEditing(true);
        table.setDataSource(&codes);
        table.setDelegate(&codes);
        table.reloadData();
        auto* cell = qobject_cast<HomeCell*>(table.cellForRowAtIndexPath(IndexPath{0, 2}));
        QVERIFY(cell);
        QCOMPARE(cell->tintColor(), UIColor::redColor());
        QVERIFY(cell->multipleSelectionBackgroundView());
        QVERIFY(cell->multipleSelectionBackgroundView()->backgroundColor().isClear());
        table.setEditing(true, false);
        table.tapRowAtIndexPath(IndexPath{0, 2});
        QVERIFY(cell->isSelected());
        const QImage shot = cell->grab().toImage();
        QCOMPARE(shot.pixelColor(200, 3), QColor(Qt::white)); // no highlight behind the texts
        QCOMPARE(shot.pixelColor(31, 20), QColor(255, 0, 0)); // the filled mark
        // Out of multiple selection a tapped row does highlight.
        table.setEditing(false, false);
        table.selectRowAtIndexPath(IndexPath{0, 2}, false, UITableView::ScrollPosition::None);
        QCOMPARE(cell->grab().toImage().pixelColor(200, 3), QColor(217, 217, 217));
    }
};

QTEST_MAIN(TestHomeCell)
#include "tst_HomeCell.moc"
