/*
 * Keeps off-screen cells per reuse identifier as guarded pointers. dequeue hands out the last kept
 * cell before asking the identifier's factory for a new one. Each list is capped at the larger of
 * 8 and the room keepRoomFor asked for. Recycled cells stay shown until hideRecycled runs, and
 * forget drops a cell that is back on screen.
 */
#include "platform/uikit/TableCellPool.h"

#include "platform/uikit/UITableViewCell.h"

#include <algorithm>

namespace platform {

void TableCellPool::registerClass(const QString& identifier, std::function<UITableViewCell*()> factory) {
    m_factories.insert(identifier, std::move(factory));
}

UITableViewCell* TableCellPool::dequeue(const QString& identifier, QWidget* owner) {
    auto it = m_pool.find(identifier);
    if (it != m_pool.end()) {
        while (!it->isEmpty()) {
            // Cells deleted while pooled read as null and are skipped; taking from the end hands
            // out the most recently recycled cell first.
            UITableViewCell* cell = it->takeLast().data();
            if (cell) {
                cell->prepareForReuse();
                return cell;
            }
        }
    }
    const auto factory = m_factories.value(identifier);
    if (!factory) {
        return nullptr;
    }
    UITableViewCell* cell = factory();
    if (cell) {
        cell->hide();
        cell->setParent(owner);
    }
    return cell;
}

void TableCellPool::recycle(UITableViewCell* cell) {
    if (!cell) {
        return;
    }
    cell->setHighlighted(false, false);
    const QString identifier = cell->reuseIdentifier();
    if (identifier.isEmpty()) {
        cell->hide();
        cell->deleteLater();
        return;
    }
    auto& list = m_pool[identifier];
    // Drops the entries of deleted cells before the list is counted against the limit.
    list.removeAll(QPointer<UITableViewCell>());
    // Data sources that never dequeue must not grow the pool without end.
    const int limit = std::max(8, m_limit);
    // A cell that is already pooled is left alone rather than added twice; when the pool is full,
    // the incoming cell is released instead.
    if (list.size() >= limit || list.contains(QPointer<UITableViewCell>(cell))) {
        if (!list.contains(QPointer<UITableViewCell>(cell))) {
            cell->hide();
            cell->deleteLater();
        }
        return;
    }
    list.append(cell);
}

void TableCellPool::hideRecycled() {
    for (const auto& list : std::as_const(m_pool)) {
        for (const QPointer<UITableViewCell>& cell : list) {
            if (cell && !cell->isHidden()) {
                cell->hide();
            }
        }
    }
}

void TableCellPool::forget(UITableViewCell* cell) {
    for (auto& list : m_pool) {
        list.removeAll(QPointer<UITableViewCell>(cell));
    }
}

void TableCellPool::keepRoomFor(int visibleRows) {
    // Only ever grows: 20 visible rows leave room for 22.
    m_limit = std::max(m_limit, visibleRows + 2);
}

} // namespace platform
