#include "platform/uikit/UITableView.h"

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {
constexpr double frameInterval = 1.0 / 60.0;
constexpr double settleDuration = 0.3;
constexpr double rubberBand = 0.5;
constexpr double wheelStep = 60.0;
constexpr double maxRowHeight = 1e6;

// Heights come from screen code; a negative or broken value must not bend the layout.
double sane(double height) {
    // The usual height passes the first test; NaN, negatives and infinities fall through to 0.
    if (height >= 0 && height <= maxRowHeight) {
        return height;
    }
    return height > maxRowHeight && std::isfinite(height) ? maxRowHeight : 0;
}

double easeOut(double t) {
    return 1 - (1 - t) * (1 - t) * (1 - t);
}
} // namespace

UITableView::UITableView(const QRectF& frame, Style style, QWidget* parent)
    : UIView(frame, parent), m_style(style) {
    setBackgroundColor(style == Style::Grouped ? UIColor::groupTableViewBackgroundColor()
                                               : UIColor::whiteColor());
    setClipsToBounds(true);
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
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void UITableView::setDataSource(UITableViewDataSource* dataSource) {
    if (m_dataSource) {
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
    m_dataSource = nullptr;
}

void UITableView::detachDelegate() {
    m_delegate = nullptr;
}

void UITableView::setSeparatorStyle(SeparatorStyle style) {
    m_separatorStyle = style;
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            cell->setShowsSeparator(style == SeparatorStyle::SingleLine);
        }
    }
}

void UITableView::setTableHeaderView(UIView* view) {
    if (m_tableHeaderView && m_tableHeaderView != view) {
        disconnect(m_tableHeaderView, nullptr, this, nullptr);
        m_tableHeaderView->hide();
        m_tableHeaderView->deleteLater();
    }
    m_tableHeaderView = view;
    if (view) {
        addSubview(view);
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
    m_factories.insert(identifier, std::move(factory));
}

UITableViewCell* UITableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    auto it = m_pool.find(identifier);
    if (it != m_pool.end()) {
        while (!it->isEmpty()) {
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
        cell->setParent(this);
    }
    return cell;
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
    clearSelection(false);
    m_highlighted.reset();
    m_pressIndexPath.reset();
    for (auto& [indexPath, cell] : m_visible) {
        recycle(cell);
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
    rebuildGeometry();
    layoutAfterContentChange();
}

void UITableView::insertRowsAtIndexPaths(const QList<IndexPath>& indexPaths, bool animated) {
    Q_UNUSED(animated);
    if (indexPaths.isEmpty()) {
        return;
    }
    if (m_inLayout || !m_dataSource ||
        int(m_sections.size()) != m_dataSource->numberOfSectionsInTableView(this)) {
        reloadData();
        return;
    }
    // Only appends take the short road: every new row must lie past the section's old rows and the
    // section must now hold exactly the old rows plus the new ones.
    QHash<int, int> added;
    for (const IndexPath& indexPath : indexPaths) {
        if (indexPath.section < 0 || indexPath.section >= int(m_sections.size()) ||
            indexPath.row < m_sections[size_t(indexPath.section)].rowCount()) {
            reloadData();
            return;
        }
        ++added[indexPath.section];
    }
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        const int now = m_dataSource->numberOfRowsInSection(this, it.key());
        if (now != m_sections[size_t(it.key())].rowCount() + it.value()) {
            reloadData();
            return;
        }
    }
    QPointer<UITableView> self(this);
    m_inLayout = true;
    const double oldHeight = m_contentHeight;
    double shift = 0;
    for (int s = 0; s < int(m_sections.size()) && self; ++s) {
        Section& sec = m_sections[size_t(s)];
        sec.top += shift;
        if (!added.contains(s)) {
            continue;
        }
        const int first = sec.rowCount();
        const int rows = first + added.value(s);
        double edge = sec.rowEdges.back();
        for (int r = first; r < rows; ++r) {
            edge +=
                sane(m_delegate ? m_delegate->heightForRowAtIndexPath(this, IndexPath{s, r}) : m_rowHeight);
            sec.rowEdges.push_back(edge);
        }
        shift += edge - sec.rowEdges[size_t(first)];
    }
    if (!self) {
        return;
    }
    m_inLayout = false;
    m_contentHeight += shift;
    if (!qFuzzyCompare(oldHeight + 1, m_contentHeight + 1)) {
        emit contentSizeChanged(contentSize());
    }
    layoutVisible();
}

void UITableView::rebuildGeometry() {
    const bool wasInLayout = m_inLayout;
    m_inLayout = true;
    QPointer<UITableView> self(this);
    const double oldHeight = m_contentHeight;
    double y = m_tableHeaderView ? sane(m_tableHeaderView->frame().height()) : 0;
    // The sections keep their row arrays: a reload of a long list refills them in place instead of
    // freeing, allocating and zeroing megabytes each time.
    const int sections = m_dataSource ? std::max(0, m_dataSource->numberOfSectionsInTableView(this)) : 0;
    m_sections.resize(size_t(sections));
    int s = 0;
    if (m_dataSource) {
        for (; s < sections && self && m_dataSource; ++s) {
            Section& sec = m_sections[size_t(s)];
            sec.top = y;
            sec.headerHeight =
                sane(m_delegate ? m_delegate->heightForHeaderInSection(this, s) : m_sectionHeaderHeight);
            const int rows = std::max(0, m_dataSource ? m_dataSource->numberOfRowsInSection(this, s) : 0);
            std::vector<double>& edges = sec.rowEdges;
            edges.resize(size_t(rows) + 1);
            edges[0] = 0;
            double edge = 0;
            for (int r = 0; r < rows; ++r) {
                edge += sane(m_delegate ? m_delegate->heightForRowAtIndexPath(this, IndexPath{s, r})
                                        : m_rowHeight);
                edges[size_t(r) + 1] = edge;
            }
            sec.footerHeight =
                sane(m_delegate ? m_delegate->heightForFooterInSection(this, s) : m_sectionFooterHeight);
            y = sec.bottom();
        }
    }
    if (!self) {
        return;
    }
    // Sections left unasked (the data source went away during a call) are empty.
    std::fill(m_sections.begin() + s, m_sections.end(), Section{});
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
    if (section < 0 || section >= int(m_sections.size())) {
        return 0;
    }
    return m_sections[size_t(section)].rowCount();
}

bool UITableView::validIndexPath(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < int(m_sections.size()) && indexPath.row >= 0 &&
           indexPath.row < m_sections[size_t(indexPath.section)].rowCount();
}

int UITableView::sectionAt(double y) const {
    auto it = std::partition_point(m_sections.begin(), m_sections.end(),
                                   [y](const Section& sec) { return sec.bottom() <= y; });
    return int(it - m_sections.begin());
}

double UITableView::headerTopFor(int section, double height) const {
    const Section& sec = m_sections[size_t(section)];
    if (m_style == Style::Grouped) {
        return sec.top;
    }
    // Plain tables keep the header of the section at the top in view until the section leaves.
    double y = std::max(sec.top, m_offsetY + m_contentInset.top());
    y = std::min(y, sec.bottom() - height);
    return std::max(y, sec.top);
}

bool UITableView::showsMarkFor(const IndexPath& indexPath) {
    if (!m_editing || !m_allowsMultipleDuringEditing) {
        return false;
    }
    return !m_delegate || m_delegate->editingStyleForRowAtIndexPath(this, indexPath) !=
                              UITableViewDelegate::EditingStyle::None;
}

void UITableView::configureCell(UITableViewCell* cell, const IndexPath& indexPath) {
    cell->setEditing(showsMarkFor(indexPath), false);
    cell->setSelected(isSelected(indexPath), false);
    cell->setHighlighted(m_highlighted && *m_highlighted == indexPath, false);
    cell->setShowsSeparator(m_separatorStyle == SeparatorStyle::SingleLine);
}

UITableViewCell* UITableView::obtainCell(const IndexPath& indexPath) {
    UITableViewCell* cell = m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, indexPath) : nullptr;
    if (!cell) {
        // A data source without a cell for a row gets an empty one rather than a crash.
        cell = new UITableViewCell(UITableViewCell::Style::Default, QString());
    }
    for (auto& [other, shown] : m_visible) {
        if (shown == cell) {
            shown = nullptr;
        }
    }
    for (auto& list : m_pool) {
        list.removeAll(QPointer<UITableViewCell>(cell));
    }
    if (cell->parentWidget() != this) {
        cell->setParent(this);
    }
    // The data source has just filled the labels; lay them out for their new texts.
    cell->relayout();
    configureCell(cell, indexPath);
    return cell;
}

void UITableView::recycle(UITableViewCell* cell) {
    if (!cell) {
        return;
    }
    cell->hide();
    cell->setHighlighted(false, false);
    const QString identifier = cell->reuseIdentifier();
    if (identifier.isEmpty()) {
        cell->deleteLater();
        return;
    }
    auto& list = m_pool[identifier];
    list.removeAll(QPointer<UITableViewCell>());
    // Data sources that never dequeue must not grow the pool without end.
    const int limit = std::max(8, m_poolLimit);
    if (list.size() >= limit || list.contains(QPointer<UITableViewCell>(cell))) {
        if (!list.contains(QPointer<UITableViewCell>(cell))) {
            cell->deleteLater();
        }
        return;
    }
    list.append(cell);
}

void UITableView::layoutVisible() {
    if (m_inLayout) {
        return;
    }
    m_inLayout = true;
    QPointer<UITableView> self(this);
    const double width = frame().width();
    const double top = m_offsetY;
    const double bottom = m_offsetY + frame().height();

    struct Want {
        IndexPath indexPath;
        double y;
        double height;
    };
    std::vector<Want> wants;
    std::vector<int> sections;
    for (int s = sectionAt(top); s < int(m_sections.size()) && m_sections[size_t(s)].top < bottom; ++s) {
        sections.push_back(s);
        const Section& sec = m_sections[size_t(s)];
        const double rowsTop = sec.rowsTop();
        const auto& edges = sec.rowEdges;
        int r = int(std::upper_bound(edges.begin() + 1, edges.end(), top - rowsTop) - (edges.begin() + 1));
        for (; r < sec.rowCount() && rowsTop + edges[size_t(r)] < bottom; ++r) {
            const double h = edges[size_t(r) + 1] - edges[size_t(r)];
            if (h > 0) {
                wants.push_back({IndexPath{s, r}, rowsTop + edges[size_t(r)], h});
            }
        }
    }

    // A jump of a whole screen recycles every row and needs them all back at once.
    m_poolLimit = std::max(m_poolLimit, int(wants.size()) + 2);
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const bool stays =
            std::any_of(wants.begin(), wants.end(), [&](const Want& w) { return w.indexPath == it->first; });
        if (!stays || !it->second) {
            recycle(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (const Want& w : wants) {
        UITableViewCell* cell = nullptr;
        auto found = m_visible.find(w.indexPath);
        const bool isNew = found == m_visible.end() || !found->second;
        if (isNew) {
            cell = obtainCell(w.indexPath);
            if (!self) {
                return;
            }
            m_visible[w.indexPath] = cell;
        } else {
            cell = found->second;
        }
        cell->setFrame(QRectF(0, w.y - m_offsetY, width, w.height));
        if (isNew) {
            if (m_delegate) {
                m_delegate->willDisplayCell(this, cell, w.indexPath);
                if (!self) {
                    return;
                }
            }
            cell->lower();
            cell->show();
        }
    }

    // Section headers and footers: made while their section is in view, released after.
    auto placeSectionViews = [&](std::map<int, QPointer<QWidget>>& views, bool header) {
        for (auto it = views.begin(); it != views.end();) {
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
            const Section& sec = m_sections[size_t(s)];
            const double h = header ? sec.headerHeight : sec.footerHeight;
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
                if (!view && header) {
                    view = titledHeaderView(s);
                    if (!self) {
                        return false;
                    }
                }
                if (view) {
                    addSubview(view);
                }
                found = views.emplace(s, view).first;
            }
            if (QWidget* view = found->second) {
                const double y = header ? headerTopFor(s, h) : sec.bottom() - h;
                if (auto* v = qobject_cast<UIView*>(view)) {
                    v->setFrame(QRectF(0, y - m_offsetY, width, h));
                } else {
                    view->setGeometry(QRectF(0, y - m_offsetY, width, h).toRect());
                }
                view->raise();
            }
        }
        return true;
    };
    if (!placeSectionViews(m_footerViews, false) || !placeSectionViews(m_headerViews, true)) {
        return;
    }
    placeContentViews();
    m_inLayout = false;
    if (m_needsReload) {
        m_needsReload = false;
        reloadData();
    }
}

UIView* UITableView::titledHeaderView(int section) {
    const QString title = m_dataSource ? m_dataSource->titleForHeaderInSection(this, section) : QString();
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
        m_tableHeaderView->setFrame(QRectF(0, -m_offsetY, width, m_tableHeaderView->frame().height()));
    }
    if (m_tableFooterView) {
        const double h = m_tableFooterView->frame().height();
        m_tableFooterView->setFrame(QRectF(0, m_contentHeight - h - m_offsetY, width, h));
    }
    for (auto it = m_contentViews.begin(); it != m_contentViews.end();) {
        QWidget* view = it->first;
        if (!view || view->parentWidget() != this) {
            it = m_contentViews.erase(it);
            continue;
        }
        const QRectF f = it->second.translated(0, -m_offsetY);
        if (auto* v = qobject_cast<UIView*>(view)) {
            v->setFrame(f);
        } else {
            view->setGeometry(f.toRect());
        }
        view->raise();
        ++it;
    }
}

void UITableView::addContentSubview(QWidget* view, const QRectF& contentFrame) {
    if (!view) {
        return;
    }
    addSubview(view);
    m_contentViews.emplace_back(view, contentFrame);
    placeContentViews();
}

void UITableView::setContentFrame(QWidget* view, const QRectF& contentFrame) {
    for (auto& [v, f] : m_contentViews) {
        if (v == view) {
            f = contentFrame;
        }
    }
    placeContentViews();
}

UITableViewCell* UITableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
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
    const int s = sectionAt(point.y());
    if (s >= int(m_sections.size())) {
        return std::nullopt;
    }
    const Section& sec = m_sections[size_t(s)];
    const double local = point.y() - sec.rowsTop();
    if (local < 0 || local >= sec.rowEdges.back()) {
        return std::nullopt;
    }
    const int r = int(std::upper_bound(sec.rowEdges.begin() + 1, sec.rowEdges.end(), local) -
                      (sec.rowEdges.begin() + 1));
    return IndexPath{s, r};
}

QRectF UITableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    if (!validIndexPath(indexPath)) {
        return QRectF();
    }
    const Section& sec = m_sections[size_t(indexPath.section)];
    const double top = sec.rowsTop() + sec.rowEdges[size_t(indexPath.row)];
    return QRectF(0, top, frame().width(),
                  sec.rowEdges[size_t(indexPath.row) + 1] - sec.rowEdges[size_t(indexPath.row)]);
}

QRectF UITableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= int(m_sections.size())) {
        return QRectF();
    }
    const Section& sec = m_sections[size_t(section)];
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
    clearSelection(true);
    for (const auto& [indexPath, cell] : m_visible) {
        if (cell) {
            cell->setEditing(showsMarkFor(indexPath), animated);
        }
    }
}

void UITableView::clearSelection(bool tellCells) {
    if (tellCells) {
        for (const IndexPath& indexPath : std::as_const(m_selected)) {
            if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
                cell->setSelected(false, false);
            }
        }
    }
    m_selected.clear();
    m_selectedSet.clear();
}

void UITableView::select(const IndexPath& indexPath, bool animated) {
    if (!validIndexPath(indexPath)) {
        return;
    }
    const bool multiple = m_editing && m_allowsMultipleDuringEditing;
    if (!multiple) {
        for (const IndexPath& other : QList<IndexPath>(m_selected)) {
            if (other != indexPath) {
                deselect(other, false);
            }
        }
    }
    if (!isSelected(indexPath)) {
        m_selected.append(indexPath);
        m_selectedSet.insert(indexPath);
    }
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(true, animated);
    }
}

void UITableView::deselect(const IndexPath& indexPath, bool animated) {
    if (m_selectedSet.remove(indexPath)) {
        m_selected.removeAll(indexPath);
    }
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, animated);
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

std::optional<IndexPath> UITableView::indexPathForSelectedRow() const {
    if (m_selected.isEmpty()) {
        return std::nullopt;
    }
    return m_selected.first();
}

void UITableView::tapRowAtIndexPath(const IndexPath& indexPath) {
    if (!validIndexPath(indexPath)) {
        return;
    }
    QPointer<UITableView> self(this);
    if (m_editing) {
        if (!m_allowsMultipleDuringEditing) {
            return;
        }
        if (isSelected(indexPath)) {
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
    const QList<IndexPath> previous = m_selected;
    select(indexPath, false);
    for (const IndexPath& other : previous) {
        if (other != indexPath && self && m_delegate) {
            m_delegate->didDeselectRowAtIndexPath(this, other);
        }
    }
    if (self && m_delegate) {
        m_delegate->didSelectRowAtIndexPath(this, indexPath);
    }
}

void UITableView::highlight(const std::optional<IndexPath>& indexPath) {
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

double UITableView::minimumContentOffsetY() const {
    return -m_contentInset.top();
}

double UITableView::maximumContentOffsetY() const {
    return std::max(minimumContentOffsetY(), m_contentHeight + m_contentInset.bottom() - frame().height());
}

void UITableView::setContentInset(const QMarginsF& inset) {
    m_contentInset = inset;
    layoutVisible();
}

void UITableView::setOffsetInternal(double y) {
    if (!std::isfinite(y) || y == m_offsetY) {
        return;
    }
    m_offsetY = y;
    QPointer<UITableView> self(this);
    layoutVisible();
    if (!self) {
        return;
    }
    emit contentOffsetChanged(contentOffset());
    if (self && m_delegate) {
        m_delegate->scrollViewDidScroll(this);
    }
    if (self) {
        updateIndicator();
    }
}

void UITableView::setContentOffset(const QPointF& offset, bool animated) {
    stopOffsetAnimation();
    const double duration = settleDuration * AnimationSpeed::scale();
    if (!animated || duration <= 0) {
        setOffsetInternal(offset.y());
        return;
    }
    m_offsetAnimating = true;
    m_animFrom = m_offsetY;
    m_animTo = offset.y();
    m_animStart = Clock::now();
    m_animDuration = duration;
    const quint64 generation = m_animGeneration;
    MainQueue::after(frameInterval, this, [this, generation] {
        if (generation == m_animGeneration) {
            offsetAnimationTick();
        }
    });
}

void UITableView::stopOffsetAnimation() {
    ++m_animGeneration;
    m_offsetAnimating = false;
}

void UITableView::offsetAnimationTick() {
    const double t = std::clamp((Clock::now() - m_animStart) / m_animDuration, 0.0, 1.0);
    const quint64 generation = m_animGeneration;
    QPointer<UITableView> self(this);
    setOffsetInternal(t >= 1 ? m_animTo : m_animFrom + (m_animTo - m_animFrom) * easeOut(t));
    if (!self || generation != m_animGeneration) {
        return;
    }
    if (t >= 1) {
        m_offsetAnimating = false;
        return;
    }
    MainQueue::after(frameInterval, this, [this, generation] {
        if (generation == m_animGeneration) {
            offsetAnimationTick();
        }
    });
}

void UITableView::scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated) {
    const QRectF row = rectForRowAtIndexPath(indexPath);
    if (row.isNull()) {
        return;
    }
    const double visibleTop = m_offsetY + m_contentInset.top();
    const double visibleHeight = frame().height() - m_contentInset.top() - m_contentInset.bottom();
    double y = m_offsetY;
    switch (position) {
    case ScrollPosition::Top:
        y = row.top() - m_contentInset.top();
        break;
    case ScrollPosition::Middle:
        y = row.center().y() - m_contentInset.top() - visibleHeight / 2;
        break;
    case ScrollPosition::Bottom:
        y = row.bottom() - m_contentInset.top() - visibleHeight;
        break;
    case ScrollPosition::None:
        if (row.top() < visibleTop) {
            y = row.top() - m_contentInset.top();
        } else if (row.bottom() > visibleTop + visibleHeight) {
            y = row.bottom() - m_contentInset.top() - visibleHeight;
        }
        break;
    }
    y = std::clamp(y, minimumContentOffsetY(), maximumContentOffsetY());
    setContentOffset(QPointF(0, y), animated);
}

int UITableView::liveCellCount() const {
    return int(findChildren<UITableViewCell*>(Qt::FindDirectChildrenOnly).size());
}

void UITableView::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    layoutVisible();
}

void UITableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    stopOffsetAnimation();
    m_pressed = true;
    m_dragging = false;
    // Global positions: the row under the finger moves while the list scrolls.
    m_pressPos = event->globalPosition();
    m_pressOffset = m_offsetY;
    const QPointF local = mapFromGlobal(event->globalPosition());
    m_pressIndexPath = indexPathForRowAtPoint(QPointF(local.x(), local.y() + m_offsetY));
    const bool selectable = m_editing ? m_allowsMultipleDuringEditing : m_allowsSelection;
    if (m_pressIndexPath && selectable && !m_editing) {
        highlight(m_pressIndexPath);
    }
    event->accept();
}

void UITableView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
    const double dy = event->globalPosition().y() - m_pressPos.y();
    if (!m_dragging) {
        if (!m_scrollEnabled || std::abs(dy) <= tapSlop) {
            return;
        }
        m_dragging = true;
        highlight(std::nullopt);
        QPointer<UITableView> self(this);
        emit willBeginDragging();
        if (!self) {
            return;
        }
    }
    const double minY = minimumContentOffsetY();
    const double maxY = maximumContentOffsetY();
    const bool canBounce = m_bounces && (m_alwaysBounce || maxY > minY);
    double y = m_pressOffset - dy;
    if (y < minY) {
        y = canBounce ? minY - (minY - y) * rubberBand : minY;
    } else if (y > maxY) {
        y = canBounce ? maxY + (y - maxY) * rubberBand : maxY;
    }
    setOffsetInternal(y);
}

void UITableView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        updateIndicator();
        QPointer<UITableView> self(this);
        emit didEndDragging();
        if (self) {
            settleAfterDrag();
        }
        return;
    }
    highlight(std::nullopt);
    const QPointF local = mapFromGlobal(event->globalPosition());
    const auto released = indexPathForRowAtPoint(QPointF(local.x(), local.y() + m_offsetY));
    if (m_pressIndexPath && released == m_pressIndexPath) {
        tapRowAtIndexPath(*m_pressIndexPath);
    }
}

void UITableView::settleAfterDrag() {
    const double y = std::clamp(m_offsetY, minimumContentOffsetY(), maximumContentOffsetY());
    if (y != m_offsetY) {
        setContentOffset(QPointF(0, y), true);
    }
}

void UITableView::wheelEvent(QWheelEvent* event) {
    if (!m_scrollEnabled) {
        event->ignore();
        return;
    }
    const double dy =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * wheelStep;
    stopOffsetAnimation();
    const double y = std::clamp(m_offsetY - dy, minimumContentOffsetY(), maximumContentOffsetY());
    setOffsetInternal(y);
    event->accept();
}

void UITableView::updateIndicator() {
    const double h = frame().height();
    if (!m_showsIndicator || !m_dragging || m_contentHeight <= h || h <= 0) {
        if (m_indicator) {
            m_indicator->hide();
        }
        return;
    }
    // The scroll indicator shows while the finger moves the list.
    if (!m_indicator) {
        m_indicator = new UIView(QRectF());
        m_indicator->setBackgroundColor(QColor(0, 0, 0, 90));
        m_indicator->setCornerRadius(1.5);
        m_indicator->setUserInteractionEnabled(false);
        addSubview(m_indicator);
    }
    const double length = std::max(36.0, h * h / m_contentHeight);
    const double range = std::max(1.0, m_contentHeight - h);
    const double y = std::clamp(m_offsetY / range, 0.0, 1.0) * (h - length);
    m_indicator->setFrame(QRectF(frame().width() - 5.5, y + 2, 3, length - 4));
    m_indicator->show();
    m_indicator->raise();
}

} // namespace platform
