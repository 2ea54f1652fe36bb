/*
 * Shows a pop-up menu as a transparent full-screen view. paintEvent draws a white box with an
 * arrow whose tip is at m_point, and the table of rows sits exactly over the box. The view is the
 * table's data source and delegate. A tapped row reports its index to m_indexBlock; a press on the
 * view outside the table reaches mousePressEvent and runs m_touchBlock.
 */
#include "kit/views/MenuView.h"

#include "kit/views/HEMenuTableCell.h"
#include "platform/foundation/UIScreen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace platform;

MenuView::MenuView(const QRectF& frame, double menuWidth, double height, const QPointF& point,
                   const QStringList& items, const QStringList& imgSource,
                   std::function<void(int index)> action)
    : UIView(frame) {
    // Always the whole screen, whatever frame was asked: the dimming covers it all.
    setFrame(UIScreen::mainScreen().bounds());
    m_point = point;
    m_layerWidth = menuWidth;
    m_titleSource = items;
    m_imgSource = imgSource;
    // Images are kept only when there is one per title; otherwise the rows show titles alone.
    if (m_imgSource.size() != m_titleSource.size()) {
        m_imgSource.clear();
    }
    // This tests the argument, so only an empty image list falls back to defaultWidth; a dropped,
    // mismatched list keeps menuWidth.
    if (imgSource.isEmpty()) {
        m_layerWidth = defaultWidth;
    }
    if (action) {
        // This block is not bound to a context, unlike one given later through setIndexBlock.
        m_indexBlock = [action](int index) { action(index); };
    }
    // Up to four rows the box fits them exactly: 3 rows give 120. With more rows the given height
    // is used and the table scrolls.
    m_layerHeight = m_titleSource.size() <= 4 ? m_titleSource.size() * rowHeight : height;
    UITableView* table = tableView();
    // The frame matches the box paintEvent draws. With point (300, 60) and width 100, the table
    // spans x 220 to 320 and starts at y 70, under the 10-point arrow.
    table->setFrame(QRectF(point.x() - m_layerWidth + 20, point.y() + 10, m_layerWidth, m_layerHeight));
    table->setSeparatorStyle(UITableView::SeparatorStyle::None);
    table->setShowsVerticalScrollIndicator(false);
    table->setTableFooterView(new UIView(QRectF()));
    table->reloadData();
    addSubview(table);
    setBackgroundColor(UIColor::clearColor());
}

// Created on first use with this view as its parent. The constructor calls it, so the table exists
// from then on.
UITableView* MenuView::tableView() {
    if (!m_tableView) {
        m_tableView = new UITableView(QRectF(), UITableView::Style::Plain, this);
        m_tableView->setDataSource(this);
        m_tableView->setDelegate(this);
    }
    return m_tableView;
}

int MenuView::numberOfRowsInSection(UITableView*, int) {
    return int(m_titleSource.size());
}

double MenuView::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return rowHeight;
}

UITableViewCell* MenuView::cellForRowAtIndexPath(UITableView*, const IndexPath& indexPath) {
    // Few rows, made anew each time.
    auto* cell = new HEMenuTableCell(UITableViewCell::Style::Default, QStringLiteral("HEMenuTableCell"),
                                     m_layerWidth, rowHeight);
    // The first row hides its line view, so only the rows after it show one.
    if (indexPath.row == 0) {
        cell->lineView()->hide();
    }
    cell->setContentByTitArray(m_titleSource, m_imgSource, indexPath.row);
    return cell;
}

void MenuView::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (m_indexBlock) {
        // The block is copied first, so the call survives if the block replaces m_indexBlock.
        const auto block = m_indexBlock;
        block(indexPath.row);
    }
}

void MenuView::paintEvent(QPaintEvent* event) {
    UIView::paintEvent(event);
    const QPointF p = m_point;
    const double w = m_layerWidth;
    const double h = m_layerHeight;
    QPainterPath path;
    // The outline runs from the arrow tip down its left side to the box's top edge. It then goes
    // round the box and back up the arrow's right side. The arrow's base spans p.x - 10 to p.x +
    // 10.
    path.moveTo(p);
    path.lineTo(p.x() - 10, p.y() + 10);
    path.lineTo(p.x() - w + 20, p.y() + 10);
    path.lineTo(p.x() - w + 20, p.y() + 10 + h);
    path.lineTo(p.x() + 20, p.y() + 10 + h);
    path.lineTo(p.x() + 20, p.y() + 10);
    path.lineTo(p.x() + 10, p.y() + 10);
    path.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
}

void MenuView::mousePressEvent(QMouseEvent* event) {
    // Accepted, so the press goes no further than this view.
    event->accept();
    if (m_touchBlock) {
        const auto block = m_touchBlock;
        block();
    }
}
