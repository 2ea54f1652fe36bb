// A table of 100,000 code cells against a QTableView over a model of the same data, side by side
// in one run: reload with the first paint, and a scroll through 1,000 rows painting every step.
// Prints the ratios at the end.
#include "kit/views/HomeCell.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int rowCount = 100000;
constexpr int rowHeight = 40;
constexpr int scrollRows = 1000;

struct Code {
    QString tally;
    QString endtime;
    QString state;
};

const std::vector<Code>& codes() {
    static const std::vector<Code> all = [] {
        std::vector<Code> list;
        list.reserve(rowCount);
        for (int i = 0; i < rowCount; ++i) {
            list.push_back({QStringLiteral("K9%1XQ7M  [30天] [默认分组]").arg(i, 6, 10, QLatin1Char('0')),
                            QStringLiteral("2027-0%1-1%2 12:00").arg(1 + i % 9).arg(i % 10),
                            i % 5 == 1 ? QStringLiteral("已用") : QStringLiteral("未用")});
        }
        return list;
    }();
    return all;
}

class CodeSource : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return rowCount; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        auto* cell = static_cast<HomeCell*>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifierID_TL"), indexPath));
        const Code& code = codes()[size_t(indexPath.row)];
        cell->tallyLbl()->setText(code.tally);
        cell->endtimeLbl()->setText(code.endtime);
        cell->stateLbl()->setText(code.state);
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return rowHeight; }
};

class CodeModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : ::rowCount;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        const Code& code = codes()[size_t(index.row())];
        return index.column() == 0 ? code.tally : index.column() == 1 ? code.endtime : code.state;
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }
};

struct OurTable {
    CodeSource source;
    std::unique_ptr<UITableView> table;
    OurTable() : table(std::make_unique<UITableView>(QRectF(0, 0, 375, 667))) {
        table->registerClass<HomeCell>(QStringLiteral("CellIdentifierID_TL"));
        table->setDataSource(&source);
        table->setDelegate(&source);
        table->show();
    }
};

struct QtTable {
    CodeModel model;
    std::unique_ptr<QTableView> view;
    QtTable() : view(std::make_unique<QTableView>()) {
        view->resize(375, 667);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setColumnWidth(0, 200);
        view->setColumnWidth(1, 120);
        view->setColumnWidth(2, 55);
        view->setModel(&model);
        view->show();
    }
};

void paint(QWidget* widget, QImage& frame) {
    QPainter painter(&frame);
    widget->render(&painter);
}

void BM_QTableView_ReloadAndFirstPaint(benchmark::State& state) {
    QtTable t;
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        t.model.reset();
        paint(t.view.get(), frame);
    }
}

void BM_UITableView_ReloadAndFirstPaint(benchmark::State& state) {
    OurTable t;
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        t.table->reloadData();
        paint(t.table.get(), frame);
    }
}

void BM_QTableView_Scroll1000Rows(benchmark::State& state) {
    QtTable t;
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int row = 0; row < scrollRows; ++row) {
            t.view->verticalScrollBar()->setValue(row * rowHeight);
            paint(t.view.get(), frame);
        }
        t.view->verticalScrollBar()->setValue(0);
    }
}

void BM_UITableView_Scroll1000Rows(benchmark::State& state) {
    OurTable t;
    t.table->reloadData();
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int row = 0; row < scrollRows; ++row) {
            t.table->setContentOffset(QPointF(0, row * rowHeight));
            paint(t.table.get(), frame);
        }
        t.table->setContentOffset(QPointF(0, 0));
    }
}

BENCHMARK(BM_QTableView_ReloadAndFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UITableView_ReloadAndFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QTableView_Scroll1000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UITableView_Scroll1000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> realMs;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            realMs[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    codes();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* what : {"ReloadAndFirstPaint", "Scroll1000Rows"}) {
        const double ours = reporter.realMs[std::string("BM_UITableView_") + what + "/real_time"];
        const double peer = reporter.realMs[std::string("BM_QTableView_") + what + "/real_time"];
        if (ours > 0 && peer > 0) {
            std::printf("UITableView / QTableView, %s: %.2f (target at most 1.0)\n", what, ours / peer);
        }
    }
    benchmark::Shutdown();
    return 0;
}
