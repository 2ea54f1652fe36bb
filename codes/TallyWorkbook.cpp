#include "codes/TallyWorkbook.h"

#include "codes/XlsxWriterLibrary.h"
#include "kit/models/TallyModel.h"

#include <QFile>

namespace {

// Header of each column, in column order.
constexpr std::array<const char*, TallyWorkbook::listColumnCount> workbookHeaders = {
    "编号",     "授权码", "时长类型", "分组名称", "开始时间",  "到期时间", "剩余天数",
    "启动次数", "状态",   "开关",     "应用名称", "Bundle ID", "提示语",   "备注"};

struct WorkbookColumnWidth {
    int first;
    int last;
    double width;
};
// Column 0 keeps the library's default width.
constexpr std::array<WorkbookColumnWidth, 5> listColumnWidths = {
    {{1, 1, 30}, {2, 3, 20}, {4, 7, 20}, {8, 9, 15}, {10, 13, 35}}};
constexpr std::array<WorkbookColumnWidth, 2> generationColumnWidths = {{{1, 1, 30}, {2, 3, 20}}};

constexpr double workbookTitleHeight = 50;
constexpr double workbookHeaderHeight = 35;
constexpr double workbookCellHeight = 22;
constexpr int workbookFirstDataRow = 2;
constexpr int workbookDaysColumn = 6;
constexpr int workbookLaunchColumn = 7;

QByteArray workbookText(const std::optional<QString>& text) {
    return text ? text->toUtf8() : QByteArray();
}

lxw_format* makeWorkbookFormat(const XlsxWriterLibrary& xlsx, lxw_workbook* workbook, bool bold,
                               double size) {
    lxw_format* format = xlsx.workbook_add_format(workbook);
    if (!format) {
        return nullptr;
    }
    if (bold) {
        xlsx.format_set_bold(format);
    }
    xlsx.format_set_font_size(format, size);
    xlsx.format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    xlsx.format_set_align(format, LXW_ALIGN_CENTER);
    xlsx.format_set_border(format, LXW_BORDER_THIN);
    return format;
}

} // namespace

QString TallyWorkbook::withoutSeconds(const QString& text) {
    return text.size() > 3 ? text.left(text.size() - 3) : QString();
}

TallyWorkbook::Row TallyWorkbook::rowOf(const TallyModel& model) {
    Row row;
    row.texts[1] = workbookText(model.tally());
    row.texts[2] = workbookText(model.unitdis());
    if (model.group()) {
        row.texts[3] = workbookText(model.group()->name());
    }
    if (model.begintime()) {
        row.texts[4] = withoutSeconds(*model.begintime()).toUtf8();
    }
    // The service sends the end time of a code never started as an empty text: it has no end to
    // show, but its days left and its starts are still numbers (0 days, the launches so far), so
    // a sheet sorted or summed by them counts it. Only a record without the field at all has none.
    row.hasEndtime = model.endtime().has_value();
    if (row.hasEndtime) {
        row.texts[5] = withoutSeconds(*model.endtime()).toUtf8();
        row.days = model.days();
        row.launch = model.launch();
    }
    row.texts[8] = model.state() == 1 ? QByteArrayLiteral("已用") : QByteArrayLiteral("未用");
    row.texts[9] = model.open() == 1 ? QByteArrayLiteral("开启") : QByteArrayLiteral("关闭");
    if (model.appInfo()) {
        row.texts[10] = workbookText(model.appInfo()->name());
        row.texts[11] = workbookText(model.appInfo()->appid());
    }
    row.texts[12] = workbookText(model.hint());
    row.texts[13] = workbookText(model.remark());
    return row;
}

TallyWorkbook::TallyWorkbook(const QString& path, const QString& sheetName, Columns columns,
                             const QString& tmpdir)
    : m_path(QFile::encodeName(path)), m_sheetName(sheetName.toUtf8()), m_tmpdir(QFile::encodeName(tmpdir)),
      m_columns(columns) {}

TallyWorkbook::~TallyWorkbook() {
    // An unfinished workbook is still freed; whatever it writes is left in the private folder,
    // which its owner removes.
    if (m_workbook && !m_closed) {
        m_xlsx->workbook_close(m_workbook);
    }
}

int TallyWorkbook::columnCount() const {
    return m_columns == Columns::List ? listColumnCount : generationColumnCount;
}

bool TallyWorkbook::fail(const QString& text) {
    if (m_error.isEmpty()) {
        m_error = text;
    }
    return false;
}

bool TallyWorkbook::check(int error, const char* step) {
    if (error == LXW_NO_ERROR) {
        return true;
    }
    return fail(QStringLiteral("%1: %2").arg(QLatin1String(step),
                                             QString::fromUtf8(m_xlsx->lxw_strerror(lxw_error(error)))));
}

bool TallyWorkbook::writeText(int row, int column, const QByteArray& text) {
    // An empty text with a format is a blank cell that keeps the border.
    return check(m_xlsx->worksheet_write_string(m_worksheet, lxw_row_t(row), lxw_col_t(column),
                                                text.constData(), m_cellFormat),
                 "worksheet_write_string");
}

bool TallyWorkbook::begin() {
    if (m_workbook || !m_error.isEmpty()) {
        return fail(QStringLiteral("workbook begun twice"));
    }
    m_xlsx = XlsxWriterLibrary::get();
    if (!m_xlsx) {
        return fail(QStringLiteral("libxlsxwriter could not be loaded"));
    }
    lxw_workbook_options options{};
    // Each row is flushed when the next begins; the library's scratch files stay in our folder.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_tmpdir.data();
    m_workbook = m_xlsx->workbook_new_opt(m_path.constData(), &options);
    if (!m_workbook) {
        return fail(QStringLiteral("workbook_new failed"));
    }
    m_worksheet = m_xlsx->workbook_add_worksheet(m_workbook, m_sheetName.constData());
    if (!m_worksheet) {
        return fail(QStringLiteral("workbook_add_worksheet refused the sheet name"));
    }
    m_titleFormat = makeWorkbookFormat(*m_xlsx, m_workbook, true, 18);
    m_headerFormat = makeWorkbookFormat(*m_xlsx, m_workbook, false, 14);
    m_cellFormat = makeWorkbookFormat(*m_xlsx, m_workbook, false, 13);
    if (!m_titleFormat || !m_headerFormat || !m_cellFormat) {
        return fail(QStringLiteral("workbook_add_format failed"));
    }
    const auto setWidths = [this](const auto& widths) {
        for (const WorkbookColumnWidth& w : widths) {
            if (!check(m_xlsx->worksheet_set_column(m_worksheet, lxw_col_t(w.first), lxw_col_t(w.last),
                                                    w.width, nullptr),
                       "worksheet_set_column")) {
                return false;
            }
        }
        return true;
    };
    if (!(m_columns == Columns::List ? setWidths(listColumnWidths) : setWidths(generationColumnWidths))) {
        return false;
    }
    const int lastColumn = columnCount() - 1;
    // Rows go out in order in constant-memory mode, so each row's height and format are set
    // before its cells.
    if (!check(m_xlsx->worksheet_set_row(m_worksheet, 0, workbookTitleHeight, m_titleFormat),
               "worksheet_set_row") ||
        !check(m_xlsx->worksheet_merge_range(m_worksheet, 0, 0, 0, lxw_col_t(lastColumn), titleText,
                                             m_titleFormat),
               "worksheet_merge_range") ||
        !check(m_xlsx->worksheet_set_row(m_worksheet, 1, workbookHeaderHeight, m_headerFormat),
               "worksheet_set_row")) {
        return false;
    }
    for (int column = 0; column <= lastColumn; ++column) {
        if (!check(m_xlsx->worksheet_write_string(m_worksheet, 1, lxw_col_t(column),
                                                  workbookHeaders[size_t(column)], m_headerFormat),
                   "worksheet_write_string")) {
            return false;
        }
    }
    m_nextRow = workbookFirstDataRow;
    return true;
}

bool TallyWorkbook::addRow(const Row& row) {
    if (!m_worksheet || !m_error.isEmpty() || m_closed) {
        return fail(QStringLiteral("workbook not open"));
    }
    const int r = m_nextRow;
    const int number = r - workbookFirstDataRow + 1;
    if (!check(m_xlsx->worksheet_set_row(m_worksheet, lxw_row_t(r), workbookCellHeight, m_cellFormat),
               "worksheet_set_row") ||
        !check(m_xlsx->worksheet_write_number(m_worksheet, lxw_row_t(r), 0, number, m_cellFormat),
               "worksheet_write_number")) {
        return false;
    }
    const int columns = columnCount();
    for (int column = 1; column < columns; ++column) {
        if (row.hasEndtime && (column == workbookDaysColumn || column == workbookLaunchColumn)) {
            const double value = column == workbookDaysColumn ? row.days : row.launch;
            if (!check(m_xlsx->worksheet_write_number(m_worksheet, lxw_row_t(r), lxw_col_t(column), value,
                                                      m_cellFormat),
                       "worksheet_write_number")) {
                return false;
            }
        } else if (!writeText(r, column, row.texts[size_t(column)])) {
            return false;
        }
    }
    ++m_nextRow;
    return true;
}

bool TallyWorkbook::close() {
    if (!m_workbook || m_closed) {
        return fail(QStringLiteral("workbook not open"));
    }
    m_closed = true;
    // The file is only written here: a place that cannot be written shows up now, and a step
    // that failed before leaves no file that counts.
    const bool written = check(m_xlsx->workbook_close(m_workbook), "workbook_close");
    m_workbook = nullptr;
    m_worksheet = nullptr;
    return written && m_error.isEmpty();
}
