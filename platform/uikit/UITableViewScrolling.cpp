// Scrolling a table: its content offset (set, animated, kept in range), the finger and the wheel
// that move it, and the scroll indicator shown while a finger drags.
#include "platform/uikit/UITableView.h"

#include "platform/foundation/MainQueue.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {
// Animation ticks about 60 times per second.
constexpr double frameInterval = 1.0 / 60.0;
// Seconds for an animated offset change before AnimationSpeed::scale() is applied; a scaled
// duration of zero or less jumps at once.
constexpr double settleDuration = 0.3;
// Past either end a drag moves the list half as far as the finger.
constexpr double rubberBand = 0.5;
// Pixels per wheel notch, which is 120 units of angle delta.
constexpr double wheelStep = 60.0;

// Cubic ease-out: t = 0.5 gives 0.875, so motion slows toward the end.
double easeOut(double t) {
    return 1 - (1 - t) * (1 - t) * (1 - t);
}
} // namespace

double UITableView::minimumContentOffsetY() const {
    // A negative offset lets the first row sit below a top inset.
    return -m_contentInset.top();
}

double UITableView::maximumContentOffsetY() const {
    // Example: content 1000 tall, bottom inset 0, frame 600 gives 400; content shorter than the
    // frame gives the minimum, so the list cannot scroll.
    return std::max(minimumContentOffsetY(), m_contentHeight + m_contentInset.bottom() - frame().height());
}

void UITableView::setContentInset(const QMarginsF& inset) {
    m_contentInset = inset;
    layoutVisible();
}

void UITableView::setOffsetInternal(double y) {
    // Non-finite and unchanged offsets are ignored, so no layout or signal runs for them.
    if (!std::isfinite(y) || y == m_offsetY) {
        return;
    }
    m_offsetY = y;
    // layoutVisible, the signal and the delegate may destroy the table; each later step runs only
    // while it still exists.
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
    // Any running animation is cancelled first, so the new target replaces it.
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
    // stopOffsetAnimation bumps the generation, so a tick already queued for an older animation
    // does nothing.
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
    // t is the share of the duration elapsed: 0.15 s into 0.3 s gives 0.5 and an offset 87.5% of
    // the way; at t = 1 the target is set exactly.
    const double t = std::clamp((Clock::now() - m_animStart) / m_animDuration, 0.0, 1.0);
    const quint64 generation = m_animGeneration;
    QPointer<UITableView> self(this);
    setOffsetInternal(t >= 1 ? m_animTo : m_animFrom + (m_animTo - m_animFrom) * easeOut(t));
    // The offset change may destroy the table or start another animation through its callbacks;
    // either ends this chain of ticks.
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
    // A null rectangle means no such row, so nothing scrolls.
    if (row.isNull()) {
        return;
    }
    // Both values are in content coordinates: the visible area starts below the top inset and
    // excludes both insets.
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
        // Scrolls only when the row is partly out of view and aligns its nearer edge: offset 0,
        // visible height 600, a row spanning 650 to 694 gives y 94.
        if (row.top() < visibleTop) {
            y = row.top() - m_contentInset.top();
        } else if (row.bottom() > visibleTop + visibleHeight) {
            y = row.bottom() - m_contentInset.top() - visibleHeight;
        }
        break;
    }
    // The target is clamped, so a row near an end never scrolls the list past its range.
    y = std::clamp(y, minimumContentOffsetY(), maximumContentOffsetY());
    setContentOffset(QPointF(0, y), animated);
}

void UITableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Stopping the animation lets a press catch a list that is still settling.
    stopOffsetAnimation();
    m_pressed = true;
    m_dragging = false;
    // Global positions: the row under the finger moves while the list scrolls.
    m_pressPos = event->globalPosition();
    m_pressOffset = m_offsetY;
    const QPointF local = mapFromGlobal(event->globalPosition());
    // Adding the offset turns the view point into content coordinates.
    m_pressIndexPath = indexPathForRowAtPoint(QPointF(local.x(), local.y() + m_offsetY));
    const bool selectable = m_editing ? m_allowsMultipleDuringEditing : m_allowsSelection;
    // A press highlights a row only outside editing and only when rows can be selected.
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
        // A drag starts only once the finger has moved more than tapSlop vertically with scrolling
        // enabled; before that the press may still be a tap.
        if (!m_scrollEnabled || std::abs(dy) <= tapSlop) {
            return;
        }
        m_dragging = true;
        highlight(std::nullopt);
        QPointer<UITableView> self(this);
        emit willBeginDragging();
        // A handler of willBeginDragging may destroy the table; the move then stops here.
        if (!self) {
            return;
        }
    }
    const double minY = minimumContentOffsetY();
    const double maxY = maximumContentOffsetY();
    // Bouncing needs m_bounces, and either scrollable content or m_alwaysBounce.
    const bool canBounce = m_bounces && (m_alwaysBounce || maxY > minY);
    double y = m_pressOffset - dy;
    if (y < minY) {
        // Example with minY 0: a raw offset of -40 becomes -20 with bounce, and 0 without.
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
        // With m_dragging now false, updateIndicator hides the indicator.
        updateIndicator();
        QPointer<UITableView> self(this);
        emit didEndDragging();
        if (self) {
            // The list then animates back into range if the drag left it past an end.
            settleAfterDrag();
        }
        return;
    }
    highlight(std::nullopt);
    const QPointF local = mapFromGlobal(event->globalPosition());
    const auto released = indexPathForRowAtPoint(QPointF(local.x(), local.y() + m_offsetY));
    // A tap needs the release over the same row as the press; a press and release both on no row
    // emit tappedAt with the view point.
    if (m_pressIndexPath && released == m_pressIndexPath) {
        tapRowAtIndexPath(*m_pressIndexPath);
    } else if (!m_pressIndexPath && !released) {
        emit tappedAt(local);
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
    // The indicator shows only while dragging content taller than the view, and only when
    // indicators are enabled.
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
    // The length is proportional with a 36 minimum: a 600-high view over 2400 of content gives
    // 150.
    const double length = std::max(36.0, h * h / m_contentHeight);
    const double range = std::max(1.0, m_contentHeight - h);
    // Offset 900 over a range of 1800 gives 0.5, placing the indicator at 225 of the 450 points it
    // can travel.
    const double y = std::clamp(m_offsetY / range, 0.0, 1.0) * (h - length);
    // A 3-wide bar 5.5 from the right edge, shortened by 2 at each end.
    m_indicator->setFrame(QRectF(frame().width() - 5.5, y + 2, 3, length - 4));
    m_indicator->show();
    m_indicator->raise();
}

} // namespace platform
