/*
 * Reads an .xlsx file back for tests: open loads every zip entry into memory, takes the sheet
 * names from xl/workbook.xml and the shared strings, then parses xl/styles.xml and
 * xl/worksheets/sheet1.xml into the maps the accessors return. Shared strings must be read before
 * the sheet, because text cells refer to them by index. Each failure goes through fail, which
 * stores the message for error(); open stops at the first one.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QXmlStreamReader>
#include <cmath>
#include <unzip.h>

namespace {

// "C12" -> (11, 2)
std::optional<QPair<int, int>> xlsxCellRef(QStringView ref) {
    // Leading uppercase letters form the column in bijective base 26: "C" is 3, "AA" is 26 + 1 =
    // 27. For "C12" that gives column 3, row 12, returned 0-based as (11, 2). No letters, a
    // non-numeric rest or a row below 1 gives nullopt.
    int column = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isUpper()) {
        column = column * 26 + (ref[i].unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok || row < 1) {
        return std::nullopt;
    }
    return QPair<int, int>(row - 1, column - 1);
}

} // namespace

bool XlsxReader::fail(const QString& text) {
    m_error = text;
    return false;
}

bool XlsxReader::open(const QString& path) {
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        return fail(QStringLiteral("not a zip file"));
    }
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        char name[512];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            unzClose(zip);
            return fail(QStringLiteral("unreadable zip entry"));
        }
        // The buffer is sized from the directory's uncompressed size and read in one call, skipped
        // for empty entries. A short read, or a CRC mismatch reported on close, fails as a damaged
        // entry.
        QByteArray data(qsizetype(info.uncompressed_size), '\0');
        const int read = data.isEmpty() ? 0 : unzReadCurrentFile(zip, data.data(), unsigned(data.size()));
        // Closing checks the entry's CRC.
        const int closed = unzCloseCurrentFile(zip);
        if (read != data.size() || closed != UNZ_OK) {
            unzClose(zip);
            return fail(QStringLiteral("damaged zip entry %1").arg(QString::fromUtf8(name)));
        }
        m_entries.insert(QString::fromUtf8(name), data);
        status = unzGoToNextFile(zip);
    }
    unzClose(zip);
    // Any status other than end of list means the walk through the directory broke off.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        return fail(QStringLiteral("damaged zip directory"));
    }

    // A missing workbook part reads as empty data and finds no sheet. Every sheet element adds its
    // name, in document order.
    QXmlStreamReader workbook(m_entries.value(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd()) {
        if (workbook.readNext() == QXmlStreamReader::StartElement &&
            workbook.name() == QLatin1String("sheet")) {
            m_sheetNames.append(workbook.attributes().value(QLatin1String("name")).toString());
        }
    }
    if (m_sheetNames.isEmpty()) {
        return fail(QStringLiteral("no sheet in xl/workbook.xml"));
    }
    // The shared strings part is optional. Each si becomes one string joining all its t elements,
    // so rich-text runs read as one; its position in the list is the index that cells of type "s"
    // carry.
    if (m_entries.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader strings(m_entries.value(QStringLiteral("xl/sharedStrings.xml")));
        while (!strings.atEnd()) {
            if (strings.readNext() == QXmlStreamReader::StartElement &&
                strings.name() == QLatin1String("si")) {
                QString text;
                while (!(strings.readNext() == QXmlStreamReader::EndElement &&
                         strings.name() == QLatin1String("si")) &&
                       !strings.atEnd()) {
                    if (strings.isStartElement() && strings.name() == QLatin1String("t")) {
                        text += strings.readElementText();
                    }
                }
                m_sharedStrings.append(text);
            }
        }
    }
    return readStyles(m_entries.value(QStringLiteral("xl/styles.xml"))) &&
           readSheet(m_entries.value(QStringLiteral("xl/worksheets/sheet1.xml")));
}

// Walks the styles once, remembering which section it is in. Fonts and borders are collected in
// order because each cell format points at them by index; only xf elements under cellXfs become
// formats, so a cell's s attribute indexes m_formats directly. cellStyleXfs is tracked so that its
// xf elements are left out.
bool XlsxReader::readStyles(const QByteArray& xml) {
    struct Font {
        bool bold = false;
        double size = 0;
    };
    QList<Font> fonts;
    QList<bool> thinBorders;
    QXmlStreamReader r(xml);
    QString section;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView name = r.name();
            if (name == QLatin1String("fonts") || name == QLatin1String("borders") ||
                name == QLatin1String("cellXfs") || name == QLatin1String("cellStyleXfs")) {
                section = name.toString();
            } else if (section == QLatin1String("fonts") && name == QLatin1String("font")) {
                fonts.append(Font());
            } else if (section == QLatin1String("fonts") && name == QLatin1String("b") && !fonts.isEmpty()) {
                fonts.last().bold = true;
            } else if (section == QLatin1String("fonts") && name == QLatin1String("sz") && !fonts.isEmpty()) {
                fonts.last().size = r.attributes().value(QLatin1String("val")).toDouble();
            } else if (section == QLatin1String("borders") && name == QLatin1String("border")) {
                // A border starts thin and stays so only while every left, right, top and bottom
                // child has style "thin"; one side with no style makes it false, while an absent
                // side element leaves it unchanged.
                thinBorders.append(true);
            } else if (section == QLatin1String("borders") && !thinBorders.isEmpty() &&
                       (name == QLatin1String("left") || name == QLatin1String("right") ||
                        name == QLatin1String("top") || name == QLatin1String("bottom"))) {
                thinBorders.last() = thinBorders.last() &&
                                     r.attributes().value(QLatin1String("style")) == QLatin1String("thin");
            } else if (section == QLatin1String("cellXfs") && name == QLatin1String("xf")) {
                Format format;
                const int font = r.attributes().value(QLatin1String("fontId")).toInt();
                const int border = r.attributes().value(QLatin1String("borderId")).toInt();
                format.bold = fonts.value(font).bold;
                format.fontSize = fonts.value(font).size;
                format.thinBorder = thinBorders.value(border);
                m_formats.append(format);
            } else if (section == QLatin1String("cellXfs") && name == QLatin1String("alignment") &&
                       !m_formats.isEmpty()) {
                m_formats.last().horizontal = r.attributes().value(QLatin1String("horizontal")).toString();
                m_formats.last().vertical = r.attributes().value(QLatin1String("vertical")).toString();
            }
        }
    }
    // A missing styles part gives no formats and fails here too.
    if (r.hasError() || m_formats.isEmpty()) {
        return fail(QStringLiteral("unreadable xl/styles.xml"));
    }
    return true;
}

bool XlsxReader::readSheet(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) {
            continue;
        }
        const QStringView name = r.name();
        const auto attrs = r.attributes();
        if (name == QLatin1String("col")) {
            const int min = attrs.value(QLatin1String("min")).toInt();
            const int max = attrs.value(QLatin1String("max")).toInt();
            for (int c = min; c <= max; ++c) {
                // The file adds the default font's 5-pixel padding (of 7-pixel digits) to the
                // width as set; take it off again.
                const double stored = attrs.value(QLatin1String("width")).toDouble();
                // Column ranges are 1-based in the file and stored 0-based, each with the same
                // width. Example: a stored width of 10.71 minus 5/7 (0.714) gives 9.996, which
                // rounds to 10.00.
                m_widths.insert(c - 1, std::round((stored - 5.0 / 7.0) * 100.0) / 100.0);
            }
        } else if (name == QLatin1String("row")) {
            Row row;
            row.height = attrs.value(QLatin1String("ht")).toDouble();
            // The row's s attribute counts only with customFormat "1"; otherwise style stays -1.
            // rowCount is one past the highest row index seen, so rows 1 and 5 alone give 5.
            if (attrs.value(QLatin1String("customFormat")) == QLatin1String("1")) {
                row.style = attrs.value(QLatin1String("s")).toInt();
            }
            const int index = attrs.value(QLatin1String("r")).toInt() - 1;
            m_rows.insert(index, row);
            m_rowCount = std::max(m_rowCount, index + 1);
        } else if (name == QLatin1String("mergeCell")) {
            m_merges.append(attrs.value(QLatin1String("ref")).toString());
        } else if (name == QLatin1String("c")) {
            const auto ref = xlsxCellRef(attrs.value(QLatin1String("r")));
            if (!ref) {
                return fail(QStringLiteral("bad cell reference"));
            }
            Cell cell;
            cell.style = attrs.value(QLatin1String("s")).toInt();
            const QString type = attrs.value(QLatin1String("t")).toString();
            // Reads the cell's children up to its end tag. A v is read according to the cell's t:
            // "s" indexes the shared strings (an unknown index gives empty text), "str" is the
            // text itself, anything else is parsed as a number; t elements of an inline string are
            // appended. A cell with no value stays Blank but keeps its style.
            while (!(r.readNext() == QXmlStreamReader::EndElement && r.name() == QLatin1String("c")) &&
                   !r.atEnd()) {
                if (!r.isStartElement()) {
                    continue;
                }
                if (r.name() == QLatin1String("v")) {
                    const QString value = r.readElementText();
                    if (type == QLatin1String("s")) {
                        cell.type = Cell::Type::Text;
                        cell.text = m_sharedStrings.value(value.toInt());
                    } else if (type == QLatin1String("str")) {
                        cell.type = Cell::Type::Text;
                        cell.text = value;
                    } else {
                        cell.type = Cell::Type::Number;
                        cell.number = value.toDouble();
                    }
                } else if (r.name() == QLatin1String("t")) {
                    cell.type = Cell::Type::Text;
                    cell.text += r.readElementText();
                }
            }
            m_cells.insert(*ref, cell);
        }
    }
    if (r.hasError()) {
        return fail(QStringLiteral("unreadable sheet: %1").arg(r.errorString()));
    }
    return true;
}

// A cell the sheet never wrote gives nullopt, unlike a written but empty cell, which comes back
// Blank.
std::optional<XlsxReader::Cell> XlsxReader::cell(int row, int column) const {
    const auto it = m_cells.constFind(QPair<int, int>(row, column));
    return it == m_cells.constEnd() ? std::nullopt : std::optional<Cell>(*it);
}

std::optional<XlsxReader::Row> XlsxReader::row(int row) const {
    const auto it = m_rows.constFind(row);
    return it == m_rows.constEnd() ? std::nullopt : std::optional<Row>(*it);
}
