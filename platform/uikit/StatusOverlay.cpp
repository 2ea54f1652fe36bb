/*
 * Shows one status panel on the key window. Each static show call first finds or makes the
 * overlay, a child of that window. present() then stores the kind and text, runs an 80 ms spin
 * timer for the spinner and waiting kinds, and schedules a hide for the others. A generation
 * counter, raised on every present and hide, lets a scheduled hide act only if nothing has
 * replaced the panel since. paintEvent draws the panel from the stored kind and text alone, sized
 * to the wrapped text.
 */
#include "platform/uikit/StatusOverlay.h"

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <algorithm>

namespace platform {
namespace {
// The overlay of the latest key window; the guarded pointer turns null if the widget is deleted
// with its window.
QPointer<StatusOverlay> overlayInstance;
double minimumDisplay = 2.0;
constexpr double panelPadding = 16;
constexpr double symbolSize = 32;
constexpr double maxPanelWidth = 240;
} // namespace

StatusOverlay::StatusOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("StatusOverlay"));
    QWidget::hide();
}

StatusOverlay* StatusOverlay::instance() {
    UIWindow* window = UIWindow::keyWindow();
    if (!window) {
        return overlayInstance;
    }
    // With no key window the current overlay, possibly null, is returned as it is. When the key
    // window has changed, the old overlay is deleted and a new one is made on the new window, so
    // at most one exists.
    if (!overlayInstance || overlayInstance->parentWidget() != window) {
        delete overlayInstance.data();
        overlayInstance = new StatusOverlay(window);
        window->addOverlay(overlayInstance);
        // Covers the whole window so the panel can be centred; present() resizes it again on each
        // show.
        overlayInstance->setGeometry(window->rect());
        overlayInstance->QWidget::hide();
    }
    return overlayInstance;
}

void StatusOverlay::show() {
    if (auto* o = instance()) {
        o->present(Kind::Spinner, QString());
    }
}
void StatusOverlay::showWithStatus(const QString& status) {
    if (auto* o = instance()) {
        o->present(Kind::Waiting, status);
    }
}
void StatusOverlay::showSuccessWithStatus(const QString& status) {
    if (auto* o = instance()) {
        o->present(Kind::Success, status);
    }
}
void StatusOverlay::showErrorWithStatus(const QString& status) {
    if (auto* o = instance()) {
        o->present(Kind::Error, status);
    }
}
void StatusOverlay::showInfoWithStatus(const QString& status) {
    if (auto* o = instance()) {
        o->present(Kind::Info, status);
    }
}
void StatusOverlay::dismiss() {
    if (overlayInstance) {
        overlayInstance->hideNow();
    }
}

void StatusOverlay::setMinimumDismissTimeInterval(double seconds) {
    minimumDisplay = std::max(0.0, seconds);
}

double StatusOverlay::displayDurationForString(const QString& text) {
    // A 10-unit text gives 0.5 + 0.6 = 1.1 s, raised to the default 2 s minimum; a 50-unit text
    // gives 3.5 s.
    return std::max(minimumDisplay, 0.5 + 0.06 * static_cast<double>(text.size()));
}

StatusOverlay::Kind StatusOverlay::currentKind() {
    return overlayInstance ? overlayInstance->m_kind : Kind::Hidden;
}
QString StatusOverlay::currentText() {
    return overlayInstance ? overlayInstance->m_text : QString();
}

void StatusOverlay::present(Kind kind, const QString& text) {
    // Raising the generation voids any pending auto-hide left by an earlier success, error or info
    // panel.
    ++m_generation;
    m_kind = kind;
    m_text = text;
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
    }
    const bool spinning = kind == Kind::Spinner || kind == Kind::Waiting;
    // A running timer is kept when a spinner is replaced by a waiting text, so the rotation
    // carries on without restarting.
    if (spinning && !m_spinTimer) {
        m_spinTimer = startTimer(80);
    } else if (!spinning && m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    // Qualified because the class's static show() hides QWidget::show inside its own scope.
    QWidget::show();
    raise();
    update();
    if (!spinning) {
        const quint64 generation = m_generation;
        // The captured generation is compared when the delay ends, so a present or hide in between
        // cancels this hide.
        MainQueue::after(displayDurationForString(text), this, [this, generation] {
            if (generation == m_generation) {
                hideNow();
            }
        });
    }
}

void StatusOverlay::hideNow() {
    ++m_generation;
    m_kind = Kind::Hidden;
    m_text.clear();
    if (m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    QWidget::hide();
}

void StatusOverlay::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_spinTimer) {
        // Twelve steps of 30° at 80 ms each make one full turn in about 0.96 s.
        m_spinAngle = (m_spinAngle + 30) % 360;
        update();
    }
}

void StatusOverlay::paintEvent(QPaintEvent*) {
    if (m_kind == Kind::Hidden) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = UIFont::systemFontOfSize(15);
    p.setFont(font);
    const QFontMetricsF fm(font);
    QRectF textRect;
    if (!m_text.isEmpty()) {
        // Text wraps within the panel's inner width, 240 − 2 × 16 = 208; the height of 1000 only
        // bounds the measuring.
        textRect = fm.boundingRect(QRectF(0, 0, maxPanelWidth - 2 * panelPadding, 1000),
                                   Qt::AlignHCenter | Qt::TextWordWrap, m_text);
    }
    const double contentWidth = std::max(symbolSize, textRect.width());
    // The panel is at least 100 × 100. With no text the content is 32 wide, 64 with padding, and
    // is raised to 100.
    const double panelWidth = std::max(100.0, contentWidth + 2 * panelPadding);
    const double gap = m_text.isEmpty() ? 0 : 12;
    const double panelHeight = std::max(100.0, panelPadding * 2 + symbolSize + gap + textRect.height());
    const QRectF panel((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);

    QPainterPath path;
    path.addRoundedRect(panel, 14, 14);
    p.fillPath(path, QColor(0, 0, 0, 215));

    const QRectF symbol(panel.center().x() - symbolSize / 2, panel.top() + panelPadding, symbolSize,
                        symbolSize);
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (m_kind) {
    case Kind::Spinner:
    case Kind::Waiting:
        for (int i = 0; i < 12; ++i) {
            QColor c = Qt::white;
            // Each spoke gets a rank from 0 to 11. The spoke at i = m_spinAngle / 30 gets rank 0
            // and alpha 0.15, and the spoke just before it gets rank 11 and alpha 1.0, so the
            // brightest spoke moves one step on each tick.
            c.setAlphaF(float(0.15 + 0.85 * ((i + 12 - m_spinAngle / 30) % 12) / 11.0));
            p.save();
            p.translate(symbol.center());
            p.rotate(i * 30);
            p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -symbolSize / 4), QPointF(0, -symbolSize / 2));
            p.restore();
        }
        break;
    case Kind::Success:
        // The points are offsets inside the 32-unit symbol square.
        p.drawPolyline(QPolygonF({symbol.topLeft() + QPointF(4, 17), symbol.topLeft() + QPointF(13, 26),
                                  symbol.topLeft() + QPointF(29, 7)}));
        break;
    case Kind::Error:
        p.drawLine(symbol.topLeft() + QPointF(6, 6), symbol.bottomRight() - QPointF(6, 6));
        p.drawLine(symbol.topRight() + QPointF(-6, 6), symbol.bottomLeft() + QPointF(6, -6));
        break;
    case Kind::Info:
        p.drawEllipse(symbol.adjusted(2, 2, -2, -2));
        p.drawPoint(QPointF(symbol.center().x(), symbol.top() + 10));
        p.drawLine(QPointF(symbol.center().x(), symbol.top() + 15),
                   QPointF(symbol.center().x(), symbol.bottom() - 8));
        break;
    case Kind::Hidden:
        break;
    }
    if (!m_text.isEmpty()) {
        p.setPen(Qt::white);
        // The text starts 12 below the symbol and uses the height measured above, so it matches
        // the panel's size.
        const QRectF tr(panel.left() + panelPadding, symbol.bottom() + gap, panel.width() - 2 * panelPadding,
                        textRect.height());
        p.drawText(tr, Qt::AlignHCenter | Qt::TextWordWrap, m_text);
    }
}

} // namespace platform
