// The export of 100,000 codes to the 14-column workbook against a bare libxlsxwriter loop that
// writes the same cells with the same options (constant memory, scratch files in one folder), in
// interleaved rounds (ours, bare, ours, bare, ...) whose median ratio is held to its goal. The codes
// are a page as tally-service sends it (unique begin and end times for used codes, empty ones for
// unused codes, remarks and hints of varied length and script), decoded by the app. Ours goes from
// the records to the finished file (rows prepared on the main thread, written on the writer
// thread); the bare loop starts from ready UTF-8 texts. Then the peak resident size of our export,
// over what was resident before, for 10,000 and 100,000 codes: it must not grow with the number of
// codes.
#include "bench/Interleaved.h"
#include "bench/support/ServiceAnswers.h"
#include "codes/TallyExporter.h"
#include "codes/TallyWorkbook.h"
#include "kit/models/RecordListReading.h"
#include "kit/models/TallyModel.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIViewController.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>
#include <xlsxwriter.h>

using namespace platform;

namespace {

constexpr int benchCodeCount = 100000;

// The codes of a page of `count` codes as the service sends it, as the list holds them.
TallyExporter::TallyList benchCodes(int count) {
    ServiceAnswers::Shape shape;
    shape.codes = count;
    const QByteArray answer = ServiceAnswers::pageAnswer(shape);
    auto page = RecordListReading::dictionary<TallyModel>(answer, "list");
    TallyExporter::TallyList list = page.records.value_or(TallyExporter::TallyList());
    if (list.size() != count) {
        std::fprintf(stderr, "the page answer did not decode into %d codes\n", count);
        std::abort();
    }
    return list;
}

const TallyExporter::TallyList& allCodes() {
    static const TallyExporter::TallyList codes = benchCodes(benchCodeCount);
    return codes;
}

// Ready texts for the bare loop.
const std::vector<TallyWorkbook::Row>& bareRows() {
    static const std::vector<TallyWorkbook::Row> rows = [] {
        std::vector<TallyWorkbook::Row> out;
        out.reserve(std::size_t(allCodes().size()));
        for (const auto& code : allCodes()) {
            out.push_back(TallyWorkbook::rowOf(*code));
        }
        return out;
    }();
    return rows;
}

lxw_format* bareFormat(lxw_workbook* book, bool bold, double size) {
    lxw_format* f = workbook_add_format(book);
    if (bold) {
        format_set_bold(f);
    }
    format_set_font_size(f, size);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_border(f, LXW_BORDER_THIN);
    return f;
}

void bareWrite(const std::vector<TallyWorkbook::Row>& rows, const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/bare.xlsx"));
    QByteArray tmp = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "2024-01-01");
    lxw_format* title = bareFormat(book, true, 18);
    lxw_format* header = bareFormat(book, false, 14);
    lxw_format* cell = bareFormat(book, false, 13);
    worksheet_set_column(sheet, 1, 1, 30, nullptr);
    worksheet_set_column(sheet, 2, 3, 20, nullptr);
    worksheet_set_column(sheet, 4, 7, 20, nullptr);
    worksheet_set_column(sheet, 8, 9, 15, nullptr);
    worksheet_set_column(sheet, 10, 13, 35, nullptr);
    worksheet_set_row(sheet, 0, 50, title);
    worksheet_merge_range(sheet, 0, 0, 0, 13, TallyWorkbook::titleText, title);
    worksheet_set_row(sheet, 1, 35, header);
    for (int c = 0; c < 14; ++c) {
        worksheet_write_string(sheet, 1, lxw_col_t(c), "header", header);
    }
    lxw_row_t r = 2;
    for (const TallyWorkbook::Row& row : rows) {
        worksheet_set_row(sheet, r, 22, cell);
        worksheet_write_number(sheet, r, 0, double(r - 1), cell);
        for (int c = 1; c < 14; ++c) {
            if (row.hasEndtime && (c == 6 || c == 7)) {
                worksheet_write_number(sheet, r, lxw_col_t(c), c == 6 ? row.days : row.launch, cell);
            } else {
                worksheet_write_string(sheet, r, lxw_col_t(c), row.texts[std::size_t(c)].constData(), cell);
            }
        }
        ++r;
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        std::fprintf(stderr, "bare workbook failed\n");
        std::abort();
    }
}

// Our export from the records to the finished file; the save dialog is answered with a cancel.
void ourExport(const TallyExporter::TallyList& codes) {
    static UIViewController presenter;
    TallyExporter* exporter = TallyExporter::exportExcel(&presenter, codes, TallyExporter::Source::List);
    if (!exporter) {
        std::abort();
    }
    QEventLoop loop;
    bool offered = false;
    QObject::connect(exporter, &TallyExporter::finished, &loop, [&](bool) { loop.quit(); });
    UIDocumentPickerViewController::setChooserForTesting([&](const QString&) {
        offered = true;
        return std::nullopt;
    });
    loop.exec();
    if (!offered) {
        std::fprintf(stderr, "export failed\n");
        std::abort();
    }
}

void BareLoop(benchmark::State& state) {
    const auto& rows = bareRows();
    for (auto _ : state) {
        QTemporaryDir folder;
        bareWrite(rows, folder.path());
    }
}

void Ours(benchmark::State& state) {
    const auto& codes = allCodes();
    for (auto _ : state) {
        ourExport(codes);
    }
}

constexpr int kRounds = 7;
constexpr double kGoalOverBare = 1.05;
// Memory is flat when ten times the codes take no more than this much more peak.
constexpr double kFlatGrowth = 1.25;

long exportStatusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

// Peak resident size over what was resident before, in KiB. The heap first hands its free pages
// back, so that pages an earlier export left behind cannot hide what this one touches.
template <typename Work> long exportPeakKb(Work work) {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
        clear.close();
    }
    const long before = exportStatusKb("VmRSS:");
    work();
    return exportStatusKb("VmHWM:") - before;
}

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    allCodes();
    bareRows();
    benchmark::Initialize(&argc, argv);
    // Both write once before the rounds: the library's and the file system's first touches are not
    // the export's cost.
    {
        QTemporaryDir folder;
        bareWrite(bareRows(), folder.path());
        ourExport(allCodes());
    }
    bench::registerInterleaved({{"Ours", Ours}, {"BareLoop", BareLoop}}, kRounds,
                               [](benchmark::internal::Benchmark* b) {
                                   // The writer runs on its own thread: wall time is what counts.
                                   b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
                               });
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.complete("Ours", kRounds) || !reporter.complete("BareLoop", kRounds)) {
        std::printf("not every round ran; no ratio\n");
        return 1;
    }
    const double overBare = reporter.medianRatio("Ours", "BareLoop");
    std::printf(
        "medians of %d interleaved rounds, 100,000 codes: ours %.1f ms, bare libxlsxwriter loop %.1f ms\n",
        kRounds, reporter.medianReal("Ours"), reporter.medianReal("BareLoop"));
    std::printf("export / bare libxlsxwriter loop = %.3f (goal at most %.2f: %s)\n", overBare, kGoalOverBare,
                overBare <= kGoalOverBare ? "met" : "MISSED");

    std::printf("peak resident size of one export over what was resident before, medians of %d "
                "interleaved runs:\n",
                kRounds);
    const std::array<int, 2> counts = {10000, 100000};
    std::array<TallyExporter::TallyList, 2> lists = {benchCodes(counts[0]), benchCodes(counts[1])};
    std::array<std::vector<double>, 2> peaksKb;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < counts.size(); ++i) {
            peaksKb[i].push_back(double(exportPeakKb([&] { ourExport(lists[i]); })));
        }
    }
    const double smallPeak = bench::median(peaksKb[0]);
    const double largePeak = bench::median(peaksKb[1]);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::printf("  %6d codes: %6.1f MiB\n", counts[i], bench::median(peaksKb[i]) / 1024.0);
    }
    const double growth = largePeak / std::max(smallPeak, 1.0);
    std::printf("peak for 100,000 codes / peak for 10,000 = %.2f (flat: goal at most %.2f: %s)\n", growth,
                kFlatGrowth, growth <= kFlatGrowth ? "met" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
