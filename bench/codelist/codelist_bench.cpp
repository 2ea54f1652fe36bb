// The code list holds every page loaded so far. Appending one more page must cost the same on a list
// of 1,000 codes as on one of 100,000: the answer of 20 codes as tally-service sends it, read the way
// the list reads it, appended to the list, the new rows inserted into the shown table (scrolled to
// its end, as it is when its footer asks for the next page) and the table painted with real code
// cells. Measured side by side with the peer, reloading the whole table for each page, in
// interleaved rounds; prints the medians, the ratios and the goal.
//
// Select all, as the selection bar's button does it on the list in selection mode (the table's
// marks, the list's selection, then the table painted), must cost what is shown, not what is
// listed: a few milliseconds at 1,000,000 codes, and no more than at 1,000. Beside it, the former
// way (one table selection per row) on the same list, in the same interleaved rounds.

#include "bench/Interleaved.h"
#include "bench/support/ServiceAnswers.h"
#include "codes/TallyListSelection.h"
#include "codes/models/TallyListModel.h"
#include "kit/models/TallyModel.h"
#include "kit/services/RequestAnswer.h"
#include "kit/views/HomeCell.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr int kPage = 20;
constexpr int kPages = 64;
constexpr int kLargest = 100'000;
constexpr int kRounds = 9;
// In proportion to the page: the 100-times longer list costs at most this much more per page.
constexpr double kGoal = 1.2;
constexpr int kMillion = 1'000'000;
constexpr int kSelectRounds = 7;
constexpr int kSelects = 5;
// Select all at 1,000,000 codes, in milliseconds.
constexpr double kSelectGoalMs = 5;

// The pages the appends read, each once per round.
const QList<QByteArray>& pages() {
    static const QList<QByteArray> all = [] {
        ServiceAnswers::Shape shape;
        shape.codes = kPage * kPages;
        shape.pageSize = kPage;
        shape.seed = 2;
        QList<QByteArray> answers;
        for (const QByteArray& answer : ServiceAnswers::pageAnswers(shape, kPages)) {
            answers.append(ServiceAnswers::withReadingRoom(answer));
        }
        return answers;
    }();
    return all;
}

// The codes already in the list before the appends.
const QList<std::shared_ptr<TallyModel>>& loaded() {
    static const QList<std::shared_ptr<TallyModel>> all = [] {
        const QByteArray answer = ServiceAnswers::pageAnswer(ServiceAnswers::Shape{kLargest});
        return RequestAnswer(answer).dictionaryWithRecords<TallyModel>("list").records.value_or(
            QList<std::shared_ptr<TallyModel>>());
    }();
    return all;
}

// A million codes: the 100,000 decoded ones, each copied ten times into records of their own.
const QList<std::shared_ptr<TallyModel>>& million() {
    static const QList<std::shared_ptr<TallyModel>> all = [] {
        QList<std::shared_ptr<TallyModel>> codes;
        codes.reserve(kMillion);
        while (codes.size() < kMillion) {
            for (const auto& code : loaded()) {
                codes.append(std::make_shared<TallyModel>(*code));
            }
        }
        codes.resize(kMillion);
        return codes;
    }();
    return all;
}

// The list screen's table side: the records in display order, one code cell each, filled with the
// texts the list shows.
class List : public UITableViewDataSource, public UITableViewDelegate {
public:
    QList<std::shared_ptr<TallyModel>> items;
    int numberOfRowsInSection(UITableView*, int) override { return int(items.size()); }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& indexPath) override {
        auto* cell = static_cast<HomeCell*>(
            table->dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifierID_TL"), indexPath));
        const TallyModel& code = *items.at(indexPath.row);
        const QString group = code.group() ? code.group()->name().value_or(QString()) : QString();
        cell->tallyLbl()->setText(
            code.tally().value_or(QString()) +
            QStringLiteral("  [%1] [%2]").arg(code.unitdis().value_or(QString()), group));
        cell->endtimeLbl()->setText(code.endtime().value_or(QString()).left(16));
        cell->stateLbl()->setText(code.open() == 0    ? QStringLiteral("关闭")
                                  : code.state() == 0 ? QStringLiteral("未用")
                                                      : QStringLiteral("已用"));
        return cell;
    }
};

void scrollToEnd(UITableView& table) {
    table.setContentOffset(QPointF(0, std::max(0.0, table.contentSize().height() - table.frame().height())));
}

void appendPages(benchmark::State& state, int base, bool incremental) {
    List list;
    UITableView table(QRectF(0, 0, 375, 600));
    table.registerClass<HomeCell>(QStringLiteral("CellIdentifierID_TL"));
    // As the list screen tells its table.
    table.setUniformRowHeight(40);
    table.setDataSource(&list);
    table.setDelegate(&list);
    table.show();
    QImage frame(375, 600, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter painter(&frame);
        table.render(&painter);
    };
    list.items = loaded().mid(0, base);
    table.reloadData();
    scrollToEnd(table);
    paint();
    int page = 0;
    for (auto _ : state) {
        const int before = int(list.items.size());
        auto read = RequestAnswer(pages().at(page++ % kPages)).dictionaryWithRecords<TallyModel>("list");
        if (read.records) {
            list.items.append(*read.records);
        }
        if (incremental) {
            QList<IndexPath> added;
            for (int row = before; row < list.items.size(); ++row) {
                added.append(IndexPath::indexPathForRow(row, 0));
            }
            table.insertRowsAtIndexPaths(added);
        } else {
            table.reloadData();
        }
        scrollToEnd(table);
        paint();
    }
}

// Select all on a list of `count` codes in selection mode, through the list's selection (or, for
// the former way, one table selection per row and then the model's), then the table painted.
// Between the selects, the bar's unselect clears the marks and the selection, untimed.
void selectAll(benchmark::State& state, int count, bool eachRow) {
    List list;
    list.items = million().mid(0, count);
    UIViewController host;
    UITableView table(QRectF(0, 0, 375, 600));
    table.registerClass<HomeCell>(QStringLiteral("CellIdentifierID_TL"));
    table.setUniformRowHeight(40);
    table.setAllowsMultipleSelectionDuringEditing(true);
    table.setDataSource(&list);
    table.setDelegate(&list);
    table.show();
    TallyListModel model;
    model.pageLoaded(model.reload(), list.items, count);
    auto* selection = new TallyListSelection(&host, &model, &table);
    model.setSelecting(true);
    QImage frame(375, 600, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter painter(&frame);
        table.render(&painter);
    };
    for (auto _ : state) {
        state.PauseTiming();
        selection->multipleSelectionAllUnselect();
        paint();
        state.ResumeTiming();
        if (eachRow) {
            for (int row = 0; row < count; ++row) {
                table.selectRowAtIndexPath(IndexPath::indexPathForRow(row, 0), false,
                                           UITableView::ScrollPosition::None);
            }
            model.selectAll();
        } else {
            selection->multipleSelectionSelecteAll();
        }
        paint();
        if (model.selection().size() != count ||
            !table.isRowSelected(IndexPath::indexPathForRow(count - 1, 0))) {
            state.SkipWithError("not every code was selected");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (loaded().size() != kLargest || pages().size() != kPages) {
        std::printf("the answers did not decode\n");
        return 1;
    }
    const auto contender = [](int base, bool incremental) {
        return [base, incremental](benchmark::State& state) { appendPages(state, base, incremental); };
    };
    bench::registerInterleaved({{"AppendPage_1000", contender(1'000, true)},
                                {"AppendPage_100000", contender(kLargest, true)},
                                {"ReloadWholeTable_1000", contender(1'000, false)},
                                {"ReloadWholeTable_100000", contender(kLargest, false)}},
                               kRounds, [](benchmark::internal::Benchmark* b) {
                                   b->Unit(benchmark::kMicrosecond)->Iterations(kPages)->UseRealTime();
                               });
    if (million().size() != kMillion) {
        std::printf("the million codes were not made\n");
        return 1;
    }
    const auto selecting = [](int count, bool eachRow) {
        return [count, eachRow](benchmark::State& state) { selectAll(state, count, eachRow); };
    };
    bench::registerInterleaved({{"SelectAll_1000", selecting(1'000, false)},
                                {"SelectAll_1000000", selecting(kMillion, false)},
                                {"SelectEachRow_1000000", selecting(kMillion, true)}},
                               kSelectRounds, [](benchmark::internal::Benchmark* b) {
                                   b->Unit(benchmark::kMillisecond)->Iterations(kSelects)->UseRealTime();
                               });
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name :
         {"AppendPage_1000", "AppendPage_100000", "ReloadWholeTable_1000", "ReloadWholeTable_100000",
          "SelectAll_1000", "SelectAll_1000000", "SelectEachRow_1000000"}) {
        if (!reporter.complete(name, std::string(name).rfind("Select", 0) == 0 ? kSelectRounds : kRounds)) {
            std::printf("not every round ran; no ratios\n");
            return 1;
        }
    }
    const double proportion = reporter.medianRatio("AppendPage_100000", "AppendPage_1000");
    std::printf("append a page of %d codes to a shown table, medians of %d interleaved rounds: %.1f us at "
                "1,000 codes, %.1f us at 100,000\n",
                kPage, kRounds, reporter.medianReal("AppendPage_1000"),
                reporter.medianReal("AppendPage_100000"));
    std::printf("100,000 codes / 1,000 codes = %.2f (goal at most %.2f, in proportion to the page: %s)\n",
                proportion, kGoal, proportion <= kGoal ? "met" : "MISSED");
    std::printf("reload the whole table / append, at 100,000 codes = %.1f\n",
                reporter.medianRatio("ReloadWholeTable_100000", "AppendPage_100000"));
    const double selectMs = reporter.medianReal("SelectAll_1000000");
    const double selectProportion = reporter.medianRatio("SelectAll_1000000", "SelectAll_1000");
    std::printf("select all on the list in selection mode, then paint, medians of %d interleaved rounds: "
                "%.2f ms at 1,000 codes, %.2f ms at 1,000,000 (goal at most %.0f ms: %s)\n",
                kSelectRounds, reporter.medianReal("SelectAll_1000"), selectMs, kSelectGoalMs,
                selectMs <= kSelectGoalMs ? "met" : "MISSED");
    std::printf(
        "select all, 1,000,000 codes / 1,000 codes = %.2f (goal at most %.2f, in proportion to what is "
        "shown: %s)\n",
        selectProportion, kGoal, selectProportion <= kGoal ? "met" : "MISSED");
    std::printf("the former way, one table selection per row, at 1,000,000 codes: %.1f ms (%.0f x)\n",
                reporter.medianReal("SelectEachRow_1000000"),
                reporter.medianRatio("SelectEachRow_1000000", "SelectAll_1000000"));
    benchmark::Shutdown();
    return 0;
}
