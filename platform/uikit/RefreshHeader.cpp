/*
 * Adds a pull-to-refresh strip above a table's first row. During a touch drag, tableScrolled
 * switches between Idle and Pulling depending on how far the content is pulled past its top, and
 * dragEnded starts a refresh only from Pulling. Wheel and touchpad scrolling never drags the
 * table, so an event filter on the table passes wheel events to wheelTurned, which adds up one
 * gesture's upward pull. stateChanged opens a top inset while refreshing so the strip stays in
 * view, and it closes that inset afterwards.
 */
#include "platform/uikit/RefreshHeader.h"

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <QWheelEvent>

namespace platform {

RefreshHeader::RefreshHeader(UITableView* table) : RefreshComponent(table, table) {
    m_label->setText(textForState(State::Idle));
}

RefreshHeader* RefreshHeader::attach(UITableView* table, const QObject* context,
                                     std::function<void()> refreshingBlock) {
    auto* header = new RefreshHeader(table);
    header->setObjectName(QStringLiteral("RefreshHeader"));
    header->setRefreshingBlock(context, std::move(refreshingBlock));
    // The strip sits one strip height above the content, so it shows only while the content is
    // pulled down past its top.
    table->addContentSubview(header, QRectF(0, -stripHeight, table->frame().width(), stripHeight));
    // Bouncing lets even a table shorter than its frame be pulled.
    table->setAlwaysBounceVertical(true);
    connect(table, &UITableView::contentOffsetChanged, header, &RefreshHeader::tableScrolled);
    connect(table, &UITableView::didEndDragging, header, &RefreshHeader::dragEnded);
    table->installEventFilter(header);
    return header;
}

QString RefreshHeader::textForState(State state) const {
    switch (state) {
    case State::Pulling:
        return QStringLiteral("释放立即刷新");
    case State::Refreshing:
        return QStringLiteral("正在刷新数据中...");
    case State::Idle:
    case State::NoMoreData:
        break;
    }
    return QStringLiteral("下拉可以刷新");
}

void RefreshHeader::tableScrolled() {
    // Only a drag in progress changes the state, so the animated scroll in stateChanged cannot
    // turn Refreshing back into Idle.
    if (!m_table || isRefreshing() || !m_table->isDragging()) {
        return;
    }
    // With a minimum offset of 0, an offset of −60 gives 60 ≥ 54 and so Pulling; moving back to
    // −30 gives Idle again.
    const double pulled = m_table->minimumContentOffsetY() - m_table->contentOffset().y();
    setState(pulled >= stripHeight ? State::Pulling : State::Idle);
}

void RefreshHeader::dragEnded() {
    // A release short of the threshold starts nothing.
    if (state() != State::Pulling) {
        return;
    }
    beginRefreshing();
}

void RefreshHeader::stateChanged(State previous) {
    if (!m_table) {
        return;
    }
    QMarginsF inset = m_table->contentInset();
    if (state() == State::Refreshing) {
        // Keep the header in view while it works.
        inset.setTop(stripHeight);
        m_table->setContentInset(inset);
        // The inset top is set to the strip height rather than added to, and the content scrolls
        // so the whole strip shows.
        m_table->setContentOffset(QPointF(0, -stripHeight), true);
    } else if (previous == State::Refreshing) {
        inset.setTop(0);
        m_table->setContentInset(inset);
        // The content is scrolled back only if it still hangs past the top, so a user who has
        // scrolled down stays where they are.
        if (m_table->contentOffset().y() < m_table->minimumContentOffsetY()) {
            m_table->setContentOffset(QPointF(0, m_table->minimumContentOffsetY()), true);
        }
    }
}

bool RefreshHeader::eventFilter(QObject* watched, QEvent* event) {
    // The event type first: during the table's destruction it is no table any more.
    if (event->type() == QEvent::Wheel && watched == m_table.data()) {
        wheelTurned(*static_cast<QWheelEvent*>(event));
    }
    return false;
}

void RefreshHeader::wheelTurned(const QWheelEvent& wheel) {
    const bool atTop = m_table->contentOffset().y() <= m_table->minimumContentOffsetY();
    // A gesture starts with a touchpad's begin phase, or for a mouse wheel after a pause.
    const bool newGesture = wheel.phase() == Qt::ScrollBegin ||
                            (wheel.phase() == Qt::NoScrollPhase &&
                             (!m_wheelSeen || wheel.timestamp() - m_lastWheelTime > wheelGestureGapMs));
    m_wheelSeen = true;
    m_lastWheelTime = wheel.timestamp();
    if (newGesture) {
        // A gesture may pull only if it starts at the top, so a scroll that reaches the top and
        // keeps going refreshes nothing.
        m_wheelPull = 0;
        m_wheelMayPull = atTop;
    }
    // Scrolled away from the top (or already refreshing): this gesture pulls no more.
    if (!atTop || isRefreshing()) {
        m_wheelMayPull = false;
    }
    // Momentum after the fingers lift never counts toward the pull.
    if (!m_wheelMayPull || wheel.phase() == Qt::ScrollMomentum) {
        return;
    }
    // A wheel notch of 120 counts as 40 px: two notches give 80 > 54 and start a refresh.
    const double dy =
        wheel.pixelDelta().isNull() ? wheel.angleDelta().y() / 120.0 * 40 : wheel.pixelDelta().y();
    // The pull never drops below 0, so scrolling the other way stores no slack to use up later.
    m_wheelPull = std::max(0.0, m_wheelPull + dy);
    if (m_wheelPull > stripHeight) {
        // This stops the same gesture from starting a second refresh.
        m_wheelMayPull = false;
        beginRefreshing();
    }
}

} // namespace platform
