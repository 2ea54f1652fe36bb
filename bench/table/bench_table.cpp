// A table of 100,000 code cells against a QTableView over a model of the same data, in the same
// fonts and the same column widths, side by side in one run: reload with the first paint, and a
// scroll through 1,000 rows painting every step. The codes are a page as tally-service sends it,
// decoded by the app. Every reload and every scroll shows rows that were not shown before, so no
// cache of laid-out texts hands back the last round's work. The peer draws what ours draws: one
// line per cell, cut with an ellipsis at the end, no scroll bars. The rounds of the four run
// interleaved; the medians of real time and of the whole process's CPU time (QTableView hands
// some work to helper threads) are printed side by side with the ratios and their goal.
#include "bench/Interleaved.h"
#include "bench/support/ServiceAnswers.h"
#include "kit/models/RecordListReading.h"
#include "kit/models/TallyModel.h"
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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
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
// More than a 667-point table shows of 40-point rows.
constexpr int visibleRows = 20;
constexpr double goal = 1.0;

struct Code {
    QString tally;
    QString endtime;
    QString state;
};

// The texts of the list's cells, as the list writes them from the codes of a page.
const std::vector<Code>& codes() {
    static const std::vector<Code> all = [] {
        const QByteArray answer = ServiceAnswers::pageAnswer(ServiceAnswers::Shape{rowCount});
        const auto page = RecordListReading::dictionary<TallyModel>(answer, "list");
        std::vector<Code> list;
        list.reserve(rowCount);
        for (const auto& code : page.records.value_or(QList<std::shared_ptr<TallyModel>>())) {
            const QString group = code->group() ? code->group()->name().value_or(QString()) : QString();
            list.push_back({code->tally().value_or(QString()) +
                                QStringLiteral("  [%1] [%2]").arg(code->unitdis().value_or(QString()), group),
                            code->endtime().value_or(QString()).left(16),
                            code->open() == 0    ? QStringLiteral("关闭")
                            : code->state() == 0 ? QStringLiteral("未用")
                                                 : QStringLiteral("已用")});
        }
        return list;
    }();
    return all;
}

// Where the shown rows start in the codes: moved on before every reload and every scroll, so that
// each shows texts no earlier round showed.
int firstCode = 0;

const Code& codeAt(int row) {
    return codes()[size_t((row + firstCode) % rowCount)];
}

void moveOn(int rows) {
    firstCode = (firstCode + rows) % rowCount;
}

class CodeSource : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return rowCount; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        auto* cell = static_cast<HomeCell*>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifierID_TL"), indexPath));
        const Code& code = codeAt(indexPath.row);
        cell->tallyLbl()->setText(code.tally);
        cell->endtimeLbl()->setText(code.endtime);
        cell->stateLbl()->setText(code.state);
        return cell;
    }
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
        const Code& code = codeAt(index.row());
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
        // As the code list sets its table up: every row one line, of one height.
        table->setUniformRowHeight(rowHeight);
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
    // A used code's row: an unused one has no end time, and its code takes the whole width.
    const auto used =
        std::find_if(codes().begin(), codes().end(), [](const Code& c) { return !c.endtime.isEmpty(); });
    cell.endtimeLbl()->setText(used == codes().end() ? QString() : used->endtime);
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
        // What ours draws: one line per cell, cut at the end, and no scroll bars.
        view->setWordWrap(false);
        view->setTextElideMode(Qt::ElideRight);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
        moveOn(visibleRows);
        t.model.reset();
        paint(t.view.get(), frame);
    }
}

void BM_UITableView_ReloadAndFirstPaint(benchmark::State& state) {
    OurTable t;
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        moveOn(visibleRows);
        t.table->reloadData();
        paint(t.table.get(), frame);
    }
}

void BM_QTableView_Scroll1000Rows(benchmark::State& state) {
    QtTable t;
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        moveOn(scrollRows + visibleRows);
        t.model.reset();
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
        moveOn(scrollRows + visibleRows);
        t.table->reloadData();
        for (int row = 0; row < scrollRows; ++row) {
            t.table->setContentOffset(QPointF(0, row * rowHeight));
            paint(t.table.get(), frame);
        }
        t.table->setContentOffset(QPointF(0, 0));
    }
}

constexpr int kRounds = 15;

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    if (codes().size() != size_t(rowCount)) {
        std::printf("the page answer did not decode into %d codes\n", rowCount);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    const auto timed = [](int iterations) {
        return [iterations](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)->Iterations(iterations)->MeasureProcessCPUTime()->UseRealTime();
        };
    };
    bench::registerInterleaved({{"QTableView_ReloadAndFirstPaint", BM_QTableView_ReloadAndFirstPaint},
                                {"UITableView_ReloadAndFirstPaint", BM_UITableView_ReloadAndFirstPaint}},
                               kRounds, timed(20));
    bench::registerInterleaved({{"QTableView_Scroll1000Rows", BM_QTableView_Scroll1000Rows},
                                {"UITableView_Scroll1000Rows", BM_UITableView_Scroll1000Rows}},
                               kRounds, timed(1));
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string what : {"ReloadAndFirstPaint", "Scroll1000Rows"}) {
        const std::string ours = "UITableView_" + what;
        const std::string peer = "QTableView_" + what;
        if (!reporter.complete(ours, kRounds) || !reporter.complete(peer, kRounds)) {
            std::printf("%s: not every round ran; no ratio\n", what.c_str());
            continue;
        }
        const double ratio = reporter.medianRatio(ours, peer);
        std::printf(
            "%s with new texts every round, medians of %d interleaved rounds: UITableView %.2f ms real / "
            "%.2f ms CPU, QTableView %.2f ms real / %.2f ms CPU; ratio real %.2f (goal at most %.1f: "
            "%s), CPU %.2f\n",
            what.c_str(), kRounds, reporter.medianReal(ours), reporter.medianCpu(ours),
            reporter.medianReal(peer), reporter.medianCpu(peer), ratio, goal,
            ratio <= goal ? "met" : "MISSED", reporter.medianCpu(ours) / reporter.medianCpu(peer));
    }
    benchmark::Shutdown();
    return 0;
}
