/*
 * Checks the switch control on its own and inside table rows, and section headers built from
 * titles given by the data source. Settings serves as both data source and delegate: it gives two
 * rows per section, puts a new switch as the accessory of every section-0 row, counts switch
 * actions and records row selections. tapAt sends a press and release pair routed the way Qt
 * routes them, so a tap on a switch reaches the switch and a tap on the row text reaches the row.
 * Each table test attaches Settings, reloads, then reads cells and headers back from the table.
 */
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"
#include "tests/support/Touch.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>

using namespace platform;
using tally::testsupport::touch;

namespace {

void tapAt(QWidget* frame, const QPointF& pos) {
    // childAt takes coordinates local to the frame; widgets marked transparent for mouse events
    // pass the tap to their parents, and when nothing lies under the point the frame itself gets
    // it.
    QWidget* target = frame->childAt(pos.toPoint());
    while (target && target->testAttribute(Qt::WA_TransparentForMouseEvents)) {
        target = target->parentWidget();
    }
    // As Qt does: the event goes to the widget under the finger, or up to whoever accepts it.
    target = target ? target : frame;
    touch(target, QEvent::MouseButtonPress, pos, frame);
    touch(target, QEvent::MouseButtonRelease, pos, frame);
}

// Two sections of settings rows: switches at the right of section 0, titles from the data source.
class Settings : public UITableViewDataSource, public UITableViewDelegate {
public:
    // One header title per section: the number of titles sets the number of sections, and an empty
    // title asks for a section without a header.
    QStringList titles{QStringLiteral("基本信息"), QStringLiteral("联系方式")};
    // The delegate's header view for each section; the default gives none, so headers come from
    // the titles.
    std::function<UIView*(int)> headerView = [](int) { return nullptr; };
    bool switchOn = true;
    int switchFlips = 0;
    QList<IndexPath> selects;

    int numberOfSectionsInTableView(UITableView*) override { return int(titles.size()); }
    int numberOfRowsInSection(UITableView*, int) override { return 2; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        auto* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellID"));
        if (!cell) {
            cell = new UITableViewCell(UITableViewCell::Style::Value1, QStringLiteral("CellID"));
        }
        // A dequeued cell may still carry a switch from a section-0 row, so the accessory is
        // cleared before the section decides whether to add one.
        cell->setAccessoryView(nullptr);
        cell->textLabel()->setText(QStringLiteral("row %1").arg(indexPath.row));
        if (indexPath.section == 0) {
            // A new switch is made on every call; giving a reused cell its next accessory releases
            // the old one, as the release test checks.
            auto* control = new UISwitch(QRectF());
            control->setOn(switchOn);
            // The action counts flips made by the user only; the setOn call above raises no
            // action.
            control->addTarget(control, [this] { ++switchFlips; });
            cell->setAccessoryView(control);
        }
        return cell;
    }
    QString titleForHeaderInSection(UITableView*, int section) override { return titles.value(section); }
    double heightForHeaderInSection(UITableView*, int) override { return 40; }
    UIView* viewForHeaderInSection(UITableView*, int section) override { return headerView(section); }
    void didSelectRowAtIndexPath(UITableView*, const IndexPath& indexPath) override { selects << indexPath; }
};

} // namespace

// Controls inside tables: switches as a row's accessory view, and section titles from the data
// source in the platform's header look.
class TestTableControls : public QObject {
    Q_OBJECT

private slots:
    void switchHasThePlatformSizeAndFlipsOnlyByHand() {
        UISwitch control(QRectF(10, 20, 0, 0));
        // The given size is ignored: the frame keeps its origin and takes the platform width and
        // height.
        QCOMPARE(control.frame(), QRectF(10, 20, UISwitch::width, UISwitch::height));
        QSignalSpy changed(&control, &UISwitch::valueChanged);
        int actions = 0;
        control.addTarget(&control, [&] { ++actions; });
        control.setOn(true);
        QVERIFY(control.isOn());
        QCOMPARE(actions, 0); // set by the program: no action
        // The point lies inside the switch in its own coordinates; the tap turns it off and fires
        // the action and valueChanged once each.
        tapAt(&control, QPointF(25, 15));
        QVERIFY(!control.isOn());
        QCOMPARE(actions, 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), false);
        // A disabled switch ignores taps, so both the state and the action count stay as they
        // were.
        control.setEnabled(false);
        tapAt(&control, QPointF(25, 15));
        QVERIFY(!control.isOn());
        QCOMPARE(actions, 1);
    }

    void switchSitsAtTheRightOfItsRow() {
        UITableView table(QRectF(0, 0, 375, 600));
        Settings settings;
        table.setDataSource(&settings);
        table.setDelegate(&settings);
        table.reloadData();
        UITableViewCell* cell = table.cellForRowAtIndexPath(IndexPath{0, 1});
        QVERIFY(cell);
        auto* control = qobject_cast<UISwitch*>(cell->accessoryView());
        QVERIFY(control);
        // The expected frame sits 15 points in from the right edge of the 375-wide row and is
        // centred in the 44-point row height.
        QCOMPARE(control->frame(), QRectF(375 - 15 - UISwitch::width, (44 - UISwitch::height) / 2,
                                          UISwitch::width, UISwitch::height));
        // The content view must end before the switch, so the row's text never runs under it.
        QVERIFY(cell->contentView()->frame().right() <= control->frame().left());
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath{1, 0})->accessoryView()); // cleared on reuse
    }

    void tapOnTheSwitchFlipsItAndLeavesTheRowAlone() {
        UITableView table(QRectF(0, 0, 375, 600));
        Settings settings;
        table.setDataSource(&settings);
        table.setDelegate(&settings);
        table.reloadData();
        table.show();
        auto* control =
            qobject_cast<UISwitch*>(table.cellForRowAtIndexPath(IndexPath{0, 0})->accessoryView());
        // The point inside the switch is mapped into table coordinates, so the tap goes through
        // the table's routing instead of straight to the switch.
        tapAt(&table, control->mapTo(&table, QPointF(25, 15).toPoint()));
        QVERIFY(!control->isOn());
        QCOMPARE(settings.switchFlips, 1);
        QVERIFY(settings.selects.isEmpty());
        // At x = 60 the tap lies over the row's text, far left of the switch; y is the middle of
        // row 0.
        tapAt(&table, QPointF(60, table.rectForRowAtIndexPath(IndexPath{0, 0}).center().y()));
        QCOMPARE(settings.selects, QList<IndexPath>{(IndexPath{0, 0})});
        QVERIFY(!control->isOn()); // a tap on the row's text does not flip it
    }

    void replacedAccessoryViewIsReleased() {
        UITableViewCell cell;
        QPointer<UISwitch> first = new UISwitch;
        cell.setAccessoryView(first);
        cell.setAccessoryView(new UISwitch);
        // The replaced switch is freed by deferred deletion, so posted deletes are run before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        cell.setAccessoryView(nullptr);
        // With no accessory, the content view again spans the full width of the cell.
        QCOMPARE(cell.contentView()->frame().width(), cell.frame().width());
    }

    void titlesBecomeHeaders_data() {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("plain") << false;
        QTest::newRow("grouped") << true;
    }
    void titlesBecomeHeaders() {
        QFETCH(bool, grouped);
        UITableView table(QRectF(0, 0, 375, 600),
                          grouped ? UITableView::Style::Grouped : UITableView::Style::Plain);
        Settings settings;
        // Section 1 has an empty title, which must produce no header at all.
        settings.titles = QStringList{QStringLiteral("基本信息"), QString(), QStringLiteral("联系方式")};
        table.setDataSource(&settings);
        table.setDelegate(&settings);
        table.reloadData();
        for (int section : {0, 2}) {
            auto* header = qobject_cast<UITableViewHeaderFooterView*>(table.headerViewForSection(section));
            QVERIFY(header);
            QCOMPARE(header->textLabel()->text(), settings.titles[section]);
            // The height comes from heightForHeaderInSection, which gives 40 for every section.
            QCOMPARE(header->frame().height(), 40.0);
            QCOMPARE(header->look(), grouped ? UITableViewHeaderFooterView::Look::Grouped
                                             : UITableViewHeaderFooterView::Look::Plain);
            // Plain tables draw a grey band; grouped ones leave their own background.
            QCOMPARE(header->backgroundColor().isClear(), grouped);
        }
        QVERIFY(!table.headerViewForSection(1)); // no title, no header
    }

    void delegateViewWinsOverTheTitle() {
        UITableView table(QRectF(0, 0, 375, 600));
        Settings settings;
        // Section 0 gets a plain view from the delegate; section 1 gets null and falls back to its
        // title.
        settings.headerView = [](int section) { return section == 0 ? new UIView(QRectF()) : nullptr; };
        table.setDataSource(&settings);
        table.setDelegate(&settings);
        table.reloadData();
        // The delegate's view is used as given instead of being wrapped in a header-footer view.
        QVERIFY(!qobject_cast<UITableViewHeaderFooterView*>(table.headerViewForSection(0)));
        QVERIFY(table.headerViewForSection(0));
        QVERIFY(qobject_cast<UITableViewHeaderFooterView*>(table.headerViewForSection(1)));
    }
};

QTEST_MAIN(TestTableControls)
#include "tst_TableControls.moc"
