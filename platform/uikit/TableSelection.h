#pragma once

#include "platform/uikit/IndexPath.h"

#include <QList>
#include <QSet>
#include <optional>
#include <vector>

namespace platform {

// The selected rows of a table, in the order they were selected. Selecting every row keeps one
// entry, the rows each section had at that moment, instead of one entry per row: the rows the
// user deselects afterwards are kept as exceptions, and rows selected again after that follow in
// tap order. So selecting a million rows costs what selecting one does, and only reading the
// whole selection out grows with it.
//
// Order: without a select-all, tap order. After one: every row it took, in row order, less the
// ones deselected since, then the rows selected since, in tap order. That is the order in which a
// list that copies its rows on select-all names its selection.
class TableSelection {
public:
    bool contains(const IndexPath& indexPath) const {
        return m_pickedSet.contains(indexPath) || (inEveryRow(indexPath) && !m_excepted.contains(indexPath));
    }
    // false when the row was selected already.
    bool add(const IndexPath& indexPath);
    // false when the row was not selected.
    bool remove(const IndexPath& indexPath);
    // Every row of sections 0.. with these row counts; what was selected before goes.
    void selectEveryRow(std::vector<int> rowsPerSection);
    void clear();

    bool isEmpty() const { return count() == 0; }
    qsizetype count() const { return m_everyRowCount - m_excepted.size() + m_picked.size(); }
    std::optional<IndexPath> first() const;
    // The whole selection in its order; costs one entry per selected row.
    QList<IndexPath> ordered() const;

private:
    bool inEveryRow(const IndexPath& indexPath) const {
        return indexPath.section >= 0 && std::size_t(indexPath.section) < m_everyRow.size() &&
               indexPath.row >= 0 && indexPath.row < m_everyRow[std::size_t(indexPath.section)];
    }

    // The rows per section a select-all took; empty without one.
    std::vector<int> m_everyRow;
    qsizetype m_everyRowCount = 0;
    // Rows of m_everyRow deselected since (also when selected again: they then sit in m_picked).
    QSet<IndexPath> m_excepted;
    // Rows selected one by one, in tap order.
    QList<IndexPath> m_picked;
    QSet<IndexPath> m_pickedSet;
};

} // namespace platform
