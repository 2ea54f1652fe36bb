#pragma once

#include "platform/uikit/IndexPath.h"

#include <optional>
#include <vector>

namespace platform {

// Where a table's sections and rows lie, in content coordinates. Each section keeps its rows'
// cumulative heights, so the row at a point and the rows in a band are found by binary search:
// 100,000 rows cost no more per frame than 20.
class TableRowGeometry {
public:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        // Row i spans rowsTop + rowEdges[i] .. rowsTop + rowEdges[i + 1].
        std::vector<double> rowEdges{0.0};
        double rowsTop() const { return top + headerHeight; }
        double bottom() const { return rowsTop() + rowEdges.back() + footerHeight; }
        int rowCount() const { return int(rowEdges.size()) - 1; }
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
    // Keeps the sections' row arrays: a reload of a long list refills them in place instead of
    // freeing, allocating and zeroing megabytes each time.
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
