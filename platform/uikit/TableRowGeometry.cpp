/*
 * Finds a section by binary search over the section bottoms, which must not decrease from one
 * section to the next. A row inside a section is found by division when heights are uniform, or by
 * binary search over the stored edges. collectVisible walks only from the first section and row
 * reaching into the band to the last one starting above its bottom.
 */
#include "platform/uikit/TableRowGeometry.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
constexpr double maxRowHeight = 1e6;
} // namespace

double TableRowGeometry::sane(double height) {
    // The usual height passes the first test; NaN, negatives and infinities fall through to 0.
    if (height >= 0 && height <= maxRowHeight) {
        return height;
    }
    // Only finite heights above the cap are clamped: 2e7 gives 1e6.
    return height > maxRowHeight && std::isfinite(height) ? maxRowHeight : 0;
}

int TableRowGeometry::Section::firstRowEndingBelow(double local) const {
    if (m_uniformHeight < 0) {
        // upper_bound over the row ends edges[1..rows] finds the first end above local. With edges
        // 0, 10, 30, 60 and local 10 it finds end 30, which is row 1, so a point exactly on an
        // edge belongs to the row below it.
        return int(std::upper_bound(m_edges.begin() + 1, m_edges.begin() + m_rows + 1, local) -
                   (m_edges.begin() + 1));
    }
    if (local < 0) {
        return 0;
    }
    if (m_uniformHeight == 0) {
        return m_rows;
    }
    // Row r ends at (r + 1) * height; the division's rounding is settled against that edge.
    const double quotient = std::floor(local / m_uniformHeight);
    // Past the last row; this also covers quotients too large for an int.
    if (quotient >= m_rows) {
        return m_rows;
    }
    int r = int(quotient);
    // 0.3 / 0.1 floors to 2, and rowTop(3) = 3 × 0.1 = 0.30000000000000004 > 0.3, so row 2 is
    // kept, which matches the multiplied edge that rowTop uses.
    while (r > 0 && rowTop(r) > local) {
        --r;
    }
    while (r < m_rows && rowTop(r + 1) <= local) {
        ++r;
    }
    return r;
}

void TableRowGeometry::Section::setUniformRows(int rows, double height) {
    m_rows = rows;
    m_uniformHeight = height;
}

void TableRowGeometry::Section::storeEdges() {
    m_edges.resize(size_t(m_rows) + 1);
    for (int r = 0; r <= m_rows; ++r) {
        m_edges[size_t(r)] = r * m_uniformHeight;
    }
    // Switched only after the edges are filled, because rowTop reads the uniform height until
    // then.
    m_uniformHeight = -1;
}

void TableRowGeometry::clearFrom(int first) {
    // Keeps the vector's length; first must lie in 0..sectionCount().
    std::fill(m_sections.begin() + first, m_sections.end(), Section{});
}

int TableRowGeometry::rowCount(int section) const {
    if (section < 0 || section >= int(m_sections.size())) {
        return 0;
    }
    return m_sections[size_t(section)].rowCount();
}

bool TableRowGeometry::contains(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < int(m_sections.size()) && indexPath.row >= 0 &&
           indexPath.row < m_sections[size_t(indexPath.section)].rowCount();
}

int TableRowGeometry::sectionAt(double y) const {
    auto it = std::partition_point(m_sections.begin(), m_sections.end(),
                                   [y](const Section& sec) { return sec.bottom() <= y; });
    return int(it - m_sections.begin());
}

std::optional<IndexPath> TableRowGeometry::rowAt(double y) const {
    const int s = sectionAt(y);
    if (s >= int(m_sections.size())) {
        return std::nullopt;
    }
    const Section& sec = m_sections[size_t(s)];
    const double local = y - sec.rowsTop();
    // A point in a section's header or footer gives no row.
    if (local < 0 || local >= sec.rowsHeight()) {
        return std::nullopt;
    }
    return IndexPath{s, sec.firstRowEndingBelow(local)};
}

void TableRowGeometry::collectVisible(double top, double bottom, std::vector<RowSpan>& rows,
                                      std::vector<int>& sections) const {
    for (int s = sectionAt(top); s < int(m_sections.size()) && m_sections[size_t(s)].top < bottom; ++s) {
        sections.push_back(s);
        const Section& sec = m_sections[size_t(s)];
        const double rowsTop = sec.rowsTop();
        for (int r = sec.firstRowEndingBelow(top - rowsTop);
             r < sec.rowCount() && rowsTop + sec.rowTop(r) < bottom; ++r) {
            const double h = sec.rowHeight(r);
            // Rows of zero height are left out, so every span returned has some area.
            if (h > 0) {
                rows.push_back({IndexPath{s, r}, rowsTop + sec.rowTop(r), h});
            }
        }
    }
}

} // namespace platform
