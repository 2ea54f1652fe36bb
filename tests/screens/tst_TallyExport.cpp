/*
 * Drives the tally export end to end: each test builds tally models, starts
 * TallyExporter::exportExcel against a presenter in a visible window, answers the save chooser
 * through a hook, waits for the exporter's finished signal, then reads the saved workbook with
 * XlsxReader. ExportRun holds the per-test state: a redirected TMPDIR, a chosen output folder, the
 * window and every path the chooser was offered. Its destructor restores TMPDIR, clears the
 * chooser hook and dismisses the overlay. The workbook checks pin cell kinds, texts, row heights,
 * column widths, merges and formats for both the List and Generation column sets. Other tests
 * cover cancel, refusal, unwritable targets, planted links, concurrent exports, a closed screen
 * and the real file dialog.
 */
#include "codes/TallyExporter.h"
#include "codes/TallyWorkbook.h"
#include "kit/models/TallyModel.h"
#include "kit/screenservices/Widgets.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/VirtualClock.h"
#include "tests/support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;
using Source = TallyExporter::Source;
using TallyList = TallyExporter::TallyList;
using CellType = XlsxReader::Cell::Type;

namespace {

// Builds a code with the fields every row needs; the unit text is fixed, so the duration column
// reads the same on each row. Other fields keep TallyModel's defaults unless the caller sets them.
std::shared_ptr<TallyModel> exportCode(const QString& tally, int state, int open) {
    auto code = std::make_shared<TallyModel>();
    code->setTally(tally);
    code->setState(state);
    code->setOpen(open);
    code->setUnitdis(QStringLiteral("月"));
    return code;
}

// Wraps a name in a new group; the group column reads this name back.
std::shared_ptr<GroupModel> exportGroup(const QString& name) {
    auto group = std::make_shared<GroupModel>();
    group->setName(name);
    return group;
}

// A code in every state the sheet tells apart.
TallyList everyState() {
    // Used, with everything filled in, and no days left.
    auto used = exportCode(QStringLiteral("USED0001"), 1, 1);
    used->setGroup(exportGroup(QStringLiteral("默认分组")));
    auto app = std::make_shared<AppInfoModel>();
    app->setName(QStringLiteral("演示应用"));
    app->setAppid(QStringLiteral("com.example.demo"));
    used->setAppInfo(app);
    // The sheet keeps only minutes, so row 2 columns 4 and 5 expect 08:30 without the seconds.
    used->setBegintime(QStringLiteral("2023-05-01 08:30:00"));
    used->setEndtime(QStringLiteral("2023-06-01 08:30:00"));
    // Zero days left must still come out as the number 0, not as a blank.
    used->setDays(0);
    used->setLaunch(7);
    used->setHint(QStringLiteral("提示"));
    used->setRemark(QStringLiteral("备注一"));
    // Never started: the service sends empty times.
    auto fresh = exportCode(QStringLiteral("FRESH002"), 0, 1);
    fresh->setGroup(exportGroup(QStringLiteral("测试")));
    // Empty strings here become blank cells in row 3 rather than empty text.
    fresh->setBegintime(QString());
    fresh->setEndtime(QString());
    fresh->setDays(30);
    fresh->setLaunch(4);
    // Odd values: state 2, open 2, a short begin time, no end time, no group, no app.
    auto odd = exportCode(QStringLiteral("ODD00003"), 2, 2);
    // A begin time that is not a full date-time; row 4 expects blank time columns for it.
    odd->setBegintime(QStringLiteral("abc"));
    odd->setDays(9);
    // Switched off and running, days left.
    auto off = exportCode(QStringLiteral("OFF00004"), 1, 0);
    off->setBegintime(QStringLiteral("2024-01-02 03:04:05"));
    off->setEndtime(QStringLiteral("2024-02-02 03:04:05"));
    off->setDays(12);
    off->setLaunch(0);
    // The list order sets the rows: used is row 2, fresh 3, odd 4 and off 5, and column 0 numbers
    // them from 1.
    return {used, fresh, odd, off};
}

// Runs one export to its end; the chooser answers for the save dialog.
struct ExportRun {
    // TMPDIR points here during a run, so leftInTemp sees every folder the exporter creates.
    QTemporaryDir temp; // stands in for the shared temporary directory
    // The folder the chooser hands paths back into; the destination and the failure cases live
    // under it.
    QTemporaryDir chosen;
    // Read during member initialisation, before the constructor body changes TMPDIR, so the
    // destructor can put back the old value.
    QByteArray oldTemp = qgetenv("TMPDIR");
    VirtualClock clock;
    UIWindow window{UIScreen::mainScreen().bounds()};
    // The window owns its root.
    UIViewController* presenter = new UIViewController;
    // Every path the chooser was offered, in order; empty means the exporter never got as far as
    // asking.
    QStringList suggested;

    ExportRun() {
        // Set before any export starts, so the exporter's private folder lands inside temp.
        qputenv("TMPDIR", temp.path().toUtf8());
        window.setRootViewController(presenter);
        window.makeKeyAndVisible();
    }
    ~ExportRun() {
        // Clears the hook so a later test cannot call a lambda that captures this destroyed run.
        UIDocumentPickerViewController::setChooserForTesting({});
        qputenv("TMPDIR", oldTemp);
        // Leaves the overlay hidden, because later tests read its kind and text.
        StatusOverlay::dismiss();
    }
    // Records each suggested path before answering; returning nullopt acts as a cancelled dialog,
    // which makes the run finish with false.
    void choose(std::function<std::optional<QString>()> answer) {
        UIDocumentPickerViewController::setChooserForTesting([this, answer](const QString& path) {
            suggested.append(path);
            return answer();
        });
    }
    // Starts an export and waits for its end; nothing when it was refused at once.
    std::optional<bool> run(const TallyList& codes, Source source) {
        // Null at once when exportExcel refuses the input, as with an empty list; QPointer also
        // turns null if the exporter is destroyed.
        QPointer<TallyExporter> exporter = TallyExporter::exportExcel(presenter, codes, source);
        if (!exporter) {
            return std::nullopt;
        }
        // The spy sees only emissions after this point.
        QSignalSpy finished(exporter.data(), &TallyExporter::finished);
        // A timeout is also folded into nullopt, so a hang fails the comparison instead of
        // blocking the run.
        if (!finished.wait(60000)) {
            return std::nullopt;
        }
        // First argument of the first emission: true when the file was saved, false on cancel or
        // failure.
        return finished.first().first().toBool();
    }
    QStringList leftInTemp() const {
        // System is included so that symlinks, dangling ones too, are listed and counted.
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    QString destination() const { return chosen.filePath(QStringLiteral("out.xlsx")); }
};

// Checks a cell's kind and, for text and number cells, its value; blank cells are checked by kind
// alone. Kinds are compared as ints.
void compareCell(const XlsxReader& sheet, int row, int column, CellType type, const QVariant& value) {
    const auto cell = sheet.cell(row, column);
    // Leaves this helper on a missing cell, so the cell is never dereferenced below.
    QVERIFY2(cell, qPrintable(QStringLiteral("no cell at %1,%2").arg(row).arg(column)));
    QCOMPARE(int(cell->type), int(type));
    if (type == CellType::Text) {
        QCOMPARE(cell->text, value.toString());
    } else if (type == CellType::Number) {
        // QCOMPARE compares doubles fuzzily, so a stored 7.0 matches the expected 7.
        QCOMPARE(cell->number, value.toDouble());
    }
}

// Every checked style is centred both ways with a thin border; only boldness and font size differ
// between the title, header and data rows.
void compareFormat(const XlsxReader::Format& format, bool bold, double size) {
    QCOMPARE(format.bold, bold);
    QCOMPARE(format.fontSize, size);
    QCOMPARE(format.horizontal, QStringLiteral("center"));
    QCOMPARE(format.vertical, QStringLiteral("center"));
    QVERIFY(format.thinBorder);
}

} // namespace

// QTest runs the private slots in declaration order; each slot ending in _data feeds its rows to
// the slot of the same name without that suffix.
class TestTallyExport : public QObject {
    Q_OBJECT
private slots:
    // Keeps log echo off stderr for the whole run.
    void initTestCase() { Log::setEchoToStderr(false); }

    // One data row per expected cell, named by row and column, so a failure points at the exact
    // cell. Row 0 is the title, row 1 holds the fourteen headers and rows 2 to 5 hold the four
    // codes from everyState.
    void listWorkbookHoldsEveryStateAsShown_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        const auto text = [](int r, int c, const char* v) {
            QTest::addRow("r%d c%d", r, c) << r << c << int(CellType::Text) << QVariant(QString::fromUtf8(v));
        };
        const auto number = [](int r, int c, double v) {
            QTest::addRow("r%d c%d", r, c) << r << c << int(CellType::Number) << QVariant(v);
        };
        const auto blank = [](int r, int c) {
            QTest::addRow("r%d c%d", r, c) << r << c << int(CellType::Blank) << QVariant();
        };
        text(0, 0, "澜枢授权码管理记录");
        const char* headers[] = {"编号",     "授权码",    "时长类型", "分组名称", "开始时间",
                                 "到期时间", "剩余天数",  "启动次数", "状态",     "开关",
                                 "应用名称", "Bundle ID", "提示语",   "备注"};
        // Fourteen headers fill columns 0 to 13, matching the A1:N1 title merge checked in
        // listWorkbookLayout.
        for (int c = 0; c < 14; ++c) {
            text(1, c, headers[c]);
        }
        // Used, complete, 0 days left.
        number(2, 0, 1);
        text(2, 1, "USED0001");
        text(2, 2, "月");
        text(2, 3, "默认分组");
        // 08:30:00 is cut to 08:30.
        text(2, 4, "2023-05-01 08:30");
        text(2, 5, "2023-06-01 08:30");
        number(2, 6, 0);
        number(2, 7, 7);
        text(2, 8, "已用");
        text(2, 9, "开启");
        text(2, 10, "演示应用");
        text(2, 11, "com.example.demo");
        text(2, 12, "提示");
        text(2, 13, "备注一");
        // Never started: empty times are blank, its days and starts are still numbers.
        number(3, 0, 2);
        // Empty begin and end times give blank cells, not empty text.
        blank(3, 4);
        blank(3, 5);
        number(3, 6, 30);
        number(3, 7, 4);
        text(3, 8, "未用");
        // No app, hint or remark was set, so these four columns are blank.
        blank(3, 10);
        blank(3, 11);
        blank(3, 12);
        blank(3, 13);
        // Odd values.
        blank(4, 3);
        // With a begin time of "abc" and no end time, both time cells are blank.
        blank(4, 4);
        blank(4, 5);
        // The days and starts columns are expected blank for this code even though days was set to
        // 9.
        blank(4, 6);
        blank(4, 7);
        // State 2 shows the same text as state 0, and open 2 the same as open 0.
        text(4, 8, "未用");
        text(4, 9, "关闭");
        // Switched off.
        text(5, 4, "2024-01-02 03:04");
        number(5, 6, 12);
        // Zero starts still appear as the number 0.
        number(5, 7, 0);
        text(5, 8, "已用");
        text(5, 9, "关闭");
    }
    // Runs a full export for each data row, so every expected cell is checked against a freshly
    // written file.
    void listWorkbookHoldsEveryStateAsShown() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        ExportRun e;
        e.choose([&] { return e.destination(); });
        QCOMPARE(e.run(everyState(), Source::List), std::optional<bool>(true));
        XlsxReader sheet;
        QVERIFY2(sheet.open(e.destination()), qPrintable(sheet.error()));
        compareCell(sheet, row, column, CellType(type), value);
        // Every cell carries its row's format, blank ones included.
        const int expectedStyle = sheet.row(row)->style;
        QCOMPARE(sheet.cell(row, column)->style, expectedStyle);
    }

    void listWorkbookLayout() {
        ExportRun e;
        e.choose([&] { return e.destination(); });
        QCOMPARE(e.run(everyState(), Source::List), std::optional<bool>(true));
        XlsxReader sheet;
        QVERIFY2(sheet.open(e.destination()), qPrintable(sheet.error()));
        // The only sheet's name must equal getCurrentDate4 as read when the check runs.
        QCOMPARE(sheet.sheetNames(), QStringList{Widgets::shareIntance().getCurrentDate4()});
        // The title spans all fourteen columns, A to N.
        QCOMPARE(sheet.merges(), QStringList{QStringLiteral("A1:N1")});
        // Widths as the reader reports them: key 1 is 30, keys 2 to 7 are 20, 8 and 9 are 15, and
        // 10 to 13 are 35; key 0 has no entry.
        const QMap<int, double> widths{{1, 30}, {2, 20}, {3, 20},  {4, 20},  {5, 20},  {6, 20}, {7, 20},
                                       {8, 15}, {9, 15}, {10, 35}, {11, 35}, {12, 35}, {13, 35}};
        QCOMPARE(sheet.columnWidths(), widths);
        // Title, header and four data rows.
        QCOMPARE(sheet.rowCount(), 6);
        QCOMPARE(sheet.row(0)->height, 50.0);
        QCOMPARE(sheet.row(1)->height, 35.0);
        // The title is bold at 18, the header plain at 14 and each data row plain at 13.
        compareFormat(sheet.format(sheet.row(0)->style), true, 18);
        compareFormat(sheet.format(sheet.row(1)->style), false, 14);
        for (int r = 2; r < 6; ++r) {
            QCOMPARE(sheet.row(r)->height, 22.0);
            compareFormat(sheet.format(sheet.row(r)->style), false, 13);
            for (int c = 0; c < 14; ++c) {
                QVERIFY(sheet.cell(r, c));
            }
            // Column 14 must be absent, so no row runs past column N.
            QVERIFY(!sheet.cell(r, 14));
        }
        // The merged title's other cells are blank and bordered too.
        QCOMPARE(int(sheet.cell(0, 13)->type), int(CellType::Blank));
        compareFormat(sheet.format(sheet.cell(0, 13)->style), true, 18);
    }

    // The Generation source writes four columns: the merge is A1:D1, header 3 is the group name
    // and column 4 stays empty on all six rows.
    void generationWorkbookHasFourColumns() {
        ExportRun e;
        e.choose([&] { return e.destination(); });
        QCOMPARE(e.run(everyState(), Source::Generation), std::optional<bool>(true));
        XlsxReader sheet;
        QVERIFY2(sheet.open(e.destination()), qPrintable(sheet.error()));
        QCOMPARE(sheet.merges(), QStringList{QStringLiteral("A1:D1")});
        // Only keys 1 to 3 get widths, the same values as the first three list widths.
        QCOMPARE(sheet.columnWidths(), (QMap<int, double>{{1, 30}, {2, 20}, {3, 20}}));
        QCOMPARE(sheet.cell(1, 3)->text, QStringLiteral("分组名称"));
        // Row 3 holds the second code, so rows keep the input order.
        QCOMPARE(sheet.cell(3, 1)->text, QStringLiteral("FRESH002"));
        for (int r = 0; r < 6; ++r) {
            QVERIFY(!sheet.cell(r, 4));
        }
    }

    // Installs its own chooser instead of calling choose(), so that when the dialog would open it
    // can read the exporter's folder and file and check that the file already opens as a workbook.
    void successNamesThePlaceAndRemovesTheFolder() {
        ExportRun e;
        QString folder;
        QString offered;
        QFile::Permissions folderMode;
        bool completeWhenOffered = false;
        // The lambda dereferences this, so the chooser must run only after exportExcel has
        // returned and assigned it.
        QPointer<TallyExporter> exporter;
        UIDocumentPickerViewController::setChooserForTesting(
            [&](const QString& path) -> std::optional<QString> {
                e.suggested.append(path);
                folder = exporter->folderPath();
                offered = exporter->filePath();
                folderMode = QFileInfo(folder).permissions();
                XlsxReader early;
                completeWhenOffered = early.open(offered);
                return e.destination();
            });
        exporter = TallyExporter::exportExcel(e.presenter, everyState(), Source::List);
        QVERIFY(exporter);
        QSignalSpy finished(exporter.data(), &TallyExporter::finished);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toBool(), true);
        // Offered only once complete, from a folder of our own.
        QVERIFY(completeWhenOffered);
        // The owner has full rights and group and others have none, which is mode 0700.
        QVERIFY(folderMode.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!(folderMode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                QFile::WriteOther | QFile::ExeOther)));
        // The private folder sits directly inside the redirected temp directory.
        QCOMPARE(QFileInfo(folder).dir().path(), QDir(e.temp.path()).path());
        QVERIFY(QFileInfo(offered).fileName().startsWith(QStringLiteral("澜枢授权码管理记录-")));
        QVERIFY(QFileInfo(offered).fileName().endsWith(QStringLiteral(".xlsx")));
        // The chooser is offered the same file name that was written.
        QCOMPARE(QFileInfo(e.suggested.value(0)).fileName(), QFileInfo(offered).fileName());
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        // The success text names the chosen folder in native separators, not the file.
        QCOMPARE(StatusOverlay::currentText(),
                 QStringLiteral("导出成功，前往【%1】查看").arg(QDir::toNativeSeparators(e.chosen.path())));
        // After success the folder is gone and nothing else is left in temp.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(e.leftInTemp().isEmpty());
    }

    void cancelRemovesTheFolderSilently() {
        ExportRun e;
        e.choose([] { return std::nullopt; });
        // Shown first, so the check below proves that a cancel hides it.
        StatusOverlay::showWithStatus(QStringLiteral("正在导出..."));
        QCOMPARE(e.run(everyState(), Source::List), std::optional<bool>(false));
        // The chooser is asked exactly once.
        QCOMPARE(e.suggested.size(), 1);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        QVERIFY(e.leftInTemp().isEmpty());
        QVERIFY(QDir(e.chosen.path()).isEmpty());
    }

    // Both sources must refuse an empty list.
    void emptyListIsRefused_data() {
        QTest::addColumn<int>("source");
        QTest::newRow("list") << int(Source::List);
        QTest::newRow("generation") << int(Source::Generation);
    }
    void emptyListIsRefused() {
        QFETCH(int, source);
        ExportRun e;
        e.choose([&] { return e.destination(); });
        // nullopt means exportExcel returned null at once; the error overlay is still shown.
        QCOMPARE(e.run({}, Source(source)), std::nullopt);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("导出失败"));
        // Refused before any file or folder exists, so nothing is offered or left behind.
        QVERIFY(e.suggested.isEmpty());
        QVERIFY(e.leftInTemp().isEmpty());
    }

    // The chosen place cannot take the file: nothing counts as exported.
    void unwritablePlaceFails_data() {
        QTest::addColumn<QString>("place"); // relative to the chosen folder
        // A path that goes through an existing file as if it were a folder.
        QTest::newRow("under a plain file") << "plain/out.xlsx";
        QTest::newRow("missing folder") << "missing/deeper/out.xlsx";
        // The existing directory itself is the target.
        QTest::newRow("a folder") << "folder";
    }
    void unwritablePlaceFails() {
        QFETCH(QString, place);
        ExportRun e;
        // An empty file plain and a directory folder are made under chosen, so each data row has
        // something to collide with.
        QFile plain(e.chosen.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(e.chosen.path()).mkdir(QStringLiteral("folder")));
        e.choose([&] { return e.chosen.filePath(place); });
        QCOMPARE(e.run(everyState(), Source::List), std::optional<bool>(false));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("导出失败"));
        // Neither existing entry may be overwritten or replaced by the failed export.
        QVERIFY(QFileInfo(e.chosen.filePath(QStringLiteral("plain"))).size() == 0);
        QVERIFY(QFileInfo(e.chosen.filePath(QStringLiteral("folder"))).isDir());
        QVERIFY(e.leftInTemp().isEmpty());
    }

    // The workbook itself cannot be written: nothing is offered.
    void failedWriteOffersNothing_data() {
        QTest::addColumn<bool>("tempIsAFile");
        QTest::addColumn<bool>("overlongRemark");
        // TMPDIR points at a plain file, so no folder can be made inside it.
        QTest::newRow("no private folder possible") << true << false;
        // 40000 characters is above the 32767-character cell text limit of the xlsx format.
        QTest::newRow("a cell the library refuses") << false << true;
    }
    void failedWriteOffersNothing() {
        QFETCH(bool, tempIsAFile);
        QFETCH(bool, overlongRemark);
        ExportRun e;
        const QString plainPath = e.chosen.filePath(QStringLiteral("plain"));
        if (tempIsAFile) {
            QFile plain(plainPath);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            // Only TMPDIR changes here; the ExportRun destructor still restores the saved value.
            qputenv("TMPDIR", plainPath.toUtf8());
        }
        TallyList codes = everyState();
        if (overlongRemark) {
            // Set on the last code, so the failure comes after the earlier rows were already
            // added.
            codes.last()->setRemark(QString(40000, QLatin1Char('x')));
        }
        e.choose([&] { return e.destination(); });
        QCOMPARE(e.run(codes, Source::List), std::optional<bool>(false));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("导出失败"));
        // The failure happens before the chooser, so it is never asked and the destination never
        // appears.
        QVERIFY(e.suggested.isEmpty());
        QVERIFY(!QFileInfo::exists(e.destination()));
        QVERIFY(e.leftInTemp().isEmpty());
    }

    // The library learns of an unwritable path only when it closes the workbook.
    void workbookCloseReportsUnwritablePath() {
        // Uses TallyWorkbook directly, without the exporter: begin and addRow succeed for a path
        // under a plain file, and only close fails.
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // The target lies under the file plain, which cannot hold children.
        TallyWorkbook book(dir.filePath(QStringLiteral("plain/x.xlsx")), QStringLiteral("2024-01-01"),
                           TallyWorkbook::Columns::List, dir.path());
        QVERIFY(book.begin());
        QVERIFY(book.addRow(TallyWorkbook::rowOf(*everyState().first())));
        QVERIFY(!book.close());
        // The error text starts with the name of the step that failed.
        QVERIFY2(book.errorText().startsWith(QStringLiteral("workbook_close")), qPrintable(book.errorText()));
    }

    // Links planted in temp at a fixed folder name and at a template-like name must never be
    // written through, whether the export is saved or cancelled.
    void plantedLinkIsNeverFollowed() {
        // Made before the temporary directory is redirected, so it lies outside it.
        QTemporaryDir victim;
        ExportRun e;
        QFile keep(victim.filePath(QStringLiteral("keep.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("mine");
        keep.close();
        // A link where a fixed export folder name would be, and one where ours might go.
        for (const QString& name : {QStringLiteral("com.velmoratech.TallyPhone.ExportExcel"),
                                    QStringLiteral("TallyPhone-export-XXXXXX")}) {
            // Both links point at victim, so writing through either would add files beside
            // keep.txt.
            QVERIFY(QFile::link(victim.path(), e.temp.filePath(name)));
        }
        // One saved run and one cancelled run, each expected to finish with its own result.
        for (bool pick : {true, false}) {
            e.choose([&, pick]() -> std::optional<QString> {
                return pick ? std::optional<QString>(e.destination()) : std::nullopt;
            });
            QCOMPARE(e.run(everyState(), Source::List), std::optional<bool>(pick));
        }
        // Victim still holds only keep.txt.
        QCOMPARE(QDir(victim.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
        // The planted link is left in place, neither removed nor replaced.
        QVERIFY(
            QFileInfo(e.temp.filePath(QStringLiteral("com.velmoratech.TallyPhone.ExportExcel"))).isSymLink());
        // Exactly the two planted links remain; each export's own folder is gone.
        QCOMPARE(e.leftInTemp().size(), 2);
    }

    // Two exports at once keep to their own folders.
    void exportsInFlightKeepApart() {
        ExportRun e;
        int asked = 0;
        // Answers are numbered in asking order, so the two files become out1 and out2 whichever
        // export asks first.
        e.choose([&] { return e.chosen.filePath(QStringLiteral("out%1.xlsx").arg(++asked)); });
        QPointer<TallyExporter> first = TallyExporter::exportExcel(e.presenter, everyState(), Source::List);
        QPointer<TallyExporter> second =
            TallyExporter::exportExcel(e.presenter, everyState(), Source::Generation);
        QVERIFY(first && second);
        // The folders already differ once both exportExcel calls have returned.
        QVERIFY(first->folderPath() != second->folderPath());
        QSignalSpy firstDone(first.data(), &TallyExporter::finished);
        QSignalSpy secondDone(second.data(), &TallyExporter::finished);
        // count() is checked first, because one export may have finished while the test waited on
        // the other.
        QVERIFY(firstDone.count() || firstDone.wait(60000));
        QVERIFY(secondDone.count() || secondDone.wait(60000));
        QCOMPARE(firstDone.first().first().toBool(), true);
        QCOMPARE(secondDone.first().first().toBool(), true);
        QStringList merges;
        for (const QString& name : {QStringLiteral("out1.xlsx"), QStringLiteral("out2.xlsx")}) {
            XlsxReader sheet;
            QVERIFY2(sheet.open(e.chosen.filePath(name)), qPrintable(sheet.error()));
            merges += sheet.merges();
        }
        merges.sort();
        // Sorted, since which file holds which layout depends on asking order; one Generation
        // layout and one List layout must both be present.
        QCOMPARE(merges, (QStringList{QStringLiteral("A1:D1"), QStringLiteral("A1:N1")}));
        QVERIFY(e.leftInTemp().isEmpty());
    }

    // A screen that goes away mid-export takes its export with it.
    void closedScreenStopsTheExport() {
        ExportRun e;
        e.choose([&] { return e.destination(); });
        // Placed in no window; the test deletes it while the export is still running.
        auto* screen = new UIViewController;
        TallyList many;
        // 20000 codes keep the writer busy, so the screen is gone before the chooser could be
        // asked.
        for (int i = 0; i < 20000; ++i) {
            many.append(exportCode(QStringLiteral("C%1").arg(i), i % 2, 1));
        }
        QVERIFY(TallyExporter::exportExcel(screen, many, Source::List));
        // Checked right after the delete: the export ends with no chooser call and no folder left
        // in temp.
        delete screen;
        QVERIFY(e.suggested.isEmpty());
        QVERIFY(e.leftInTemp().isEmpty());
    }

    // The real save dialog: it suggests the file's name, and accepting it puts the file there.
    void saveDialogSavesTheFile() {
        ExportRun e;
        // With the hook cleared, the real QFileDialog is shown.
        UIDocumentPickerViewController::setChooserForTesting({});
        QPointer<TallyExporter> exporter =
            TallyExporter::exportExcel(e.presenter, everyState(), Source::List);
        QVERIFY(exporter);
        QSignalSpy finished(exporter.data(), &TallyExporter::finished);
        // Finds the visible save dialog among the top-level widgets by its object name; null when
        // there is none.
        const auto findDialog = [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(widget);
                    dialog && dialog->objectName() == QLatin1String("documentPicker") &&
                    dialog->isVisible()) {
                    return dialog;
                }
            }
            return static_cast<QFileDialog*>(nullptr);
        };
        // The dialog opens once the writer thread is done.
        QTRY_VERIFY_WITH_TIMEOUT(findDialog(), 60000);
        QPointer<QFileDialog> dialog = findDialog();
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        const QString offeredName = QFileInfo(exporter->filePath()).fileName();
        // The preselected file ends with the exporter's file name.
        QVERIFY(dialog->selectedFiles().value(0).endsWith(offeredName));
        // Screenshots are saved for inspection, and each save must report success.
        QVERIFY(tally::testsupport::saveScreenshot(e.window.grab().toImage(),
                                                   QStringLiteral("export_window_behind_dialog")));
        QVERIFY(tally::testsupport::saveScreenshot(dialog->grab().toImage(),
                                                   QStringLiteral("export_save_dialog")));
        // The user keeps the suggested name and picks a folder.
        dialog->setDirectory(e.chosen.path());
        dialog->selectFile(offeredName);
        // accept is called by name, as a slot.
        QMetaObject::invokeMethod(dialog.data(), "accept");
        // Either finished already or it arrives within ten seconds.
        QVERIFY(finished.count() || finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(StatusOverlay::currentText(),
                 QStringLiteral("导出成功，前往【%1】查看").arg(QDir::toNativeSeparators(e.chosen.path())));
        XlsxReader sheet;
        QVERIFY2(sheet.open(e.chosen.filePath(offeredName)), qPrintable(sheet.error()));
        // Row 2 column 1 holds the first code, so the saved file is the complete workbook.
        QCOMPARE(sheet.cell(2, 1)->text, QStringLiteral("USED0001"));
    }
};

QTEST_MAIN(TestTallyExport)
#include "tst_TallyExport.moc"
