#include "codes/models/TallyListModel.h"
#include "tests/support/VirtualClock.h"

#include <QSet>
#include <QtTest>
#include <algorithm>

namespace {

using TallyList = TallyListModel::TallyList;

TallyList codes(int firstId, int count) {
    TallyList list;
    for (int id = firstId; id < firstId + count; ++id) {
        auto code = std::make_shared<TallyModel>();
        code->setID(id);
        list.append(code);
    }
    return list;
}

// What the user does while answers are out.
enum class Step { NextPage, Filter, Pull };
// How the service answers one load.
enum class Reply { Accept, Refuse };

constexpr int pageSize = 20;
constexpr int total = 60;
constexpr int pullFirstId = 101;
constexpr int filterFirstId = 1001;
constexpr int filterCount = 5;

// A list that shows page 1 of 60 codes (ids 1-20), as after the first load.
struct LoadedList {
    TallyListModel model;
    LoadedList() { model.pageLoaded(model.reload(), codes(1, pageSize), total); }

    // Starts the load of one step; nothing when the model starts none.
    std::optional<TallyListModel::Load> start(Step step) {
        switch (step) {
        case Step::NextPage:
            return model.loadNextPage();
        case Step::Filter:
            return model.applyFilter({QStringLiteral("/auth/tallyListByStateApi"), {}, QStringLiteral("无")});
        case Step::Pull:
            return model.reload();
        }
        return std::nullopt;
    }

    // The service's answer to one load.
    TallyListModel::Applied answer(const TallyListModel::Load& load, Reply reply) {
        if (reply == Reply::Refuse) {
            model.loadFailed(load);
            return TallyListModel::Applied::Dropped;
        }
        if (load.source == TallyListModel::Source::Filter) {
            return model.filterLoaded(load, codes(filterFirstId, filterCount));
        }
        const int firstId = load.page == 1 ? pullFirstId : (load.page - 1) * pageSize + 1;
        return model.pageLoaded(load, codes(firstId, pageSize), total);
    }

    QList<int> ids() const {
        QList<int> list;
        for (const auto& code : model.rows()) {
            list.append(code->ID());
        }
        return list;
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Reply>)
Q_DECLARE_METATYPE(TallyListModel::Source)
Q_DECLARE_METATYPE(TallyListModel::Failure)
Q_DECLARE_METATYPE(TallyListModel::Load)

// The code list's rows, paging and selection, without any view: loads that overlap are answered
// in every order, and the rows must always come from one source only.
class TestTallyListModel : public QObject {
    Q_OBJECT
private slots:
    void overlappingLoads_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QList<Reply>>("replies"); // one per step, for the loads that started
        QTest::addColumn<TallyListModel::Source>("source");
        QTest::addColumn<int>("firstId");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("morePages");
        using S = Step;
        using R = Reply;
        using Src = TallyListModel::Source;
        const QList<Reply> both{R::Accept, R::Accept};

        QTest::newRow("page then filter") << QList<Step>{S::NextPage, S::Filter} << both << Src::Filter
                                          << filterFirstId << filterCount << false;
        // While the filter is out the footer asks for nothing: its answer decides what comes next.
        QTest::newRow("filter then page") << QList<Step>{S::Filter, S::NextPage} << both << Src::Filter
                                          << filterFirstId << filterCount << false;
        QTest::newRow("filter then pull")
            << QList<Step>{S::Filter, S::Pull} << both << Src::Pages << pullFirstId << pageSize << true;
        QTest::newRow("pull then filter") << QList<Step>{S::Pull, S::Filter} << both << Src::Filter
                                          << filterFirstId << filterCount << false;
        QTest::newRow("pull then page")
            << QList<Step>{S::Pull, S::NextPage} << both << Src::Pages << pullFirstId << pageSize << true;
        QTest::newRow("page then pull")
            << QList<Step>{S::NextPage, S::Pull} << both << Src::Pages << pullFirstId << pageSize << true;
        // A failed filter leaves page 1 and its paging: the footer may ask for page 2 again.
        QTest::newRow("failed filter with a page out")
            << QList<Step>{S::NextPage, S::Filter} << QList<Reply>{R::Accept, R::Refuse} << Src::Pages << 1
            << pageSize << true;
        QTest::newRow("refused page while a filter is out")
            << QList<Step>{S::NextPage, S::Filter} << QList<Reply>{R::Refuse, R::Accept} << Src::Filter
            << filterFirstId << filterCount << false;
        QTest::newRow("refused pull after a filter")
            << QList<Step>{S::Filter, S::Pull} << QList<Reply>{R::Accept, R::Refuse} << Src::Pages << 1
            << pageSize << true;
        QTest::newRow("page, filter, pull")
            << QList<Step>{S::NextPage, S::Filter, S::Pull} << QList<Reply>{R::Accept, R::Accept, R::Accept}
            << Src::Pages << pullFirstId << pageSize << true;
    }
    void overlappingLoads() {
        QFETCH(QList<Step>, steps);
        QFETCH(QList<Reply>, replies);
        QFETCH(TallyListModel::Source, source);
        QFETCH(int, firstId);
        QFETCH(int, rowCount);
        QFETCH(bool, morePages);

        // Which loads start does not depend on the answers: find them once.
        QList<int> order;
        {
            LoadedList probe;
            for (int i = 0; i < steps.size(); ++i) {
                if (probe.start(steps.at(i))) {
                    order.append(i);
                }
            }
        }
        do {
            LoadedList list;
            QList<std::optional<TallyListModel::Load>> loads;
            for (const Step step : steps) {
                loads.append(list.start(step));
            }
            int applied = 0;
            for (const int i : order) {
                if (list.answer(*loads.at(i), replies.at(i)) != TallyListModel::Applied::Dropped) {
                    ++applied;
                }
            }
            const QByteArray where = QByteArray("answers in step order ") +
                                     QByteArray::number(order.value(0)) + QByteArray::number(order.value(1)) +
                                     QByteArray::number(order.value(2));
            QVERIFY2(applied <= 1, where);
            QVERIFY2(!list.model.isLoading(), where);
            QCOMPARE(list.model.source(), source);
            QCOMPARE(list.model.rows().size(), rowCount);
            QCOMPARE(list.ids().first(), firstId);
            QCOMPARE(list.model.hasMorePages(), morePages);
            QCOMPARE(list.model.total(), total);
            const QList<int> ids = list.ids();
            QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), ids.size());
            // The rows are of one source: every id in one contiguous run.
            QCOMPARE(ids.last() - ids.first() + 1, ids.size());
        } while (std::next_permutation(order.begin(), order.end()));
    }

    void pagesFollowOneAnother() {
        LoadedList list;
        const auto page2 = list.model.loadNextPage();
        QVERIFY(page2);
        QCOMPARE(page2->page, 2);
        // The footer fires again while page 2 is out: no second request for it.
        QVERIFY(!list.model.loadNextPage());
        QCOMPARE(list.answer(*page2, Reply::Accept), TallyListModel::Applied::Appended);
        QCOMPARE(list.model.rows().size(), 40);
        QCOMPARE(list.model.nextPage(), 3);
        const auto page3 = list.model.loadNextPage();
        QVERIFY(page3);
        QCOMPARE(list.answer(*page3, Reply::Accept), TallyListModel::Applied::Appended);
        QCOMPARE(list.model.rows().size(), 60);
        QVERIFY(!list.model.hasMorePages());
        QVERIFY(!list.model.loadNextPage());
        // The same answer handed in twice is appended once.
        QCOMPARE(list.answer(*page3, Reply::Accept), TallyListModel::Applied::Dropped);
        QCOMPARE(list.model.rows().size(), 60);
    }

    void filterStopsPaging() {
        LoadedList list;
        const auto filter = list.start(Step::Filter);
        list.answer(*filter, Reply::Accept);
        QVERIFY(!list.model.loadNextPage());
        QCOMPARE(list.model.filter().emptyText, QStringLiteral("无"));
        // A pull shows every code again, paged from 1.
        list.answer(list.model.reload(), Reply::Accept);
        QCOMPARE(list.model.source(), TallyListModel::Source::Pages);
        QVERIFY(list.model.loadNextPage());
    }

    void emptyMeansNoCodesOnlyOnceLoaded() {
        TallyListModel model;
        const auto first = model.reload();
        model.loadFailed(first);
        QVERIFY(!model.hasLoaded());
        model.pageLoaded(model.reload(), {}, 0);
        QVERIFY(model.hasLoaded());
        QVERIFY(model.rows().isEmpty());
    }

    void selectionKeepsTapOrderAndIsLockedDuringARun() {
        LoadedList list;
        TallyListModel& model = list.model;
        QSignalSpy ended(&model, &TallyListModel::runEnded);
        model.setSelecting(true);
        const TallyList rows = model.rows();
        QVERIFY(model.select(rows.at(5)));
        QVERIFY(model.select(rows.at(2)));
        QVERIFY(model.select(rows.at(9)));
        QVERIFY(model.select(rows.at(2))); // a second tap on a selected code adds nothing
        QCOMPARE(model.selection(), (TallyList{rows.at(5), rows.at(2), rows.at(9)}));

        QVERIFY(model.beginRun());
        QVERIFY(!model.beginRun()); // an editor's run cannot start beside the list's
        QVERIFY(!model.select(rows.at(0)));
        QVERIFY(!model.deselect(rows.at(5)));
        model.selectAll();
        QCOMPARE(model.selection().size(), 3);

        // Refused at the second code (runs go from the last selected): the codes not done stay.
        model.endRun(false, {rows.at(9)});
        QCOMPARE(model.selection(), (TallyList{rows.at(5), rows.at(2)}));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QVERIFY(!model.isRunning());
        QVERIFY(model.deselect(rows.at(5)));
        QCOMPARE(model.selection(), TallyList{rows.at(2)});

        model.setSelecting(false);
        QVERIFY(model.selection().isEmpty());
    }

    // After a run that changed only some codes, page 1 comes again without leaving selection
    // mode: the selection keeps the codes not done, each now the new row of the same code; a
    // code no longer listed stays selected as it was. Any other load leaves nothing selected.
    void reloadAfterAPartialRunKeepsTheCodesNotDone() {
        LoadedList list;
        TallyListModel& model = list.model;
        QSignalSpy ended(&model, &TallyListModel::runEnded);
        model.setSelecting(true);
        const TallyList before = model.rows();
        for (int row : {0, 3, 7}) {
            QVERIFY(model.select(before.at(row)));
        }
        QVERIFY(model.beginRun());
        model.endRun(false, {before.at(7)});
        QCOMPARE(ended.at(0).at(1).toInt(), 1);
        const auto load = model.reloadKeepingSelection();
        QVERIFY(load.keepsSelection);
        // Code 1 was deleted by another client: the page starts at code 2.
        model.pageLoaded(load, codes(2, pageSize), total - 1);
        QVERIFY(model.isSelecting());
        QCOMPARE(model.selection().size(), 2);
        QCOMPARE(model.selection().at(0), before.at(0));       // no longer listed: kept as it was
        QCOMPARE(model.selection().at(1), model.rows().at(2)); // code 4, now the third row
        QCOMPARE(model.selection().at(1)->ID(), 4);
        QVERIFY(!model.reload().keepsSelection);
    }

    // What an answer did comes out of the model, so the screen only draws: replaced rows, rows
    // appended from the first new one, a load not accepted; a dropped answer says nothing.
    void changesComeOutAsSignals() {
        TallyListModel model;
        QSignalSpy replaced(&model, &TallyListModel::rowsReplaced);
        QSignalSpy appended(&model, &TallyListModel::rowsAppended);
        QSignalSpy notAccepted(&model, &TallyListModel::loadNotAccepted);
        model.pageLoaded(model.reload(), codes(1, pageSize), total);
        QCOMPARE(replaced.size(), 1);
        const auto page2 = model.loadNextPage();
        model.pageLoaded(*page2, codes(21, pageSize), total);
        QCOMPARE(appended.size(), 1);
        QCOMPARE(appended.first().first().toInt(), pageSize);
        const auto superseded = model.loadNextPage();
        const auto filter = model.applyFilter({QStringLiteral("/auth/tallyListByOpenApi"), {}, QString()});
        model.pageLoaded(*superseded, codes(41, pageSize), total);
        model.loadFailed(*superseded);
        QCOMPARE(appended.size(), 1);
        QCOMPARE(notAccepted.size(), 0);
        model.loadFailed(filter);
        QCOMPARE(notAccepted.size(), 1);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(model.rows().size(), 40);
    }

    // A page that got no answer is asked again from page 1 after a pause, once, and only while no
    // other load has started; a refusal or a failed filter is not retried.
    void unansweredPageIsRetriedOnce_data() {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<TallyListModel::Failure>("failure");
        QTest::addColumn<bool>("newerLoad");
        QTest::addColumn<int>("retries");
        const auto noAnswer = TallyListModel::Failure::NoAnswer;
        QTest::newRow("page, no answer") << false << noAnswer << false << 1;
        QTest::newRow("page, refused") << false << TallyListModel::Failure::Refused << false << 0;
        QTest::newRow("filter, no answer") << true << noAnswer << false << 0;
        QTest::newRow("page, no answer, then a pull") << false << noAnswer << true << 0;
    }
    void unansweredPageIsRetriedOnce() {
        QFETCH(bool, filter);
        QFETCH(TallyListModel::Failure, failure);
        QFETCH(bool, newerLoad);
        QFETCH(int, retries);
        platform::VirtualClock clock;
        LoadedList list;
        const auto load = filter ? list.start(Step::Filter) : list.start(Step::NextPage);
        QVERIFY(load);
        QVERIFY(list.model.loadFailed(*load, failure));
        QSignalSpy started(&list.model, &TallyListModel::loadStarted);
        if (newerLoad) {
            list.model.reload();
        }
        clock.advance(TallyListModel::retrySeconds - 0.01);
        QCOMPARE(started.size(), newerLoad ? 1 : 0);
        clock.advance(0.01);
        QCOMPARE(started.size() - (newerLoad ? 1 : 0), retries);
        if (retries) {
            QCOMPARE(started.last().first().value<TallyListModel::Load>().page, 1);
            // The retry fails as well: again one retry, not two.
            list.model.loadFailed(started.last().first().value<TallyListModel::Load>(), failure);
            clock.advance(TallyListModel::retrySeconds);
            QCOMPARE(started.size(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(TestTallyListModel)
#include "tst_TallyListModel.moc"
