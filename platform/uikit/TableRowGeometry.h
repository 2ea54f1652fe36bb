#pragma once

#include "platform/uikit/IndexPath.h"

#include <optional>
#include <vector>

namespace platform {

// Where a table's sections and rows lie, in content coordinates. A section whose rows all have one
// height places them by arithmetic and stores nothing per row; otherwise it keeps its rows'
// cumulative heights. Either way the row at a point and the rows in a band are found without a
// walk over the rows: 100,000 rows cost no more per frame than 20.
class TableRowGeometry {
public:
    class Section {
    public:
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;

        double rowsTop() const { return top + headerHeight; }
        double rowsHeight() const { return rowTop(m_rows); }
        double bottom() const { return rowsTop() + rowsHeight() + footerHeight; }
        int rowCount() const { return m_rows; }
        // Row r spans rowsTop() + rowTop(r) .. rowsTop() + rowTop(r + 1); r runs to rowCount().
        double rowTop(int row) const {
            return m_uniformHeight >= 0 ? row * m_uniformHeight : m_edges[size_t(row)];
        }
        double rowHeight(int row) const { return rowTop(row + 1) - rowTop(row); }
        // The first row that ends below `local` (a height over rowsTop()); rowCount() when none.
        int firstRowEndingBelow(double local) const;

        // `rows` rows of one (sane) height.
        void setUniformRows(int rows, double height);
        // Rows of one (sane) height after the last one; they stay arithmetic where the section's
        // rows already have that height.
        void appendUniformRows(int count, double height) {
            if (m_uniformHeight == height || m_rows == 0) {
                m_uniformHeight = height;
                m_rows += count;
            } else {
                appendRows(count, [height](int) { return height; });
            }
        }
        // `rows` rows of the (sane) heights heightOf(r) gives. The heights array is refilled in
        // place: a reload of a long list does not free, allocate and zero megabytes each time.
        // heightOf answers a negative value when the section's owner went away during the call:
        // nothing of the section is touched after that.
        template <typename HeightOf> void setRows(int rows, HeightOf heightOf) {
            m_uniformHeight = -1;
            m_rows = 0;
            m_edges.resize(size_t(rows) + 1);
            m_edges[0] = 0;
            appendRows(rows, heightOf);
        }
        // Rows after the last one, in either kind of section: a uniform one takes them as they come.
        template <typename HeightOf> void appendRows(int count, HeightOf heightOf) {
            if (m_uniformHeight >= 0) {
                storeEdges();
            }
            const int total = m_rows + count;
            m_edges.resize(size_t(total) + 1);
            double edge = m_edges[size_t(m_rows)];
            for (int r = m_rows; r < total; ++r) {
                const double height = heightOf(r);
                if (height < 0) {
                    return;
                }
                edge += height;
                m_edges[size_t(r) + 1] = edge;
            }
            m_rows = total;
        }

    private:
        // Turns a uniform section into one with stored heights.
        void storeEdges();

        int m_rows = 0;
        // Every row's height; negative when the rows' edges are in m_edges.
        double m_uniformHeight = -1;
        std::vector<double> m_edges{0.0};
    };

    // A row with a height that reaches into a band, in content coordinates.
    struct RowSpan {
        IndexPath indexPath;
        double y;
        double height;
    };

    // Heights come from screen code; a negative or broken value must not bend the layout.
    static double sane(double height);

    int sectionCount() const { return int(m_sections.size()); }
    const Section& section(int section) const { return m_sections[size_t(section)]; }
    Section& section(int section) { return m_sections[size_t(section)]; }
    // Keeps the sections' row arrays for the next fill.
    void resize(int sections) { m_sections.resize(size_t(sections)); }
    // Empties the sections from `first` on.
    void clearFrom(int first);

    // 0 for a section that does not exist.
    int rowCount(int section) const;
    bool contains(const IndexPath& indexPath) const;
    // The first section ending below y; sectionCount() when there is none.
    int sectionAt(double y) const;
    std::optional<IndexPath> rowAt(double y) const;
    // The rows and the sections that lie (at least partly) between top and bottom.
    void collectVisible(double top, double bottom, std::vector<RowSpan>& rows,
                        std::vector<int>& sections) const;

private:
    std::vector<Section> m_sections;
};

} // namespace platform
