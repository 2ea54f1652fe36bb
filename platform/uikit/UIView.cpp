#include "platform/uikit/UIView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

namespace platform {
namespace {

// A frame in whole pixels. A view thinner than a pixel (a 0.5-point hairline) still covers the
// pixel its middle falls on: rounding its edges alone can leave it no pixel at all.
QRect pixelRect(const QRectF& frame) {
    QRect r = frame.toRect();
    if (frame.width() > 0 && frame.width() < 1) {
        r.setRect(int(std::floor(frame.x() + frame.width() / 2)), r.y(), 1, r.height());
    }
    if (frame.height() > 0 && frame.height() < 1) {
        r.setRect(r.x(), int(std::floor(frame.y() + frame.height() / 2)), r.width(), 1);
    }
    return r;
}

} // namespace

UIView::UIView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFrame(frame);
}

UIView::~UIView() = default;

void UIView::setFrame(const QRectF& frame) {
    const QSizeF oldSize = m_frame.size();
    m_frame = frame;
    m_settingFrame = true;
    setGeometry(pixelRect(frame));
    m_settingFrame = false;
    // Hidden widgets get their resize events late or not at all: lay out now.
    if (oldSize != frame.size()) {
        layoutSubviews(oldSize);
    }
}

void UIView::addSubview(QWidget* view) {
    if (!view) {
        return;
    }
    if (view->parentWidget() != this) {
        const QRect g = view->geometry();
        view->setParent(this);
        view->setGeometry(g);
    }
    if (!m_userInteraction) {
        view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    view->raise();
    view->show();
}

void UIView::insertSubviewBelow(QWidget* view, QWidget* sibling) {
    addSubview(view);
    if (sibling && sibling->parentWidget() == this) {
        view->stackUnder(sibling);
    }
}

void UIView::removeFromSuperview() {
    hide();
    setParent(nullptr);
    deleteLater();
}

void UIView::setBackgroundColor(const UIColor& color) {
    m_backgroundColor = color;
    update();
}

void UIView::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    applyCornerMask();
    update();
}

void UIView::setClipsToBounds(bool clips) {
    m_clipsToBounds = clips;
    applyCornerMask();
}

void UIView::applyCornerMask() {
    if (m_cornerRadius > 0 && m_clipsToBounds && !rect().isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else if (!mask().isEmpty()) {
        clearMask();
    }
}

void UIView::setBorder(double width, const UIColor& color) {
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void UIView::setAlpha(double alpha) {
    m_alpha = qBound(0.0, alpha, 1.0);
    if (m_alpha >= 1.0) {
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(m_alpha);
    }
}

void UIView::setUserInteractionEnabled(bool enabled) {
    m_userInteraction = enabled;
    // As on the phone, a view that ignores touches takes its whole subtree with it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    for (QWidget* child : findChildren<QWidget*>()) {
        auto* view = qobject_cast<UIView*>(child);
        child->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled || (view && !view->m_userInteraction));
    }
}

UIView* UIView::viewWithTag(int tag) {
    if (m_tag == tag) {
        return this;
    }
    for (UIView* child : findChildren<UIView*>()) {
        if (child->tag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void UIView::endEditing() {
    if (QWidget* focus = focusWidget(); focus && (focus == this || isAncestorOf(focus))) {
        focus->clearFocus();
    }
}

void UIView::layoutSubviews(const QSizeF& oldSize) {
    const QSizeF newSize = m_frame.size();
    if (oldSize.isEmpty() || oldSize == newSize) {
        return;
    }
    const double dw = newSize.width() - oldSize.width();
    const double dh = newSize.height() - oldSize.height();
    for (QObject* o : children()) {
        auto* child = qobject_cast<UIView*>(o);
        if (!child || child->m_autoresizing == None) {
            continue;
        }
        QRectF f = child->m_frame;
        const int m = child->m_autoresizing;
        auto share = [](double delta, int flexLeading, int flexSize, int flexTrailing, double leading,
                        double size, double trailing, double& outLeading, double& outSize) {
            const double total =
                (flexLeading ? leading : 0) + (flexSize ? size : 0) + (flexTrailing ? trailing : 0);
            const int parts = (flexLeading ? 1 : 0) + (flexSize ? 1 : 0) + (flexTrailing ? 1 : 0);
            outLeading = leading;
            outSize = size;
            if (parts == 0) {
                return;
            }
            auto portion = [&](bool on, double extent) {
                if (!on) {
                    return 0.0;
                }
                return total > 0 ? delta * extent / total : delta / parts;
            };
            outLeading += portion(flexLeading, leading);
            outSize += portion(flexSize, size);
        };
        double x, w, y, h;
        share(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, f.x(), f.width(),
              oldSize.width() - f.right(), x, w);
        share(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, f.y(), f.height(),
              oldSize.height() - f.bottom(), y, h);
        child->setFrame(QRectF(x, y, w, h));
    }
}

void UIView::paintEvent(QPaintEvent*) {
    if (m_backgroundColor.isClear() && m_borderWidth <= 0) {
        return;
    }
    QPainter p(this);
    if (m_cornerRadius <= 0 && m_borderWidth <= 0) {
        // A plain rectangle (every row of a table): the same pixels as the path below, without it.
        p.fillRect(rect(), m_backgroundColor.brush());
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // A hairline fills one device pixel of the pixel it was given, not the whole logical pixel.
    const double dot = 1 / devicePixelRatioF();
    QRectF area(rect());
    if (m_frame.width() > 0 && m_frame.width() < 1) {
        area.setWidth(std::max(m_frame.width(), dot));
    }
    if (m_frame.height() > 0 && m_frame.height() < 1) {
        area.setHeight(std::max(m_frame.height(), dot));
    }
    const QRectF r =
        area.adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    QPainterPath path;
    path.addRoundedRect(r, m_cornerRadius, m_cornerRadius);
    if (!m_backgroundColor.isClear()) {
        p.fillPath(path, m_backgroundColor.brush());
    }
    if (m_borderWidth > 0) {
        p.setPen(QPen(m_borderColor.color(), m_borderWidth));
        p.drawPath(path);
    }
}

void UIView::resizeEvent(QResizeEvent* event) {
    // Resizes that did not come through setFrame (the desktop resizing a window) still lay out.
    if (!m_settingFrame && event->size() != pixelRect(m_frame).size()) {
        const QSizeF old = m_frame.size();
        m_frame.setSize(event->size());
        layoutSubviews(old);
    }
    applyCornerMask();
    QWidget::resizeEvent(event);
}

void UIView::moveEvent(QMoveEvent* event) {
    // Moves that did not come through setFrame are taken; the late move event of a frame set
    // while hidden is not, or a half-point frame would lose its half.
    // A window's place on the desktop is none of its frame (the phone screen's bounds).
    if (!m_settingFrame && !isWindow() && event->pos() != pixelRect(m_frame).topLeft()) {
        m_frame.moveTopLeft(event->pos());
    }
    QWidget::moveEvent(event);
}

} // namespace platform
