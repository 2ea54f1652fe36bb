#pragma once

#include "platform/uikit/IndexPath.h"
#include "platform/uikit/TableCellPool.h"
#include "platform/uikit/TableContentViews.h"
#include "platform/uikit/TableRowGeometry.h"
#include "platform/uikit/TableSelection.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIView.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QSet>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace platform {

// A virtual, sectioned list. It asks its data source for counts and cells and its delegate for
// heights, keeps only the rows on screen as widgets and hands scrolled-out cells back through
// dequeueReusableCellWithIdentifier. Row positions come from TableRowGeometry, the cell pool is a
// TableCellPool; scrolling and touches are in UITableViewScrolling.cpp.
//
// Content coordinates: y 0 is the top of the table header view; contentOffset().y() is the content
// y shown at the table's top edge. Views that follow the content (a pull-to-refresh header above
// row 0, a loading footer below the last row) go in with addContentSubview.
class UITableView : public UIView {
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };
    enum class ScrollPosition { None, Top, Middle, Bottom };

    explicit UITableView(const QRectF& frame = QRectF(), Style style = Style::Plain,
                         QWidget* parent = nullptr);
    ~UITableView() override;

    Style style() const { return m_style; }

    void setDataSource(UITableViewDataSource* dataSource);
    UITableViewDataSource* dataSource() const { return m_dataSource; }
    void setDelegate(UITableViewDelegate* delegate);
    UITableViewDelegate* delegate() const { return m_delegate; }

    // The height the delegate's default gives each row, and every row's height without a delegate.
    void setRowHeight(double height) { m_rowHeight = height; }
    double rowHeight() const { return m_rowHeight; }
    // Every row is `height` tall, whatever the delegate would answer: the table does not ask for
    // row heights and places rows by arithmetic, so a reload of 100,000 rows costs no more than
    // one of 20. For lists whose rows never grow with their texts.
    void setUniformRowHeight(double height);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSeparatorStyle(SeparatorStyle style);
    void setShowsVerticalScrollIndicator(bool shows) { m_showsIndicator = shows; }

    // Views above the first section and below the last; the table owns them. Their height is
    // their frame's height; their width follows the table.
    void setTableHeaderView(UIView* view);
    void setTableFooterView(UIView* view);
    UIView* tableFooterView() const { return m_tableFooterView; }

    // Cells made on demand for an identifier when the pool is empty (the interface file of a cell).
    void registerClass(const QString& identifier, std::function<UITableViewCell*()> factory);
    template <typename Cell> void registerClass(const QString& identifier) {
        registerClass(identifier,
                      [identifier] { return new Cell(UITableViewCell::Style::Default, identifier); });
    }
    // A scrolled-out cell of that identifier, else a registered one made anew, else nullptr.
    UITableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    UITableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier, const IndexPath& indexPath);

    // Asks the data source again; the selection is cleared.
    void reloadData();
    // The data source has new rows at these places. Rows added at the end of their sections cost
    // only their own heights (a page appended to a long list); any other insertion reloads.
    void insertRowsAtIndexPaths(const QList<IndexPath>& indexPaths, bool animated = false);

    int numberOfSections() const { return m_geometry.sectionCount(); }
    int numberOfRowsInSection(int section) const;
    // The cell shown for the row, or nullptr when it is off screen.
    UITableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    QList<UITableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    // A point in content coordinates.
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF& point) const;
    // In content coordinates; empty for a row that does not exist.
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    QRectF rectForHeaderInSection(int section) const;
    // The header view shown for the section, or nullptr.
    QWidget* headerViewForSection(int section) const;

    // Selection. Taps select as a user would; the calls below do not call the delegate.
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    void setAllowsMultipleSelectionDuringEditing(bool allows);
    void setEditing(bool editing, bool animated);
    bool isEditing() const { return m_editing; }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    // Every row there is now, in multiple selection during editing (else only the last row, as one
    // by one). Costs the same for a million rows as for one; rows added later are not selected.
    void selectAllRows();
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selection.first(); }
    // In the order the rows were selected (TableSelection); costs one entry per selected row.
    QList<IndexPath> indexPathsForSelectedRows() const { return m_selection.ordered(); }
    bool isRowSelected(const IndexPath& indexPath) const { return m_selection.contains(indexPath); }
    // Selects or deselects the row as a user's tap does, delegate calls included.
    void tapRowAtIndexPath(const IndexPath& indexPath);

    // Scrolling.
    QPointF contentOffset() const { return QPointF(0, m_offsetY); }
    void setContentOffset(const QPointF& offset, bool animated = false);
    QSizeF contentSize() const { return QSizeF(frame().width(), m_contentHeight); }
    void setContentInset(const QMarginsF& inset);
    QMarginsF contentInset() const { return m_contentInset; }
    void scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);
    // Lets a short table be pulled (pull-to-refresh on a nearly empty list).
    void setAlwaysBounceVertical(bool always) { m_alwaysBounce = always; }
    bool isDragging() const { return m_dragging; }
    // The offset range a released drag settles into.
    double minimumContentOffsetY() const;
    double maximumContentOffsetY() const;

    // A view that moves with the content, placed at contentFrame (content coordinates, may lie
    // above 0 or below the content). The table owns it; removing it from the table releases it.
    void addContentSubview(QWidget* view, const QRectF& contentFrame);
    void setContentFrame(QWidget* view, const QRectF& contentFrame);

    // Cell widgets alive now, on screen and pooled (tests measure the cost of a long table).
    int liveCellCount() const;

    static constexpr double tapSlop = 8.0;

signals:
    void contentOffsetChanged(const QPointF& offset);
    void contentSizeChanged(const QSizeF& size);
    void willBeginDragging();
    void didEndDragging();
    // A tap that is no drag, at a point of the table's own coordinates; rows handle their own.
    void tappedAt(const QPointF& point);

protected:
    void layoutSubviews(const QSizeF& oldSize) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The keyboard (UITableViewKeyboard.cpp): Up and Down move a marked row, Enter or Space taps it.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class UITableViewDataSource;
    friend class UITableViewDelegate;

    void detachDataSource();
    void tableViewGone(bool header);
    void detachDelegate();
    void rebuildGeometry();
    // Lays out after the content changed size, keeping the offset within the content.
    void layoutAfterContentChange();
    // Places the rows, section views and content views in view, in these steps:
    void layoutVisible();
    void recycleRowsLeaving(const std::vector<TableRowGeometry::RowSpan>& rows);
    // false when the table was deleted by a data source or delegate call.
    bool placeRows(const std::vector<TableRowGeometry::RowSpan>& rows, double width);
    bool placeSectionViews(std::map<int, QPointer<QWidget>>& views, bool header,
                           const std::vector<int>& sections, double width);
    UITableViewCell* obtainCell(const IndexPath& indexPath);
    void configureCell(UITableViewCell* cell, const IndexPath& indexPath);
    bool showsMarkFor(const IndexPath& indexPath);
    void setOffsetInternal(double y);
    void clearSelection(bool tellCells);
    void select(const IndexPath& indexPath, bool animated);
    void deselect(const IndexPath& indexPath, bool animated);
    void highlight(const std::optional<IndexPath>& indexPath);
    void moveKeyRow(int step);
    void stopOffsetAnimation();
    void offsetAnimationTick();
    void settleAfterDrag();
    double headerTopFor(int section, double height) const;
    void placeContentViews();
    // The platform's header for a section whose data source gives a title, or nullptr.
    UIView* titledHeaderView(int section);
    void updateIndicator();
    bool validIndexPath(const IndexPath& indexPath) const { return m_geometry.contains(indexPath); }
    // Whether each row's height comes from the delegate; else every row is m_rowHeight tall.
    bool asksRowHeights() const { return m_delegate && !m_uniformRowHeight; }
    // The delegate's sane height for the row; negative when the table was deleted by the call.
    double askRowHeight(const QPointer<UITableView>& self, const IndexPath& indexPath);

    Style m_style;
    UITableViewDataSource* m_dataSource = nullptr;
    UITableViewDelegate* m_delegate = nullptr;
    double m_rowHeight = 44;
    bool m_uniformRowHeight = false;
    double m_sectionHeaderHeight = 0;
    double m_sectionFooterHeight = 0;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    bool m_showsIndicator = true;
    QPointer<UIView> m_tableHeaderView;
    QPointer<UIView> m_tableFooterView;
    QPointer<UIView> m_indicator;

    TableRowGeometry m_geometry;
    double m_contentHeight = 0;
    double m_offsetY = 0;
    QMarginsF m_contentInset;

    TableCellPool m_cellPool;
    std::map<IndexPath, QPointer<UITableViewCell>> m_visible;
    std::map<int, QPointer<QWidget>> m_headerViews;
    std::map<int, QPointer<QWidget>> m_footerViews;
    TableContentViews m_contentViews;

    bool m_allowsSelection = true;
    bool m_allowsMultipleDuringEditing = false;
    bool m_editing = false;
    TableSelection m_selection;

    bool m_inLayout = false;
    bool m_needsReload = false;
    bool m_scrollEnabled = true;
    bool m_bounces = true;
    bool m_alwaysBounce = false;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    double m_pressOffset = 0;
    std::optional<IndexPath> m_pressIndexPath;
    std::optional<IndexPath> m_highlighted;
    // The row the keyboard is on; shown highlighted while the table has the focus.
    std::optional<IndexPath> m_keyRow;

    bool m_offsetAnimating = false;
    double m_animFrom = 0;
    double m_animTo = 0;
    double m_animStart = 0;
    double m_animDuration = 0;
    quint64 m_animGeneration = 0;
};

} // namespace platform
