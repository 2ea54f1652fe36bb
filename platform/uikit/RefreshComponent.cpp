/*
 * Holds the behaviour shared by the header and the footer strips. The constructor builds a bold,
 * centred label across the strip. setState keeps the label text, a spin timer and a repaint in
 * step with the state, then lets the subclass react through stateChanged; subclasses supply their
 * own texts through textForState. beginRefreshing moves to Refreshing before it runs the block,
 * and endRefreshing returns to Idle. The paint draws a twelve-spoke spinner while Refreshing and
 * an up arrow while Pulling, just left of the text.
 */
#include "platform/uikit/RefreshComponent.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <QPainter>
#include <QTimerEvent>

namespace platform {

RefreshComponent::RefreshComponent(UITableView* table, QWidget* parent)
    : UIView(QRectF(0, 0, table ? table->frame().width() : 0, stripHeight), parent), m_table(table) {
    // The strip takes no mouse events itself, so a press on it goes to what lies beneath, such as
    // the table.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label = new UILabel(QRectF(0, 0, frame().width(), stripHeight), this);
    m_label->setAutoresizingMask(FlexibleWidth);
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_label->setFont(UIFont::boldSystemFontOfSize(14));
    m_label->setTextColor(UIColor::colorWithWhite(0.35));
}

QString RefreshComponent::stateText() const {
    return m_label->text();
}

void RefreshComponent::beginRefreshing() {
    // Both states refuse a new start, so the block cannot run twice for one load and a list marked
    // as finished stays finished.
    if (m_state == State::Refreshing || m_state == State::NoMoreData) {
        return;
    }
    setState(State::Refreshing);
    if (m_refreshingBlock) {
        // The block may release this component's table (a screen that closes): run a copy.
        auto block = m_refreshingBlock;
        block();
    }
}

void RefreshComponent::endRefreshing() {
    // NoMoreData is left alone here; only Refreshing and Pulling fall back to Idle.
    if (m_state == State::Refreshing || m_state == State::Pulling) {
        setState(State::Idle);
    }
}

void RefreshComponent::setState(State state) {
    if (state == m_state) {
        return;
    }
    // The old state is kept so stateChanged can tell which transition happened, for example
    // leaving Refreshing.
    const State previous = m_state;
    m_state = state;
    m_label->setText(textForState(state));
    // Only one timer id is kept, so entering Refreshing again never starts a second timer.
    if (state == State::Refreshing && !m_spinTimer) {
        m_spinTimer = startTimer(80);
    } else if (state != State::Refreshing && m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    update();
    // stateChanged runs last, once the text and timer already match the new state.
    stateChanged(previous);
}

void RefreshComponent::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_spinTimer) {
        // The step cycles from 0 to 11, one per spoke, so a full turn takes 12 × 80 ms = 960 ms.
        m_spinStep = (m_spinStep + 1) % 12;
        update();
    }
}

void RefreshComponent::paintEvent(QPaintEvent* event) {
    UIView::paintEvent(event);
    if (m_state != State::Refreshing && m_state != State::Pulling) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(m_label->font());
    const double textWidth = fm.horizontalAdvance(m_label->text());
    // The label centres its text, so this puts the spinner 22 px left of the text's left edge: for
    // a width of 320 and a text 100 wide, x = 160 − 50 − 22 = 88.
    const QPointF centre(width() / 2 - textWidth / 2 - 22, height() / 2);
    if (m_state == State::Refreshing) {
        for (int i = 0; i < 12; ++i) {
            QColor c(90, 90, 90);
            // At step 3, spoke 2 gets alpha 1.0, spoke 3 gets 0.15 and spoke 4 about 0.23, so the
            // brightest spoke moves forward by one each tick.
            c.setAlphaF(float(0.15 + 0.85 * ((i + 12 - m_spinStep) % 12) / 11.0));
            p.save();
            p.translate(centre);
            p.rotate(i * 30);
            p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -5), QPointF(0, -9));
            p.restore();
        }
    } else {
        // Pulled far enough: an arrow pointing up says "let go".
        p.setPen(QPen(QColor(90, 90, 90), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(centre + QPointF(0, 9), centre + QPointF(0, -9));
        p.drawPolyline(
            QPolygonF({centre + QPointF(-5, -4), centre + QPointF(0, -9), centre + QPointF(5, -4)}));
    }
}

} // namespace platform
