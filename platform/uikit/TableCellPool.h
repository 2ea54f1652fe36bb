#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

class UITableViewCell;

// The cells a table has taken off screen, kept per reuse identifier for the rows that scroll in,
// and the factories that make a cell when none is kept.
class TableCellPool {
public:
    void registerClass(const QString& identifier, std::function<UITableViewCell*()> factory);
    // A kept cell of that identifier, prepared for reuse; else a registered one made anew, hidden,
    // as a child of owner; else nullptr.
    UITableViewCell* dequeue(const QString& identifier, QWidget* owner);
    // Takes a cell off screen into the pool, or releases it when it has no identifier or its
    // identifier's pool is full. A pooled cell stays shown until hideRecycled(): the layout pass
    // that recycles it mostly hands it out again for a row coming in, and moving a shown cell
    // costs far less than hiding and showing it (each show queues a repaint request for the cell
    // and for every view in it).
    void recycle(UITableViewCell* cell);
    // Hides the pooled cells the layout pass did not hand out again; the end of every pass.
    void hideRecycled();
    // The cell is shown again: no pool may hand it out.
    void forget(UITableViewCell* cell);
    // A jump of a whole screen recycles every row and needs them all back at once, so a pool
    // holds at least a screenful (plus two).
    void keepRoomFor(int visibleRows);

private:
    QHash<QString, std::function<UITableViewCell*()>> m_factories;
    QHash<QString, QList<QPointer<UITableViewCell>>> m_pool;
    int m_limit = 0;
};

} // namespace platform
