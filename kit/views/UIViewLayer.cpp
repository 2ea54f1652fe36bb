/*
 * Static helpers that set and read corner radius, border and clipping on any view. A null view
 * makes each setter do nothing and each getter return 0, false or a default colour.
 */
#include "kit/views/UIViewLayer.h"

#include <cmath>

using platform::UIColor;
using platform::UIView;

void UIViewLayer::setCornerRadius(UIView* view, double cornerRadius) {
    if (!view) {
        return;
    }
    view->setCornerRadius(cornerRadius);
    // A radius of 0 also turns clipping off, even if a border had turned it on.
    view->setClipsToBounds(cornerRadius > 0);
}

double UIViewLayer::cornerRadius(const UIView* view) {
    return view ? view->cornerRadius() : 0;
}

void UIViewLayer::setAvatarCorner(UIView* view, bool avatarCorner) {
    // There is no undo here: false leaves the current corners as they are.
    if (!view || !avatarCorner) {
        return;
    }
    // An 80-wide view gets radius 40. This uses width, while setViewCircleWithBorderWidth uses
    // height.
    view->setCornerRadius(view->frame().width() / 2);
    view->setClipsToBounds(true);
}

bool UIViewLayer::avatarCorner(const UIView* view) {
    // True only while the radius still equals half the current width. A resize after
    // setAvatarCorner makes this false.
    return view && view->clipsToBounds() && view->cornerRadius() > 0 &&
           std::abs(view->cornerRadius() - view->frame().width() / 2) < 1e-9;
}

void UIViewLayer::setBorderWidth(UIView* view, double borderWidth) {
    if (!view) {
        return;
    }
    // The current border colour is kept; only the width changes.
    view->setBorder(borderWidth, view->borderColor());
    // A width of 0 turns clipping off, even when a corner radius had turned it on.
    view->setClipsToBounds(borderWidth > 0);
}

double UIViewLayer::borderWidth(const UIView* view) {
    return view ? view->borderWidth() : 0;
}

void UIViewLayer::setBorderColor(UIView* view, const UIColor& borderColor) {
    if (view) {
        view->setBorder(view->borderWidth(), borderColor);
    }
}

UIColor UIViewLayer::borderColor(const UIView* view) {
    return view ? view->borderColor() : UIColor();
}

void UIViewLayer::viewSetCornerRadius(UIView* view, double cornerRadius) {
    if (!view) {
        return;
    }
    // Unlike setCornerRadius, this clips even for a radius of 0.
    view->setClipsToBounds(true);
    view->setCornerRadius(cornerRadius);
}

void UIViewLayer::setViewCircleWithBorderWidth(UIView* view, double width, const UIColor& color) {
    if (!view) {
        return;
    }
    viewSetCornerRadius(view, view->frame().height() / 2);
    view->setBorder(width, color);
}
