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
    return height > maxRowHeight && std::isfinite(height) ? maxRowHeight : 0;
}

void TableRowGeometry::clearFrom(int first) {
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
    if (local < 0 || local >= sec.rowEdges.back()) {
        return std::nullopt;
    }
    const int r = int(std::upper_bound(sec.rowEdges.begin() + 1, sec.rowEdges.end(), local) -
                      (sec.rowEdges.begin() + 1));
    return IndexPath{s, r};
}

void TableRowGeometry::collectVisible(double top, double bottom, std::vector<RowSpan>& rows,
                                      std::vector<int>& sections) const {
    for (int s = sectionAt(top); s < int(m_sections.size()) && m_sections[size_t(s)].top < bottom; ++s) {
        sections.push_back(s);
        const Section& sec = m_sections[size_t(s)];
        const double rowsTop = sec.rowsTop();
        const auto& edges = sec.rowEdges;
        int r = int(std::upper_bound(edges.begin() + 1, edges.end(), top - rowsTop) - (edges.begin() + 1));
        for (; r < sec.rowCount() && rowsTop + edges[size_t(r)] < bottom; ++r) {
            const double h = edges[size_t(r) + 1] - edges[size_t(r)];
            if (h > 0) {
                rows.push_back({IndexPath{s, r}, rowsTop + edges[size_t(r)], h});
            }
        }
    }
}

} // namespace platform
