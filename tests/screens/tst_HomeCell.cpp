#include "kit/views/HomeCell.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "tests/support/Screenshot.h"
#include "tests/support/VirtualClock.h"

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
// Fills a cell the way the code list does: the code, two spaces, then "[duration] [group]" small
// and dark grey.
void fill(HomeCell* cell, const QString& code, const QString& bracket, const QString& endtime) {
    const QString text = code + QStringLiteral("  ") + bracket;
    cell->tallyLbl()->setText(text);
    cell->tallyLbl()->addTextSpan({int(text.indexOf(bracket)), int(bracket.size()),
                                   UIFont::systemFontOfSize(10), UIColor::darkGrayColor()});
    // Only the group's name may give way.
    const int group = int(text.lastIndexOf(QLatin1Char('['))) + 1;
    cell->tallyLbl()->setCutFirstRange(group, int(text.size()) - group - 1);
    cell->endtimeLbl()->setText(endtime);
    cell->stateLbl()->setText(QStringLiteral("未用"));
}

struct Row {
    QString code;
    QString bracket;
    QString endtime;
};

// Codes as the service makes them (a unit letter and 16 characters), with groups and end times
// of every length the list meets.
const QList<Row>& realisticRows() {
    static const QList<Row> rows = {
        {QStringLiteral("MK7Q2XW9PLR4TZ8NB"), QStringLiteral("[1月] [默认分组]"),
         QStringLiteral("2027-01-16 12:00")},
        {QStringLiteral("DA3F5H7J9K2M4P6R8"), QStringLiteral("[30天] [VIP]"), QString()},
        {QStringLiteral("YT2W4E6R8T1Y3U5I7"), QStringLiteral("[1年] [很长很长的分组名称]"),
         QStringLiteral("2030-12-31 23:59")},
        {QStringLiteral("HQ8W6E4R2T9Y7U5I3"), QStringLiteral("[12时] [试用]"), QString()},
        {QStringLiteral("WZ5X3C1V9B7N5M3K1"), QStringLiteral("[1周] [老客户]"),
         QStringLiteral("2026-05-02 08:30")},
    };
    return rows;
}

class RealisticCodes : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return int(realisticRows().size()) * 3; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        auto* cell = static_cast<HomeCell*>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifierID_TL"), indexPath));
        const Row& row = realisticRows().at(indexPath.row % realisticRows().size());
        fill(cell, row.code, row.bracket, row.endtime);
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

    // The code takes the room that the row leaves: up to the end time's text, or up to the state
    // when there is no end time, where a service code and a long group fit at full size.
    void codeTakesTheRoomTheRowLeaves_data() {
        QTest::addColumn<QString>("bracket");
        QTest::addColumn<QString>("endtime");
        QTest::newRow("with end time")
            << QStringLiteral("[1月] [默认分组]") << QStringLiteral("2027-01-16 12:00");
        QTest::newRow("without end time") << QStringLiteral("[365天] [很长很长的分组]") << QString();
    }
    void codeTakesTheRoomTheRowLeaves() {
        QFETCH(QString, bracket);
        QFETCH(QString, endtime);
        HomeCell cell;
        cell.setFrame(QRectF(0, 0, 375, 40));
        fill(&cell, QStringLiteral("MK7Q2XW9PLR4TZ8NB"), bracket, endtime);
        const QRectF tally = cell.tallyLbl()->frame();
        const double limit =
            endtime.isEmpty() ? cell.stateLbl()->frame().left() : cell.endtimeLbl()->frame().left();
        QVERIFY(tally.right() <= limit);
        QVERIFY2(tally.right() >= limit - 8,
                 qPrintable(QStringLiteral("%1 of %2").arg(tally.right()).arg(limit)));
        // The end time's text is whole and lies within its label.
        if (!endtime.isEmpty()) {
            QCOMPARE(cell.endtimeLbl()->effectiveFont(), cell.endtimeLbl()->font());
            QVERIFY(QFontMetricsF(cell.endtimeLbl()->font()).horizontalAdvance(endtime) <=
                    cell.endtimeLbl()->frame().width());
        }
        // The whole text is drawn, the grey part at its own size; the code shrinks only where the
        // row has no room for it, and then not below the readable floor.
        const QList<UILabel::TextSpan> runs = cell.tallyLbl()->drawnRuns();
        QCOMPARE(runs.size(), 2);
        double drawn = 0;
        for (const UILabel::TextSpan& run : runs) {
            drawn +=
                QFontMetricsF(run.font).horizontalAdvance(cell.tallyLbl()->text().mid(run.start, run.length));
        }
        QVERIFY(drawn <= tally.width());
        QCOMPARE(runs[1].font.pixelSize(), 10);
        QCOMPARE(runs[0].font.pixelSize() == 15, endtime.isEmpty());
        QVERIFY(runs[0].font.pixelSize() >= UILabel::readableFontSize);
        QCOMPARE(cell.tallyLbl()->drawnLines().join(QString()), cell.tallyLbl()->text());
        // A reused cell that loses its end time gives the room to the code.
        fill(&cell, QStringLiteral("MK7Q2XW9PLR4TZ8NB"), bracket, QString());
        QVERIFY(cell.tallyLbl()->frame().right() >= cell.stateLbl()->frame().left() - 8);
    }

    // However long the group, what is drawn stays readable: a code as the service makes it no smaller than
    // the 10 px floor and the grey part at its own 10 px; the code and the duration stay whole and
    // only the group's name is cut with an ellipsis.
    void shrunkCodeStaysReadable_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("editing");
        QTest::newRow("375") << 375.0 << false;
        QTest::newRow("375 selecting") << 375.0 << true;
    }
    void shrunkCodeStaysReadable() {
        QFETCH(double, width);
        QFETCH(bool, editing);
        HomeCell cell;
        cell.setFrame(QRectF(0, 0, width, 40));
        cell.setEditing(editing, false);
        fill(&cell, QStringLiteral("MK7Q2XW9PLR4TZ8NB"),
             QStringLiteral("[365天] [很长很长很长很长的分组名称]"), QStringLiteral("2027-01-16 12:00"));
        const QList<UILabel::TextSpan> runs = cell.tallyLbl()->drawnRuns();
        QCOMPARE(runs.size(), 2);
        QVERIFY(runs[0].font.pixelSize() < 15); // it did shrink
        QVERIFY(runs[0].font.pixelSize() >= UILabel::readableFontSize);
        QCOMPARE(runs[1].font.pixelSize(), 10);
        const QString shown = cell.tallyLbl()->drawnLines().join(QString());
        QVERIFY2(shown.startsWith(QStringLiteral("MK7Q2XW9PLR4TZ8NB  [365天] [")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("…]")), qPrintable(shown));
    }

    // Realistic rows side by side, also while selecting: every grey part at its one size, no code
    // below the floor, and the code and its duration whole on every row.
    void realisticRowsStayReadable() {
        RealisticCodes codes;
        UITableView table(QRectF(0, 0, 375, 600));
        table.registerClass<HomeCell>(QStringLiteral("CellIdentifierID_TL"));
        table.setDataSource(&codes);
        table.setDelegate(&codes);
        table.reloadData();
        QVERIFY(tally::testsupport::saveScreenshot(table.grab().toImage(), QStringLiteral("home-cells")));
        QSet<int> codeSizes;
        QSet<int> bracketSizes;
        for (int row = 0; row < int(realisticRows().size()); ++row) {
            auto* cell = qobject_cast<HomeCell*>(table.cellForRowAtIndexPath(IndexPath{0, row}));
            QVERIFY(cell);
            const auto runs = cell->tallyLbl()->drawnRuns();
            QCOMPARE(runs.size(), 2);
            codeSizes << runs[0].font.pixelSize();
            bracketSizes << runs[1].font.pixelSize();
        }
        QCOMPARE(bracketSizes, QSet<int>{10});
        QVERIFY(*std::min_element(codeSizes.begin(), codeSizes.end()) >= UILabel::readableFontSize);
        table.setAllowsMultipleSelectionDuringEditing(true);
        table.setEditing(true, false);
        QVERIFY(tally::testsupport::saveScreenshot(table.grab().toImage(),
                                                   QStringLiteral("home-cells-selecting")));
        for (int row = 0; row < int(realisticRows().size()); ++row) {
            auto* cell = qobject_cast<HomeCell*>(table.cellForRowAtIndexPath(IndexPath{0, row}));
            QVERIFY(cell && cell->isEditing());
            const Row& data = realisticRows().at(row);
            const QString duration = data.bracket.left(data.bracket.indexOf(QLatin1Char(']')) + 1);
            const QString shown = cell->tallyLbl()->drawnLines().join(QString());
            QVERIFY2(shown.startsWith(data.code + QStringLiteral("  ") + duration), qPrintable(shown));
            QVERIFY2(shown.endsWith(QLatin1Char(']')), qPrintable(shown));
        }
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
