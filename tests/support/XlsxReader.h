#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// Reads back what the tests need of an .xlsx file: the first sheet's cells with their formats,
// merges, column widths and row heights. It opens the zip with minizip and reads the XML parts
// itself; nothing else is involved.
class XlsxReader {
public:
    struct Format {
        bool bold = false;
        double fontSize = 0;
        QString horizontal;
        QString vertical;
        // A thin border on the left, right, top and bottom.
        bool thinBorder = false;
    };
    struct Cell {
        enum class Type { Blank, Text, Number };
        Type type = Type::Blank;
        QString text;
        double number = 0;
        int style = 0;
    };
    struct Row {
        double height = 0;
        // The row's own format, or -1.
        int style = -1;
    };

    // False (and error()) when the file is no readable workbook.
    bool open(const QString& path);
    const QString& error() const { return m_error; }

    QStringList entryNames() const { return m_entries.keys(); }
    QStringList sheetNames() const { return m_sheetNames; }
    std::optional<Cell> cell(int row, int column) const;
    int rowCount() const { return m_rowCount; }
    std::optional<Row> row(int row) const;
    // "A1:N1" and so on.
    QStringList merges() const { return m_merges; }
    // Width of each column that the sheet sets, in characters as the writer set it.
    QMap<int, double> columnWidths() const { return m_widths; }
    Format format(int style) const { return m_formats.value(style); }

private:
    bool fail(const QString& text);
    bool readStyles(const QByteArray& xml);
    bool readSheet(const QByteArray& xml);

    QString m_error;
    QMap<QString, QByteArray> m_entries;
    QStringList m_sheetNames;
    QStringList m_sharedStrings;
    QMap<QPair<int, int>, Cell> m_cells;
    QMap<int, Row> m_rows;
    int m_rowCount = 0;
    QStringList m_merges;
    QMap<int, double> m_widths;
    QList<Format> m_formats;
};
