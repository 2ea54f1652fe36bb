// A table of 100,000 code cells against a QTableView over a model of the same data, in the same
// fonts and the same column widths, side by side in one run: reload with the first paint, and a
// scroll through 1,000 rows painting every step. The repetitions of the four run interleaved in
// random order; the medians of real time and of the whole process's CPU time (QTableView hands
// some work to helper threads) are printed side by side with the ratios and their goal.
#include "bench/support/InterleavedMedians.h"
#include "kit/views/HomeCell.h"
#include "platform/uikit/UIFont.h"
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
constexpr double goal = 1.0;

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
        if (!index.isValid()) {
            return {};
        }
        if (role == Qt::FontRole) {
            // The cell's fonts: the code in 15, the end time and the state in 13.
            static const QFont codeFont = UIFont::systemFontOfSize(15);
            static const QFont smallFont = UIFont::systemFontOfSize(13);
            return index.column() == 0 ? codeFont : smallFont;
        }
        if (role != Qt::DisplayRole) {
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

// The widths of the code cell's three columns as it lays out a row of this data: from the left edge
// to the end time, the end time up to the state, and the state to the right edge.
std::vector<int> cellColumnWidths() {
    HomeCell cell(UITableViewCell::Style::Default, QStringLiteral("measure"));
    cell.setFrame(QRectF(0, 0, 375, rowHeight));
    cell.endtimeLbl()->setText(codes().front().endtime);
    const double endtimeX = cell.endtimeLbl()->frame().x();
    const double stateX = cell.stateLbl()->frame().x();
    return {qRound(endtimeX), qRound(stateX - endtimeX), qRound(375 - stateX)};
}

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
        view->setModel(&model);
        const std::vector<int> widths = cellColumnWidths();
        for (int column = 0; column < int(widths.size()); ++column) {
            view->setColumnWidth(column, widths[size_t(column)]);
        }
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

// Short repetitions, many of them: the machine is shared, and the median of interleaved
// repetitions is what the ratios compare.
void timed(benchmark::internal::Benchmark* b, int iterations) {
    b->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->Repetitions(15)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}
BENCHMARK(BM_QTableView_ReloadAndFirstPaint)->Apply([](auto* b) { timed(b, 20); });
BENCHMARK(BM_UITableView_ReloadAndFirstPaint)->Apply([](auto* b) { timed(b, 20); });
BENCHMARK(BM_QTableView_Scroll1000Rows)->Apply([](auto* b) { timed(b, 1); });
BENCHMARK(BM_UITableView_Scroll1000Rows)->Apply([](auto* b) { timed(b, 1); });

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    codes();
    benchsupport::initializeInterleaved(argc, argv);
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* what : {"ReloadAndFirstPaint", "Scroll1000Rows"}) {
        const auto ours = reporter.medians[std::string("BM_UITableView_") + what];
        const auto peer = reporter.medians[std::string("BM_QTableView_") + what];
        if (ours.realMs > 0 && peer.realMs > 0 && peer.cpuMs > 0) {
            std::printf("%s, medians: UITableView %.2f ms real / %.2f ms CPU, QTableView %.2f ms real / "
                        "%.2f ms CPU; ratio real %.2f, CPU %.2f (goal at most %.1f)\n",
                        what, ours.realMs, ours.cpuMs, peer.realMs, peer.cpuMs, ours.realMs / peer.realMs,
                        ours.cpuMs / peer.cpuMs, goal);
        }
    }
    benchmark::Shutdown();
    return 0;
}
