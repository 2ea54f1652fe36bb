/*
 * Stores the selection as a select-all snapshot of row counts per section, a set of snapshot rows
 * deselected since, and a tap-ordered list plus set of rows picked one by one. add and remove send
 * each row to the part that holds it, which keeps count() equal to the snapshot total minus the
 * exceptions plus the picks.
 */
#include "platform/uikit/TableSelection.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace platform {

bool TableSelection::add(const IndexPath& indexPath) {
    if (contains(indexPath)) {
        return false;
    }
    // A row select-all took and the user deselected stays an exception: it now sits among the
    // rows picked one by one, in tap order.
    m_picked.append(indexPath);
    m_pickedSet.insert(indexPath);
    return true;
}

bool TableSelection::remove(const IndexPath& indexPath) {
    // A picked row leaves both the list and the set. A snapshot row becomes an exception, and that
    // exception stays even if the row is later picked again.
    if (m_pickedSet.remove(indexPath)) {
        m_picked.removeOne(indexPath);
        return true;
    }
    if (inEveryRow(indexPath) && !m_excepted.contains(indexPath)) {
        m_excepted.insert(indexPath);
        return true;
    }
    return false;
}

void TableSelection::selectEveryRow(std::vector<int> rowsPerSection) {
    clear();
    // Negative counts become 0 so they cannot lower the total: {3, -1, 2} gives 5 rows.
    for (int& rows : rowsPerSection) {
        rows = std::max(rows, 0);
    }
    m_everyRowCount = std::accumulate(rowsPerSection.begin(), rowsPerSection.end(), qsizetype(0));
    m_everyRow = std::move(rowsPerSection);
}

void TableSelection::clear() {
    m_everyRow.clear();
    m_everyRowCount = 0;
    m_excepted.clear();
    m_picked.clear();
    m_pickedSet.clear();
}

std::optional<IndexPath> TableSelection::first() const {
    // The snapshot comes first in order, so it is scanned only while it still holds a row that is
    // not an exception.
    if (m_everyRowCount > m_excepted.size()) {
        for (int section = 0; section < int(m_everyRow.size()); ++section) {
            for (int row = 0; row < m_everyRow[std::size_t(section)]; ++row) {
                if (!m_excepted.contains(IndexPath{section, row})) {
                    return IndexPath{section, row};
                }
            }
        }
    }
    if (m_picked.isEmpty()) {
        return std::nullopt;
    }
    return m_picked.first();
}

QList<IndexPath> TableSelection::ordered() const {
    QList<IndexPath> rows;
    rows.reserve(count());
    for (int section = 0; section < int(m_everyRow.size()); ++section) {
        for (int row = 0; row < m_everyRow[std::size_t(section)]; ++row) {
            if (m_excepted.isEmpty() || !m_excepted.contains(IndexPath{section, row})) {
                rows.append(IndexPath{section, row});
            }
        }
    }
    rows.append(m_picked);
    return rows;
}

} // namespace platform
