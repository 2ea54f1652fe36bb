#include "platform/uikit/RefreshAutoFooter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UITableView.h"
#include "tests/support/Touch.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::drag;
using tally::testsupport::wheel;

namespace {

class Rows : public UITableViewDataSource {
public:
    int count = 20;
    int numberOfRowsInSection(UITableView*, int) override { return count; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath&) override {
        auto* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        return cell ? cell : new UITableViewCell(UITableViewCell::Style::Default, QStringLiteral("row"));
    }
};

// A 375 x 600 table of 40-point rows with a header and a footer that count their actions.
struct Fixture {
    VirtualClock clock;
    Rows rows;
    UITableView table{QRectF(0, 0, 375, 600)};
    int headerRuns = 0;
    int footerRuns = 0;
    RefreshHeader* header = nullptr;
    RefreshAutoFooter* footer = nullptr;

    explicit Fixture(int count) {
        AnimationSpeed::setScale(0);
        rows.count = count;
        table.setRowHeight(40);
        table.setDataSource(&rows);
        table.reloadData();
        table.show();
        header = RefreshHeader::attach(&table, &table, [this] { ++headerRuns; });
        footer = RefreshAutoFooter::attach(&table, &table, [this] { ++footerRuns; });
        clock.runDue();
    }
    void scrollToEnd() {
        table.setContentOffset(QPointF(0, table.maximumContentOffsetY()));
        clock.runDue();
    }
};

} // namespace

// The pull-down header and the loading footer of the code list.
class TestRefreshViews : public QObject {
    Q_OBJECT
private slots:
    void pullingPastTheHeaderRefreshesOnceAndKeepsItInView() {
        Fixture f(20);
        drag(&f.table, QPointF(100, 100), QPointF(100, 140)); // a short pull does nothing
        f.clock.advance(1);
        QCOMPARE(f.headerRuns, 0);
        drag(&f.table, QPointF(100, 100), QPointF(100, 400));
        f.clock.advance(1);
        QCOMPARE(f.headerRuns, 1);
        QVERIFY(f.header->isRefreshing());
        QCOMPARE(f.header->stateText(), QStringLiteral("正在刷新数据中..."));
        QCOMPARE(f.table.contentInset().top(), RefreshComponent::stripHeight);
        drag(&f.table, QPointF(100, 100), QPointF(100, 400)); // pulling again while it works
        QCOMPARE(f.headerRuns, 1);
        f.header->endRefreshing();
        f.clock.advance(1);
        QCOMPARE(f.table.contentInset().top(), 0.0);
        QCOMPARE(f.table.contentOffset().y(), 0.0);
        QCOMPARE(f.header->stateText(), QStringLiteral("下拉可以刷新"));
    }

    void wheelUpAtTheTopPullsTheHeader() {
        Fixture f(20);
        wheel(&f.table, 1);
        QCOMPARE(f.headerRuns, 0);
        wheel(&f.table, 1);
        QCOMPARE(f.headerRuns, 1);
    }

    // A wheel reloads only on a deliberate pull: a gesture that starts at the top and turns past
    // the header's height, once per gesture, however quickly each load ends.
    void wheelPullsOnlyDeliberately_data() {
        QTest::addColumn<bool>("fromTheEnd");
        QTest::addColumn<QList<int>>("gestures"); // notches per gesture, each turn 20 ms apart
        QTest::addColumn<int>("runs");
        QTest::newRow("one notch at the top") << false << QList<int>{1} << 0;
        QTest::newRow("two notches at the top") << false << QList<int>{2} << 1;
        QTest::newRow("a long turn at the top") << false << QList<int>{12} << 1;
        QTest::newRow("two gestures") << false << QList<int>{3, 3} << 2;
        QTest::newRow("scrolling up from the end into the top") << true << QList<int>{30} << 0;
        QTest::newRow("from the end, then a pull") << true << QList<int>{30, 2} << 1;
    }
    void wheelPullsOnlyDeliberately() {
        QFETCH(bool, fromTheEnd);
        QFETCH(QList<int>, gestures);
        QFETCH(int, runs);
        Fixture f(20);
        if (fromTheEnd) {
            f.scrollToEnd();
            f.footer->endRefreshing();
        }
        unsigned long time = 1000;
        for (int notches : gestures) {
            for (int i = 0; i < notches; ++i) {
                wheel(&f.table, 1, time);
                time += 20;
                f.header->endRefreshing(); // a quick answer ends the load at once
                f.clock.runDue();
            }
            time += 1000;
        }
        QCOMPARE(f.headerRuns, runs);
    }

    void footerLoadsWhenTheEndComesIntoView() {
        Fixture f(20);
        QCOMPARE(f.footerRuns, 0); // 20 rows of 40 fill more than the table
        f.scrollToEnd();
        QCOMPARE(f.footerRuns, 1);
        f.scrollToEnd();
        QCOMPARE(f.footerRuns, 1); // still loading
        f.footer->endRefreshing();
        f.rows.count = 40;
        f.table.reloadData();
        f.clock.runDue();
        QCOMPARE(f.footerRuns, 1); // the new rows pushed the end out of view
        f.scrollToEnd();
        QCOMPARE(f.footerRuns, 2);
    }

    void noMoreDataStopsTheFooterUntilReset() {
        Fixture f(20);
        f.footer->endRefreshingWithNoMoreData();
        QCOMPARE(f.footer->stateText(), QStringLiteral("已经全部加载完毕"));
        f.scrollToEnd();
        QCOMPARE(f.footerRuns, 0);
        f.footer->resetNoMoreData();
        f.table.setContentOffset(QPointF(0, 0));
        f.scrollToEnd();
        QCOMPARE(f.footerRuns, 1);
    }

    // The footer says "点击或上拉加载更多": a tap on it loads, also when it is in view after a load
    // that ended without new rows (a failure), where scrolling alone asks nothing again.
    void tappingTheFooterLoads_data() {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("noMoreData");
        QTest::addColumn<int>("runs");
        QTest::newRow("idle") << false << false << 2;
        QTest::newRow("another load decides") << true << false << 1;
        QTest::newRow("all loaded") << false << true << 1;
    }
    void tappingTheFooterLoads() {
        QFETCH(bool, waiting);
        QFETCH(bool, noMoreData);
        QFETCH(int, runs);
        Fixture f(20);
        f.scrollToEnd();
        QCOMPARE(f.footerRuns, 1);
        f.footer->endRefreshing();
        f.clock.runDue();
        f.footer->setWaiting(waiting);
        if (noMoreData) {
            f.footer->endRefreshingWithNoMoreData();
        }
        QCOMPARE(f.footerRuns, 1); // still in view, but nothing asks again by itself
        QVERIFY(f.footer->isVisible());
        const QPoint centre = f.footer->geometry().center();
        QTest::mouseClick(&f.table, Qt::LeftButton, {}, centre);
        QCOMPARE(f.footerRuns, runs);
        // A tap on a row is the row's, never the footer's.
        f.footer->endRefreshing();
        QTest::mouseClick(&f.table, Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(f.footerRuns, runs);
    }

    void footerOfAShortListLoadsByItself() {
        Fixture f(3);
        f.clock.runDue();
        QCOMPARE(f.footerRuns, 1);
    }
};

QTEST_MAIN(TestRefreshViews)
#include "tst_RefreshViews.moc"
