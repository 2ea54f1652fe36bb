#pragma once

#include <QByteArray>
#include <QString>
#include <array>

class TallyModel;
struct XlsxWriterLibrary;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The .xlsx workbook of a list of codes: a merged title row, a header row and one row per code,
// written in constant-memory mode, so a row goes to disk as soon as the next one starts and the
// memory used does not grow with the number of codes.
//
// Rows are prepared with rowOf() (on the thread that owns the records) and written with addRow()
// in their order; every library call may run on one other thread. Each step reports whether it
// worked; after the first failure the workbook writes nothing more and close() fails too.
class TallyWorkbook {
public:
    // The code list's fourteen columns, or the first four for the codes of one generation.
    enum class Columns { List, Generation };

    static constexpr int listColumnCount = 14;
    static constexpr int generationColumnCount = 4;
    static constexpr const char* titleText = "澜枢授权码管理记录";

    // One code as the sheet shows it: UTF-8 texts by column, and the two numbers that columns 6
    // and 7 hold when the code's record has an end time field (an empty one too). Column 0 (the row number)
    // is not stored.
    struct Row {
        std::array<QByteArray, listColumnCount> texts;
        bool hasEndtime = false;
        qint32 days = 0;
        qint32 launch = 0;
    };
    static Row rowOf(const TallyModel& model);
    // A time text without its last three characters ("2023-05-01 08:30:00" to "2023-05-01 08:30");
    // three characters or fewer give the empty text.
    static QString withoutSeconds(const QString& text);

    // tmpdir: where the library keeps its own scratch files (a private folder).
    TallyWorkbook(const QString& path, const QString& sheetName, Columns columns, const QString& tmpdir);
    ~TallyWorkbook();
    TallyWorkbook(const TallyWorkbook&) = delete;
    TallyWorkbook& operator=(const TallyWorkbook&) = delete;

    // Creates the workbook, its formats, widths, title and headers.
    bool begin();
    // Writes the next code's row.
    bool addRow(const Row& row);
    // Writes the file. Only a true result means the file is complete.
    bool close();

    int columnCount() const;
    // What went wrong first (empty while all is well).
    const QString& errorText() const { return m_error; }

private:
    bool check(int error, const char* step);
    bool fail(const QString& text);
    bool writeText(int row, int column, const QByteArray& text);

    QByteArray m_path;
    QByteArray m_sheetName;
    QByteArray m_tmpdir;
    Columns m_columns;
    const XlsxWriterLibrary* m_xlsx = nullptr; // set by begin()
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_worksheet = nullptr;
    lxw_format* m_titleFormat = nullptr;
    lxw_format* m_headerFormat = nullptr;
    lxw_format* m_cellFormat = nullptr;
    int m_nextRow = 0;
    bool m_closed = false;
    QString m_error;
};
