/*
 * Builds a table row as a stack of child views: a selected-background layer at the bottom, a
 * content view holding the lazily made labels and image, and a decor view on top that paints the
 * separator, the editing selection mark and the accessory symbol. Each setter stores its state and
 * then calls relayout, applyBackgrounds or a repaint of the decor view, as that state needs.
 * relayout sizes the content view between the editing indent and the accessory, then calls
 * layoutContent to place the style's labels. applyBackgrounds shows at most one background and
 * hides or fades the others. A generation counter stops a late fade from hiding a view that has
 * been shown again.
 */
#include "platform/uikit/UITableViewCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewAnimation.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {
namespace {
const QColor separatorColor(200, 199, 204);
const QColor markOutlineColor(199, 199, 204);
const QColor detailGrey(142, 142, 147);
// Space taken from the right of the content view when an accessory symbol is drawn and no
// accessory view is set.
constexpr double accessoryWidth = 33.0;
// Gap between an accessory view and the cell's right edge; it is also counted in the content's
// right inset.
constexpr double accessoryViewMargin = 15.0;
// Seconds the animated deselect fade lasts.
constexpr double deselectDuration = 0.3;
} // namespace

// The order of addSubview sets the stacking: selected background lowest, content view above it,
// decor view on top.
UITableViewCell::UITableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UIView(QRectF(0, 0, 320, 44), parent), m_style(style), m_reuseIdentifier(reuseIdentifier) {
    setBackgroundColor(UIColor::whiteColor());
    m_defaultSelectedBackground = new UIView(bounds());
    m_defaultSelectedBackground->setBackgroundColor(QColor(217, 217, 217));
    addSubview(m_defaultSelectedBackground);
    // Stays hidden until applyBackgrounds picks it.
    m_defaultSelectedBackground->hide();
    m_contentView = new UIView(bounds());
    addSubview(m_contentView);
    m_decorView = new UIView(bounds());
    // Clicks pass through the decor view to the content beneath; its painting is taken over by
    // eventFilter, which is why the filter is installed on it.
    m_decorView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_decorView->installEventFilter(this);
    addSubview(m_decorView);
}

UITableViewCell::~UITableViewCell() = default;

UILabel* UITableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = new UILabel(QRectF());
        // Subtitle rows use a 16-point title, the other styles 17; layoutContent runs at once so
        // the new label gets a frame.
        m_textLabel->setFont(UIFont::systemFontOfSize(m_style == Style::Subtitle ? 16 : 17));
        m_contentView->addSubview(m_textLabel);
        layoutContent();
    }
    return m_textLabel;
}

UILabel* UITableViewCell::detailTextLabel() {
    if (!m_detailTextLabel) {
        m_detailTextLabel = new UILabel(QRectF());
        // Subtitle gives a 12-point black detail under the title; the other styles give a 17-point
        // grey one, right-aligned only in Value1.
        m_detailTextLabel->setFont(UIFont::systemFontOfSize(m_style == Style::Subtitle ? 12 : 17));
        m_detailTextLabel->setTextColor(m_style == Style::Subtitle ? UIColor::blackColor()
                                                                   : UIColor(detailGrey));
        if (m_style == Style::Value1) {
            m_detailTextLabel->setTextAlignment(Qt::AlignRight);
        }
        m_contentView->addSubview(m_detailTextLabel);
        layoutContent();
    }
    return m_detailTextLabel;
}

UIImageView* UITableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = new UIImageView(QRectF());
        m_imageView->setContentMode(UIImageView::ContentMode::ScaleAspectFit);
        m_contentView->addSubview(m_imageView);
        layoutContent();
    }
    return m_imageView;
}

// relayout is needed because the content's right inset switches between 0 and accessoryWidth.
void UITableViewCell::setAccessoryType(AccessoryType type) {
    m_accessoryType = type;
    relayout();
    m_decorView->update();
}

void UITableViewCell::setAccessoryView(UIView* view) {
    // Setting the current view again returns here, so the view being set is never deleted.
    if (m_accessoryView == view) {
        return;
    }
    if (m_accessoryView) {
        // The old view is hidden at once but deleted later by the event loop; m_accessoryView is a
        // QPointer, so it reads null if the view is destroyed elsewhere.
        m_accessoryView->hide();
        m_accessoryView->deleteLater();
    }
    m_accessoryView = view;
    if (view) {
        addSubview(view);
    }
    relayout();
    m_decorView->update();
}

void UITableViewCell::setTintColor(const UIColor& color) {
    m_tintColor = color;
    m_decorView->update();
}

void UITableViewCell::setSeparatorInset(const QMarginsF& inset) {
    m_separatorInset = inset;
    m_decorView->update();
}

void UITableViewCell::setMultipleSelectionBackgroundView(UIView* view) {
    // The old view is deleted only when a different one replaces it.
    if (m_multipleSelectionBackgroundView && m_multipleSelectionBackgroundView != view) {
        m_multipleSelectionBackgroundView->deleteLater();
    }
    m_multipleSelectionBackgroundView = view;
    if (view) {
        // Placed under the content view at full size; applyBackgrounds then shows it at once if
        // the cell is selected while editing.
        insertSubviewBelow(view, m_contentView);
        view->setFrame(bounds());
    }
    applyBackgrounds(false);
}

void UITableViewCell::setSelected(bool selected, bool animated) {
    m_selected = selected;
    applyBackgrounds(animated);
    m_decorView->update();
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated) {
    // No decor repaint here: paintDecorations reads m_selected, not m_highlighted.
    m_highlighted = highlighted;
    applyBackgrounds(animated);
}

void UITableViewCell::setEditing(bool editing, bool animated) {
    // The change is always applied without animation.
    Q_UNUSED(animated);
    if (m_editing == editing) {
        return;
    }
    m_editing = editing;
    relayout();
    applyBackgrounds(false);
    m_decorView->update();
}

// Clears only selection and highlight; labels, accessory, editing and the other settings stay as
// the previous row left them.
void UITableViewCell::prepareForReuse() {
    m_highlighted = false;
    m_selected = false;
    applyBackgrounds(false);
}

void UITableViewCell::setShowsSeparator(bool shows) {
    // Repaints only when the value really changes.
    if (m_showsSeparator != shows) {
        m_showsSeparator = shows;
        m_decorView->update();
    }
}

void UITableViewCell::applyBackgrounds(bool animated) {
    // Highlight counts like selection. Examples: selected while editing with no multiple-selection
    // view gives the default grey view; selected, not editing, with SelectionStyle None gives no
    // background at all.
    const bool marked = m_selected || m_highlighted;
    UIView* wanted = nullptr;
    if (marked) {
        if (m_editing) {
            wanted = m_multipleSelectionBackgroundView ? m_multipleSelectionBackgroundView.data()
                                                       : m_defaultSelectedBackground;
        } else if (m_selectionStyle != SelectionStyle::None) {
            wanted = m_selectedBackgroundView ? m_selectedBackgroundView.data() : m_defaultSelectedBackground;
        }
    }
    // Every call starts a new generation; a fade started earlier checks it before hiding its view.
    const quint64 generation = ++m_selectionGeneration;
    for (UIView* view : {m_defaultSelectedBackground, m_selectedBackgroundView.data(),
                         m_multipleSelectionBackgroundView.data()}) {
        // Optional backgrounds that were never set are null and skipped.
        if (!view) {
            continue;
        }
        if (view == wanted) {
            // Any running fade is cancelled and alpha restored before the view is shown, sized to
            // the cell and stacked below the content view.
            UIViewAnimation::removeAllAnimations(view);
            view->setAlpha(1);
            view->setFrame(bounds());
            view->show();
            view->stackUnder(m_contentView);
        } else if (view->isVisible() && animated) {
            // The deselect fades out, as a tapped row does when its screen comes back.
            QPointer<UIView> fading(view);
            QPointer<UITableViewCell> self(this);
            UIViewAnimation::animate(
                deselectDuration, [fading] { fading->setAlpha(0); },
                [fading, self, generation](bool) {
                    // The view is hidden and its alpha reset only if both it and the cell still
                    // exist and no later applyBackgrounds call has run; otherwise that later call
                    // has already set the view's state.
                    if (fading && self && self->m_selectionGeneration == generation) {
                        fading->hide();
                        fading->setAlpha(1);
                    }
                });
        } else {
            view->hide();
        }
    }
}

void UITableViewCell::relayout() {
    // Example at width 320, editing, Checkmark: left 38, right 33, so the content view spans 38 to
    // 287 with width 249.
    const double left = m_editing ? editingIndent : 0;
    double right = m_accessoryType == AccessoryType::None ? 0 : accessoryWidth;
    if (m_accessoryView) {
        const QSizeF size = m_accessoryView->frame().size();
        // Keeps the view's own size, centred vertically, 15 from the right edge: a view 51 wide
        // sits at x 254 and makes the right inset 66.
        m_accessoryView->setFrame(QRectF(
            QPointF(width() - accessoryViewMargin - size.width(), (frame().height() - size.height()) / 2),
            size));
        m_accessoryView->raise();
        right = size.width() + accessoryViewMargin;
    }
    // qMax keeps the width from going negative in a very narrow cell.
    m_contentView->setFrame(QRectF(left, 0, qMax(0.0, width() - left - right), frame().height()));
    m_decorView->setFrame(bounds());
    // The accessory view is raised first and the decor view after it, so the decor view stays
    // topmost while mouse events still reach the accessory.
    m_decorView->raise();
    for (UIView* view : {m_defaultSelectedBackground, m_selectedBackgroundView.data(),
                         m_multipleSelectionBackgroundView.data()}) {
        if (view) {
            // Every background follows the cell's bounds so it covers the whole row, indent
            // included.
            view->setFrame(bounds());
        }
    }
    layoutContent();
}

void UITableViewCell::layoutSubviews(const QSizeF& oldSize) {
    Q_UNUSED(oldSize);
    relayout();
}

void UITableViewCell::resizeEvent(QResizeEvent* event) {
    UIView::resizeEvent(event);
    relayout();
}

double UITableViewCell::value1DetailWidth(double contentWidth) {
    // Matches the 60% share layoutContent gives the detail when there is no image, since available
    // is then contentWidth minus 15 on each side: 320 gives 174.
    return qMax(0.0, contentWidth - 30) * 0.6;
}

void UITableViewCell::layoutContent() {
    const double w = m_contentView->frame().width();
    const double h = m_contentView->frame().height();
    double x = 15;
    // A 15-point margin starts the text; with an image, side is min(h - 8, 30), so a 44-high row
    // gives a 30-point image at (15, 7) and the text starts at 60.
    if (m_imageView && !m_imageView->image().isNull()) {
        const double side = qMin(h - 8, 30.0);
        m_imageView->setFrame(QRectF(15, (h - side) / 2, side, side));
        x = 15 + side + 15;
    } else if (m_imageView) {
        // An image view without an image gets an empty frame so it takes no space.
        m_imageView->setFrame(QRectF());
    }
    // Space left after the right margin: 290 for a 320-wide view with no image.
    const double available = qMax(0.0, w - x - 15);
    switch (m_style) {
    case Style::Default:
        if (m_textLabel) {
            m_textLabel->setFrame(QRectF(x, 0, available, h));
        }
        break;
    case Style::Value1:
    case Style::Value2: {
        // The detail box is always 60% of available, right-aligned to the margin, while the title
        // shrinks by the detail's fitted width capped at that share, plus an 8-point gap. With
        // available 290 and a detail fitting 50, the title is 232 wide and the detail box starts
        // at x 131, 174 wide.
        const double detailWidth =
            m_detailTextLabel && !m_detailTextLabel->text().isEmpty()
                ? qMin(available * 0.6, m_detailTextLabel->sizeThatFits(QSizeF()).width())
                : 0;
        if (m_textLabel) {
            m_textLabel->setFrame(QRectF(x, 0, qMax(0.0, available - detailWidth - 8), h));
        }
        if (m_detailTextLabel) {
            m_detailTextLabel->setFrame(QRectF(w - 15 - available * 0.6, 0, available * 0.6, h));
        }
        break;
    }
    case Style::Subtitle:
        if (m_textLabel) {
            // The title takes 12% to 56% of the height and the detail 56% to 88%: in a 44-high
            // row, title y 5.28 and height 19.36, detail y 24.64 and height 14.08.
            m_textLabel->setFrame(QRectF(x, h * 0.12, available, h * 0.44));
        }
        if (m_detailTextLabel) {
            m_detailTextLabel->setFrame(QRectF(x, h * 0.56, available, h * 0.32));
        }
        break;
    }
}

bool UITableViewCell::eventFilter(QObject* watched, QEvent* event) {
    // Returning true means the decor view's own paintEvent never runs; other events and objects go
    // to the base class.
    if (watched == m_decorView && event->type() == QEvent::Paint) {
        paintDecorations(m_decorView);
        return true;
    }
    return UIView::eventFilter(watched, event);
}

void UITableViewCell::paintDecorations(QWidget* on) {
    QPainter p(on);
    p.setRenderHint(QPainter::Antialiasing);
    // The cell's size is used because the decor view is kept at the cell's bounds.
    const double h = frame().height();
    const double w = frame().width();
    if (m_showsSeparator) {
        // A half-point line on the bottom edge: with the default inset it starts at 15, or at 53
        // while editing.
        const double left = m_separatorInset.left() + (m_editing ? editingIndent : 0);
        p.fillRect(QRectF(left, h - 0.5, qMax(0.0, w - left - m_separatorInset.right()), 0.5),
                   separatorColor);
    }
    if (m_editing) {
        // The mark sits at x 23 (38 / 2 + 4) with radius 11: a filled tint circle with a white
        // check when selected, otherwise a grey ring.
        const QPointF c(editingIndent / 2 + 4, h / 2);
        const double r = 11;
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_tintColor.color());
            p.drawEllipse(c, r, r);
            QPainterPath check;
            check.moveTo(c + QPointF(-5, 0));
            check.lineTo(c + QPointF(-1.5, 4));
            check.lineTo(c + QPointF(5.5, -4));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(check);
        } else {
            p.setPen(QPen(markOutlineColor, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, r, r);
        }
    }
    if (m_accessoryView) {
        return; // the view stands in for the symbol
    }
    if (m_accessoryType == AccessoryType::DisclosureIndicator) {
        // The chevron is centred 20 from the right edge, 6 wide and 12 tall, in a fixed grey.
        const QPointF c(w - 20, h / 2);
        QPainterPath chevron;
        chevron.moveTo(c + QPointF(-3, -6));
        chevron.lineTo(c + QPointF(3, 0));
        chevron.lineTo(c + QPointF(-3, 6));
        p.setPen(QPen(QColor(196, 196, 199), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
    } else if (m_accessoryType == AccessoryType::Checkmark) {
        // The check mark is centred 22 from the right edge and drawn in the tint colour.
        const QPointF c(w - 22, h / 2);
        QPainterPath check;
        check.moveTo(c + QPointF(-6, 0));
        check.lineTo(c + QPointF(-2, 5));
        check.lineTo(c + QPointF(6, -6));
        p.setPen(QPen(m_tintColor.color(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(check);
    }
}

} // namespace platform
