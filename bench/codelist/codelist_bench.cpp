// The code list holds every page loaded so far. Appending one more page (decode 20 codes, add them
// to the list, lay out the new rows) must cost the same on a list of 1,000 codes as on one of
// 100,000. Measured side by side with the peer: redrawing the whole table for each page.
// Prints each time and the ratios.

#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "platform/uikit/UITableView.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr int kPage = 20;

QByteArray pageAnswer(int from) {
    QByteArray list;
    for (int i = 0; i < kPage; ++i) {
        const QByteArray n = QByteArray::number(from + i);
        list += (i ? "," : "") + QByteArray(R"({"id":)") + n + R"(,"tally":"TL)" + n +
                R"(X9Q2","endtime":"2025-03-01 10:20:30","unitdis":"天卡","state":1,"open":1,"expire":0,)"
                R"("group":{"id":3,"name":"默认分组"},"appInfo":{"name":"应用","appid":"com.example.app"}})";
    }
    return R"({"code":0,"message":"ok","data":{"total":200000,"list":[)" + list + "]}}";
}

// The list screen's table side: the records in display order, one 40-point row each.
class List : public UITableViewDataSource, public UITableViewDelegate {
public:
    QList<std::shared_ptr<TallyModel>> items;
    int numberOfRowsInSection(UITableView*, int) override { return int(items.size()); }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath&) override {
        auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        return cell ? cell : new UITableViewCell(UITableViewCell::Style::Default, QStringLiteral("row"));
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 40; }
};

void appendPage(benchmark::State& state, bool incremental) {
    const int base = int(state.range(0));
    List list;
    UITableView table(QRectF(0, 0, 375, 600));
    table.setDataSource(&list);
    table.setDelegate(&list);
    const QByteArray body = pageAnswer(base);
    auto reset = [&] {
        list.items.clear();
        const auto filler = ModelMapper::arrayWithJson<TallyModel>(
            RootModelDictionary::decode(pageAnswer(0)).data()[std::string_view("list")]);
        list.items.reserve(base + kPage * 2);
        while (list.items.size() < base) {
            list.items.append(filler->at(list.items.size() % kPage));
        }
        table.reloadData();
    };
    reset();
    int appended = 0;
    for (auto _ : state) {
        const int before = int(list.items.size());
        const RootModelDictionary envelope = RootModelDictionary::decode(body);
        if (auto records =
                ModelMapper::arrayWithJson<TallyModel>(envelope.data()[std::string_view("list")])) {
            list.items.append(*records);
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
        benchmark::DoNotOptimize(table.contentSize());
        // The list grows as it does in the app; now and then it goes back to its starting length
        // (the one-off cost of the first append after a reload is spread as it is in the app).
        if (++appended % 256 == 0) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
}

void BM_AppendPage(benchmark::State& state) {
    appendPage(state, true);
}
void BM_RedrawWholeTable(benchmark::State& state) {
    appendPage(state, false);
}

BENCHMARK(BM_AppendPage)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawWholeTable)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Keeps each run's time so the ratios can be printed after the table of results.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const char* name) { return reporter.times[name]; };
    const double small = t("BM_AppendPage/1000");
    const double large = t("BM_AppendPage/100000");
    const double redraw = t("BM_RedrawWholeTable/100000");
    if (small > 0 && large > 0 && redraw > 0) {
        std::printf("append a page: 100,000 codes / 1,000 codes = %.2f (1 = proportional to the page)\n",
                    large / small);
        std::printf("redraw the whole table / append, at 100,000 codes = %.1f\n", redraw / large);
    }
    benchmark::Shutdown();
    return 0;
}
