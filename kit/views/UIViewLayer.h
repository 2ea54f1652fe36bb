#pragma once

#include "platform/uikit/UIView.h"

#include <concepts>

// Corner and border settings any view can take, also from an interface file's key-value pairs.
class UIViewLayer {
public:
    // Radius; clipping to the bounds is on exactly when the radius is above 0.
    static void setCornerRadius(platform::UIView* view, double cornerRadius);
    static double cornerRadius(const platform::UIView* view);
    // true makes the view a circle of its current width (clipped); false changes nothing.
    static void setAvatarCorner(platform::UIView* view, bool avatarCorner);
    static bool avatarCorner(const platform::UIView* view);
    // Width; clipping to the bounds is on exactly when the width is above 0.
    static void setBorderWidth(platform::UIView* view, double borderWidth);
    static double borderWidth(const platform::UIView* view);
    static void setBorderColor(platform::UIView* view, const platform::UIColor& borderColor);
    static platform::UIColor borderColor(const platform::UIView* view);

    static void viewSetCornerRadius(platform::UIView* view, double cornerRadius);
    // A circle of the view's current height with the given border.
    static void setViewCircleWithBorderWidth(platform::UIView* view, double width,
                                             const platform::UIColor& color);

    // The view an interface file of that class describes: made and set up as loading it would.
    template <typename View> static View* loadNibView() {
        auto* view = new View();
        if constexpr (requires { view->awakeFromNib(); }) {
            view->awakeFromNib();
        }
        return view;
    }
};
