#include "platform/uikit/RefreshAutoFooter.h"

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

namespace platform {

RefreshAutoFooter::RefreshAutoFooter(UITableView* table) : RefreshComponent(table, table) {
    m_label->setText(textForState(State::Idle));
}

RefreshAutoFooter* RefreshAutoFooter::attach(UITableView* table, const QObject* context,
                                             std::function<void()> refreshingBlock) {
    auto* footer = new RefreshAutoFooter(table);
    footer->setObjectName(QStringLiteral("RefreshAutoFooter"));
    footer->setRefreshingBlock(context, std::move(refreshingBlock));
    table->addContentSubview(footer,
                             QRectF(0, table->contentSize().height(), table->frame().width(), stripHeight));
    QMarginsF inset = table->contentInset();
    inset.setBottom(inset.bottom() + stripHeight);
    table->setContentInset(inset);
    connect(table, &UITableView::contentSizeChanged, footer, &RefreshAutoFooter::place);
    connect(table, &UITableView::contentOffsetChanged, footer, &RefreshAutoFooter::checkVisible);
    // The strip lets touches through to the table (a drag may start on it); the table reports
    // the taps that hit no row.
    connect(table, &UITableView::tappedAt, footer, &RefreshAutoFooter::tapped);
    footer->place();
    return footer;
}

QString RefreshAutoFooter::textForState(State state) const {
    if (m_waiting && state == State::Idle) {
        return QString();
    }
    switch (state) {
    case State::Refreshing:
        return QStringLiteral("正在加载更多的数据...");
    case State::NoMoreData:
        return QStringLiteral("已经全部加载完毕");
    case State::Idle:
    case State::Pulling:
        break;
    }
    return QStringLiteral("点击或上拉加载更多");
}

void RefreshAutoFooter::endRefreshingWithNoMoreData() {
    setState(State::NoMoreData);
}

void RefreshAutoFooter::resetNoMoreData() {
    if (state() == State::NoMoreData) {
        setState(State::Idle);
    }
}

void RefreshAutoFooter::setWaiting(bool waiting) {
    if (waiting == m_waiting) {
        return;
    }
    m_waiting = waiting;
    // Only the user's scrolling starts a load: a load that just failed must not be asked again
    // at once because the footer is still in view.
    m_label->setText(textForState(state()));
}

void RefreshAutoFooter::place() {
    if (!m_table) {
        return;
    }
    m_table->setContentFrame(
        this, QRectF(0, m_table->contentSize().height(), m_table->frame().width(), stripHeight));
    // Rows added by a page may still leave the footer in view: look again once the layout settles.
    MainQueue::after(0, this, [this] { checkVisible(); });
}

void RefreshAutoFooter::checkVisible() {
    if (!m_table || m_waiting || state() != State::Idle || m_table->contentSize().height() <= 0) {
        return;
    }
    const double visibleBottom = m_table->contentOffset().y() + m_table->frame().height();
    if (visibleBottom >= m_table->contentSize().height() + stripHeight / 2) {
        beginRefreshing();
    }
}

void RefreshAutoFooter::tapped(const QPointF& point) {
    if (m_waiting || state() != State::Idle || !isVisible() || !geometry().contains(point.toPoint())) {
        return;
    }
    beginRefreshing();
}

void RefreshAutoFooter::stateChanged(State) {}

} // namespace platform
