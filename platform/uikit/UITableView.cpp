/*
 * Runs a virtualised table. rebuildGeometry asks the data source and delegate for sections, rows
 * and heights and stores them in m_geometry; layoutVisible turns the scroll offset into the rows
 * and section views in sight. It takes cells from the data source, returns those that leave to
 * m_cellPool, and places the table header, footer and content views. m_inLayout guards these
 * passes against re-entry: a reloadData asked during one is held until the end of layoutVisible.
 * After each call out to the data source or delegate a QPointer to the table is checked, since
 * that call may have destroyed it. Selection, highlight and editing state live in the table and
 * are pushed onto cells when they are configured or change.
 */
#include "platform/uikit/UITableView.h"

#include "platform/uikit/UITableViewHeaderFooterView.h"

#include <algorithm>

namespace platform {
namespace {
// Every height coming from outside passes through TableRowGeometry::sane before it is stored.
double sane(double height) {
    return TableRowGeometry::sane(height);
}
} // namespace

UITableView::UITableView(const QRectF& frame, Style style, QWidget* parent)
    : UIView(frame, parent), m_style(style) {
    setBackgroundColor(style == Style::Grouped ? UIColor::groupTableViewBackgroundColor()
                                               : UIColor::whiteColor());
    setClipsToBounds(true);
    // Tab reaches a table and the arrows walk its rows; a tap does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

UITableView::~UITableView() {
    // Hidden while still a table: watchers of this table (pull-to-refresh views) get the hide
    // event from a whole object, not from the QWidget that ~QWidget would leave them.
    hide();
    // The header and footer views die with the table's children, after this object is gone.
    for (UIView* view : {m_tableHeaderView.data(), m_tableFooterView.data()}) {
        if (view) {
            disconnect(view, nullptr, this, nullptr);
        }
    }
    // Clearing both removes this table from the m_tables lists of its data source and delegate.
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void UITableView::setDataSource(UITableViewDataSource* dataSource) {
    if (m_dataSource) {
        // Unregisters from the previous source before registering, so setting the same source
        // twice leaves a single entry.
        auto& tables = m_dataSource->m_tables;
        tables.erase(std::remove(tables.begin(), tables.end(), QPointer<UITableView>(this)), tables.end());
    }
    m_dataSource = dataSource;
    if (dataSource) {
        dataSource->m_tables.push_back(this);
    }
}

void UITableView::setDelegate(UITableViewDelegate* delegate) {
    if (m_delegate) {
        auto& tables = m_delegate->m_tables;
        tables.erase(std::remove(tables.begin(), tables.end(), QPointer<UITableView>(this)), tables.end());
    }
    m_delegate = delegate;
    if (delegate) {
        delegate->m_tables.push_back(this);
    }
}

void UITableView::detachDataSource() {
    // Drops only the pointer and leaves the source's m_tables list untouched, unlike
    // setDataSource(nullptr).
    m_dataSource = nullptr;
}

void UITableView::detachDelegate() {
    m_delegate = nullptr;
}

void UITableView::setUniformRowHeight(double height) {
    m_rowHeight = height;
    m_uniformRowHeight = true;
    // Before any sections are built only the height is stored; the next rebuild uses it.
    if (m_geometry.sectionCount() > 0) {
        rebuildGeometry();
        layoutAfterContentChange();
    }
}

void UITableView::setSeparatorStyle(SeparatorStyle style) {
    m_separatorStyle = style;
    // Only cells on screen are updated here; cells shown later get the style in configureCell.
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            cell->setShowsSeparator(style == SeparatorStyle::SingleLine);
        }
    }
}

void UITableView::setTableHeaderView(UIView* view) {
    // Disconnecting before the delete keeps the old view's destroyed signal from clearing the new
    // view's pointer.
    if (m_tableHeaderView && m_tableHeaderView != view) {
        disconnect(m_tableHeaderView, nullptr, this, nullptr);
        m_tableHeaderView->hide();
        m_tableHeaderView->deleteLater();
    }
    m_tableHeaderView = view;
    if (view) {
        addSubview(view);
        // If the owner deletes the view, tableViewGone removes its height from the content.
        connect(view, &QObject::destroyed, this, [this] { tableViewGone(true); });
    }
    rebuildGeometry();
    layoutAfterContentChange();
}

void UITableView::setTableFooterView(UIView* view) {
    if (m_tableFooterView && m_tableFooterView != view) {
        disconnect(m_tableFooterView, nullptr, this, nullptr);
        m_tableFooterView->hide();
        m_tableFooterView->deleteLater();
    }
    m_tableFooterView = view;
    if (view) {
        addSubview(view);
        connect(view, &QObject::destroyed, this, [this] { tableViewGone(false); });
    }
    rebuildGeometry();
    layoutAfterContentChange();
}

void UITableView::tableViewGone(bool header) {
    // Deleted by its owner: the content shrinks by its height. (A replaced view is disconnected
    // first, so this is always the current one.)
    (header ? m_tableHeaderView : m_tableFooterView) = nullptr;
    rebuildGeometry();
    layoutAfterContentChange();
}

void UITableView::registerClass(const QString& identifier, std::function<UITableViewCell*()> factory) {
    m_cellPool.registerClass(identifier, std::move(factory));
}

UITableViewCell* UITableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    return m_cellPool.dequeue(identifier, this);
}

UITableViewCell* UITableView::dequeueReusableCellWithIdentifier(const QString& identifier, const IndexPath&) {
    return dequeueReusableCellWithIdentifier(identifier);
}

void UITableView::reloadData() {
    if (m_inLayout) {
        // Asked from inside a data-source call: finish this pass first.
        m_needsReload = true;
        return;
    }
    // Selection, highlight and press are dropped because their index paths may not exist after the
    // reload.
    clearSelection(false);
    m_highlighted.reset();
    m_pressIndexPath.reset();
    // Visible cells go back to the pool; section views are deleted, since they are built per
    // section.
    for (auto& [indexPath, cell] : m_visible) {
        m_cellPool.recycle(cell);
    }
    m_visible.clear();
    for (auto* views : {&m_headerViews, &m_footerViews}) {
        for (auto& [section, view] : *views) {
            if (view) {
                view->hide();
                view->deleteLater();
            }
        }
        views->clear();
    }
    // rebuildGeometry calls the data source, which may delete the table; self tells whether it
    // still exists.
    QPointer<UITableView> self(this);
    rebuildGeometry();
    if (!self) {
        return;
    }
    layoutAfterContentChange();
    if (self) {
        // Pooled cells that the new layout did not take are hidden.
        m_cellPool.hideRecycled();
    }
}

void UITableView::insertRowsAtIndexPaths(const QList<IndexPath>& indexPaths, bool animated) {
    Q_UNUSED(animated);
    if (indexPaths.isEmpty()) {
        return;
    }
    // Falls back to a full reload during a layout pass, without a data source, or when the number
    // of sections changed.
    if (m_inLayout || !m_dataSource ||
        m_geometry.sectionCount() != m_dataSource->numberOfSectionsInTableView(this)) {
        reloadData();
        return;
    }
    // Only appends take the short road: every new row must lie past the section's old rows and the
    // section must now hold exactly the old rows plus the new ones.
    QHash<int, int> added;
    // For a section of 5 rows, new rows 5 and 6 take the short road; a new row 3 forces a full
    // reload.
    for (const IndexPath& indexPath : indexPaths) {
        if (indexPath.section < 0 || indexPath.section >= m_geometry.sectionCount() ||
            indexPath.row < m_geometry.section(indexPath.section).rowCount()) {
            reloadData();
            return;
        }
        ++added[indexPath.section];
    }
    // The counts must match: 5 old rows plus 2 added means the data source must now report 7.
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        const int now = m_dataSource->numberOfRowsInSection(this, it.key());
        if (now != m_geometry.section(it.key()).rowCount() + it.value()) {
            reloadData();
            return;
        }
    }
    QPointer<UITableView> self(this);
    m_inLayout = true;
    const double oldHeight = m_contentHeight;
    // shift is the height added so far; every later section's top moves down by it.
    double shift = 0;
    for (int s = 0; s < m_geometry.sectionCount() && self; ++s) {
        TableRowGeometry::Section& sec = m_geometry.section(s);
        sec.top += shift;
        if (!added.contains(s)) {
            continue;
        }
        const double before = sec.rowsHeight();
        if (asksRowHeights()) {
            // askRowHeight gives -1 once the table is gone, and the loop stops on the next check
            // of self.
            sec.appendRows(added.value(s), [&](int r) { return askRowHeight(self, IndexPath{s, r}); });
        } else {
            sec.appendUniformRows(added.value(s), sane(m_rowHeight));
        }
        shift += sec.rowsHeight() - before;
    }
    if (!self) {
        return;
    }
    m_inLayout = false;
    m_contentHeight += shift;
    // Adding 1 to both sides keeps qFuzzyCompare usable when either height is zero.
    if (!qFuzzyCompare(oldHeight + 1, m_contentHeight + 1)) {
        emit contentSizeChanged(contentSize());
    }
    layoutVisible();
}

double UITableView::askRowHeight(const QPointer<UITableView>& self, const IndexPath& indexPath) {
    // Without a delegate a row is 0 high; -1 tells the caller that the delegate call destroyed the
    // table.
    const double height = m_delegate ? sane(m_delegate->heightForRowAtIndexPath(this, indexPath)) : 0.0;
    return self ? height : -1;
}

void UITableView::rebuildGeometry() {
    // The caller's flag is restored at the end, so a nested rebuild does not end an outer pass
    // early.
    const bool wasInLayout = m_inLayout;
    m_inLayout = true;
    QPointer<UITableView> self(this);
    const double oldHeight = m_contentHeight;
    // Sections start below the table header view: with a 44-high header the first section's top is
    // 44.
    double y = m_tableHeaderView ? sane(m_tableHeaderView->frame().height()) : 0;
    // A negative section count from the data source becomes 0, as do negative row counts below.
    const int sections = m_dataSource ? std::max(0, m_dataSource->numberOfSectionsInTableView(this)) : 0;
    m_geometry.resize(sections);
    int s = 0;
    if (m_dataSource) {
        // The loop also stops if the table dies or the data source is removed during one of its
        // calls.
        for (; s < sections && self && m_dataSource; ++s) {
            TableRowGeometry::Section& sec = m_geometry.section(s);
            sec.top = y;
            sec.headerHeight =
                sane(m_delegate ? m_delegate->heightForHeaderInSection(this, s) : m_sectionHeaderHeight);
            const int rows = std::max(0, m_dataSource ? m_dataSource->numberOfRowsInSection(this, s) : 0);
            if (asksRowHeights()) {
                sec.setRows(rows, [&](int r) { return askRowHeight(self, IndexPath{s, r}); });
            } else {
                sec.setUniformRows(rows, sane(m_rowHeight));
            }
            if (!self) {
                return;
            }
            sec.footerHeight =
                sane(m_delegate ? m_delegate->heightForFooterInSection(this, s) : m_sectionFooterHeight);
            // The next section starts where this one ends.
            y = sec.bottom();
        }
    }
    if (!self) {
        return;
    }
    // Sections left unasked (the data source went away during a call) are empty.
    m_geometry.clearFrom(s);
    // Content ends below the table footer view's height.
    m_contentHeight = y + (m_tableFooterView ? sane(m_tableFooterView->frame().height()) : 0);
    m_inLayout = wasInLayout;
    if (!qFuzzyCompare(oldHeight + 1, m_contentHeight + 1)) {
        emit contentSizeChanged(contentSize());
    }
}

void UITableView::layoutAfterContentChange() {
    // Content that shrank under the offset (a reload with fewer rows, a smaller footer view) would
    // leave the visible area past its end: a blank table whose rows are all above it. The offset
    // comes back within the content, unless the user's finger holds it.
    const double maxY = maximumContentOffsetY();
    if (!m_dragging && m_offsetY > maxY) {
        stopOffsetAnimation();
        setOffsetInternal(maxY);
        return;
    }
    layoutVisible();
}

int UITableView::numberOfRowsInSection(int section) const {
    return m_geometry.rowCount(section);
}

// Plain example: a section from 100 to 400 with a 30-high header and no inset puts the header at
// 150 for offset 150, at 370 for offset 380 (pushed up by the section's end), and at 100 for any
// offset at or above the section.
double UITableView::headerTopFor(int section, double height) const {
    const TableRowGeometry::Section& sec = m_geometry.section(section);
    if (m_style == Style::Grouped) {
        return sec.top;
    }
    // Plain tables keep the header of the section at the top in view until the section leaves.
    double y = std::max(sec.top, m_offsetY + m_contentInset.top());
    y = std::min(y, sec.bottom() - height);
    return std::max(y, sec.top);
}

bool UITableView::showsMarkFor(const IndexPath& indexPath) {
    // Marks show only while editing with multiple selection, and then for rows whose editing style
    // is not None; without a delegate every row has one.
    if (!m_editing || !m_allowsMultipleDuringEditing) {
        return false;
    }
    return !m_delegate || m_delegate->editingStyleForRowAtIndexPath(this, indexPath) !=
                              UITableViewDelegate::EditingStyle::None;
}

void UITableView::configureCell(UITableViewCell* cell, const IndexPath& indexPath) {
    // Every cell, new or reused, takes the table's state here, so nothing from its previous row
    // remains.
    cell->setEditing(showsMarkFor(indexPath), false);
    cell->setSelected(m_selection.contains(indexPath), false);
    cell->setHighlighted(m_highlighted && *m_highlighted == indexPath, false);
    cell->setShowsSeparator(m_separatorStyle == SeparatorStyle::SingleLine);
}

UITableViewCell* UITableView::obtainCell(const IndexPath& indexPath) {
    UITableViewCell* cell = m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, indexPath) : nullptr;
    if (!cell) {
        // A data source without a cell for a row gets an empty one rather than a crash.
        cell = new UITableViewCell(UITableViewCell::Style::Default, QString());
    }
    // The data source may hand back a cell already shown for another row; that entry is nulled, so
    // recycleRowsLeaving drops it and placeRows asks for that row again.
    for (auto& [other, shown] : m_visible) {
        if (shown == cell) {
            shown = nullptr;
        }
    }
    // The cell is removed from the pool's keeping, since it is now on screen.
    m_cellPool.forget(cell);
    if (cell->parentWidget() != this) {
        cell->setParent(this);
    }
    // The data source has just filled the labels; lay them out for their new texts.
    cell->relayout();
    configureCell(cell, indexPath);
    return cell;
}

void UITableView::layoutVisible() {
    // Re-entry returns at once; a reloadData asked meanwhile waits on m_needsReload.
    if (m_inLayout) {
        return;
    }
    m_inLayout = true;
    const double width = frame().width();
    std::vector<TableRowGeometry::RowSpan> rows;
    std::vector<int> sections;
    // Collects the rows and sections that overlap the band from the offset to the offset plus the
    // frame's height.
    m_geometry.collectVisible(m_offsetY, m_offsetY + frame().height(), rows, sections);
    m_cellPool.keepRoomFor(int(rows.size()));
    recycleRowsLeaving(rows);
    // false means the table was destroyed during a call out, so nothing more may touch its
    // members.
    if (!placeRows(rows, width)) {
        return;
    }
    // Section headers and footers: made while their section is in view, released after.
    if (!placeSectionViews(m_footerViews, false, sections, width) ||
        !placeSectionViews(m_headerViews, true, sections, width)) {
        return;
    }
    placeContentViews();
    m_cellPool.hideRecycled();
    m_inLayout = false;
    // The held reload runs only after m_inLayout is cleared, or it would be held again.
    if (m_needsReload) {
        m_needsReload = false;
        reloadData();
    }
}

void UITableView::recycleRowsLeaving(const std::vector<TableRowGeometry::RowSpan>& rows) {
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const bool stays = std::any_of(rows.begin(), rows.end(), [&](const TableRowGeometry::RowSpan& row) {
            return row.indexPath == it->first;
        });
        // Cells whose rows leave the visible set, and nulled entries, go back to the pool.
        if (!stays || !it->second) {
            m_cellPool.recycle(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
}

bool UITableView::placeRows(const std::vector<TableRowGeometry::RowSpan>& rows, double width) {
    QPointer<UITableView> self(this);
    for (const TableRowGeometry::RowSpan& row : rows) {
        UITableViewCell* cell = nullptr;
        auto found = m_visible.find(row.indexPath);
        // A nulled entry counts as new, so the data source is asked for a cell again.
        const bool isNew = found == m_visible.end() || !found->second;
        if (isNew) {
            cell = obtainCell(row.indexPath);
            if (!self) {
                return false;
            }
            m_visible[row.indexPath] = cell;
        } else {
            cell = found->second;
        }
        // Frames are in view coordinates: a row at content y 440 with offset 400 is placed at y
        // 40.
        cell->setFrame(QRectF(0, row.y - m_offsetY, width, row.height));
        if (isNew) {
            if (m_delegate) {
                m_delegate->willDisplayCell(this, cell, row.indexPath);
                if (!self) {
                    return false;
                }
            }
            // Lowered so section views, raised after all rows are placed, stay on top of them.
            cell->lower();
            cell->show();
        }
    }
    return true;
}

bool UITableView::placeSectionViews(std::map<int, QPointer<QWidget>>& views, bool header,
                                    const std::vector<int>& sections, double width) {
    QPointer<UITableView> self(this);
    for (auto it = views.begin(); it != views.end();) {
        // Views of sections out of sight are deleted; they are built again when the section
        // returns.
        if (std::find(sections.begin(), sections.end(), it->first) == sections.end()) {
            if (it->second) {
                it->second->hide();
                it->second->deleteLater();
            }
            it = views.erase(it);
        } else {
            ++it;
        }
    }
    for (int s : sections) {
        const TableRowGeometry::Section& sec = m_geometry.section(s);
        const double h = header ? sec.headerHeight : sec.footerHeight;
        // Zero-height headers and footers get no view.
        if (h <= 0) {
            continue;
        }
        auto found = views.find(s);
        if (found == views.end()) {
            UIView* view = nullptr;
            if (m_delegate) {
                view = header ? m_delegate->viewForHeaderInSection(this, s)
                              : m_delegate->viewForFooterInSection(this, s);
                if (!self) {
                    return false;
                }
            }
            // Without a delegate view a header falls back to the data source's title; footers have
            // no such fallback.
            if (!view && header) {
                view = titledHeaderView(s);
                if (!self) {
                    return false;
                }
            }
            if (view) {
                addSubview(view);
            }
            // A null view is stored as well, so the delegate is not asked again while the section
            // stays in view.
            found = views.emplace(s, view).first;
        }
        if (QWidget* view = found->second) {
            // Footers sit at the bottom of their section; headers may float, as headerTopFor
            // decides.
            const double y = header ? headerTopFor(s, h) : sec.bottom() - h;
            // A widget that is not a UIView is placed through setGeometry on a rounded integer
            // rectangle.
            if (auto* v = qobject_cast<UIView*>(view)) {
                v->setFrame(QRectF(0, y - m_offsetY, width, h));
            } else {
                view->setGeometry(QRectF(0, y - m_offsetY, width, h).toRect());
            }
            view->raise();
        }
    }
    return true;
}

UIView* UITableView::titledHeaderView(int section) {
    const QString title = m_dataSource ? m_dataSource->titleForHeaderInSection(this, section) : QString();
    // An empty title gives no header view.
    if (title.isEmpty()) {
        return nullptr;
    }
    return new UITableViewHeaderFooterView(m_style == Style::Grouped
                                               ? UITableViewHeaderFooterView::Look::Grouped
                                               : UITableViewHeaderFooterView::Look::Plain,
                                           title);
}

void UITableView::placeContentViews() {
    const double width = frame().width();
    if (m_tableHeaderView) {
        // The table header scrolls with the content from content y 0; the footer ends exactly at
        // the content height.
        m_tableHeaderView->setFrame(QRectF(0, -m_offsetY, width, m_tableHeaderView->frame().height()));
    }
    if (m_tableFooterView) {
        const double h = m_tableFooterView->frame().height();
        m_tableFooterView->setFrame(QRectF(0, m_contentHeight - h - m_offsetY, width, h));
    }
    m_contentViews.place(this, m_offsetY);
}

// Views added here keep their frames in content coordinates, and m_contentViews moves them at
// every layout pass.
void UITableView::addContentSubview(QWidget* view, const QRectF& contentFrame) {
    if (!view) {
        return;
    }
    addSubview(view);
    m_contentViews.add(view, contentFrame);
    placeContentViews();
}

void UITableView::setContentFrame(QWidget* view, const QRectF& contentFrame) {
    m_contentViews.setFrame(view, contentFrame);
    placeContentViews();
}

UITableViewCell* UITableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    // Only rows in view have cells; any other row gives nullptr.
    auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it->second.data();
}

QList<UITableViewCell*> UITableView::visibleCells() const {
    QList<UITableViewCell*> cells;
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            cells.append(cell);
        }
    }
    return cells;
}

QList<IndexPath> UITableView::indexPathsForVisibleRows() const {
    QList<IndexPath> paths;
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            paths.append(indexPath);
        }
    }
    return paths;
}

std::optional<IndexPath> UITableView::indexPathForRowAtPoint(const QPointF& point) const {
    // The y is looked up in the content geometry as given, without adding the scroll offset.
    return m_geometry.rowAt(point.y());
}

QRectF UITableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    if (!validIndexPath(indexPath)) {
        return QRectF();
    }
    const TableRowGeometry::Section& sec = m_geometry.section(indexPath.section);
    // The rectangle is in content coordinates, not in the view's.
    return QRectF(0, sec.rowsTop() + sec.rowTop(indexPath.row), frame().width(),
                  sec.rowHeight(indexPath.row));
}

QRectF UITableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= m_geometry.sectionCount()) {
        return QRectF();
    }
    const TableRowGeometry::Section& sec = m_geometry.section(section);
    return QRectF(0, sec.top, frame().width(), sec.headerHeight);
}

QWidget* UITableView::headerViewForSection(int section) const {
    auto it = m_headerViews.find(section);
    return it == m_headerViews.end() ? nullptr : it->second.data();
}

void UITableView::setAllowsMultipleSelectionDuringEditing(bool allows) {
    m_allowsMultipleDuringEditing = allows;
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            cell->setEditing(showsMarkFor(indexPath), false);
        }
    }
}

void UITableView::setEditing(bool editing, bool animated) {
    m_editing = editing;
    // Entering or leaving editing drops the whole selection and unmarks the visible cells.
    clearSelection(true);
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            cell->setEditing(showsMarkFor(indexPath), animated);
        }
    }
}

void UITableView::clearSelection(bool tellCells) {
    if (tellCells) {
        for (const auto& [indexPath, cell] : m_visible) {
            if (cell && m_selection.contains(indexPath)) {
                cell->setSelected(false, false);
            }
        }
    }
    m_selection.clear();
}

void UITableView::select(const IndexPath& indexPath, bool animated) {
    if (!validIndexPath(indexPath)) {
        return;
    }
    // Outside multi-select editing every other selected row is deselected first, without
    // animation.
    const bool multiple = m_editing && m_allowsMultipleDuringEditing;
    if (!multiple) {
        for (const IndexPath& other : m_selection.ordered()) {
            if (other != indexPath) {
                deselect(other, false);
            }
        }
    }
    m_selection.add(indexPath);
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(true, animated);
    }
}

void UITableView::deselect(const IndexPath& indexPath, bool animated) {
    m_selection.remove(indexPath);
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, animated);
    }
}

void UITableView::selectAllRows() {
    // Outside multi-select editing only the last row of the last non-empty section is selected:
    // sections of 3 and 0 rows select (0, 2).
    if (!(m_editing && m_allowsMultipleDuringEditing)) {
        for (int section = m_geometry.sectionCount() - 1; section >= 0; --section) {
            if (const int rows = m_geometry.section(section).rowCount(); rows > 0) {
                select(IndexPath{section, rows - 1}, false);
                return;
            }
        }
        return;
    }
    std::vector<int> rowsPerSection;
    rowsPerSection.reserve(std::size_t(m_geometry.sectionCount()));
    for (int section = 0; section < m_geometry.sectionCount(); ++section) {
        rowsPerSection.push_back(m_geometry.section(section).rowCount());
    }
    m_selection.selectEveryRow(std::move(rowsPerSection));
    // Only the rows on screen have cells to mark; the rest are marked as they scroll in.
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            cell->setSelected(true, false);
        }
    }
}

void UITableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position) {
    select(indexPath, animated);
    if (position != ScrollPosition::None && validIndexPath(indexPath)) {
        scrollToRowAtIndexPath(indexPath, position, animated);
    }
}

void UITableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    deselect(indexPath, animated);
}

void UITableView::tapRowAtIndexPath(const IndexPath& indexPath) {
    // Acts as the user's tap: unlike selectRowAtIndexPath it tells the delegate.
    if (!validIndexPath(indexPath)) {
        return;
    }
    QPointer<UITableView> self(this);
    if (m_editing) {
        if (!m_allowsMultipleDuringEditing) {
            // Editing without multiple selection ignores taps.
            return;
        }
        if (m_selection.contains(indexPath)) {
            deselect(indexPath, false);
            if (m_delegate) {
                m_delegate->didDeselectRowAtIndexPath(this, indexPath);
            }
        } else {
            select(indexPath, false);
            if (m_delegate) {
                m_delegate->didSelectRowAtIndexPath(this, indexPath);
            }
        }
        return;
    }
    if (!m_allowsSelection) {
        return;
    }
    // Copied before select clears the others; each previous row except the tapped one gets
    // didDeselect, then the tapped row gets didSelect.
    const QList<IndexPath> previous = m_selection.ordered();
    select(indexPath, false);
    for (const IndexPath& other : previous) {
        // self is checked before each call, since a delegate call may destroy the table.
        if (other != indexPath && self && m_delegate) {
            m_delegate->didDeselectRowAtIndexPath(this, other);
        }
    }
    if (self && m_delegate) {
        m_delegate->didSelectRowAtIndexPath(this, indexPath);
    }
}

void UITableView::highlight(const std::optional<IndexPath>& indexPath) {
    // The same row does nothing; a moving highlight clears the old cell before marking the new
    // one.
    if (m_highlighted == indexPath) {
        return;
    }
    if (m_highlighted) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*m_highlighted)) {
            cell->setHighlighted(false, false);
        }
    }
    m_highlighted = indexPath;
    if (m_highlighted) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*m_highlighted)) {
            cell->setHighlighted(true, false);
        }
    }
}

int UITableView::liveCellCount() const {
    // Counts every UITableViewCell parented directly to the table, whether it is shown or not.
    return int(findChildren<UITableViewCell*>(Qt::FindDirectChildrenOnly).size());
}

void UITableView::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    // A resize changes the visible band, so rows and section views are placed again.
    layoutVisible();
}

} // namespace platform
