#pragma once

#include "platform/uikit/UIViewController.h"

namespace platform {

// Screens side by side, one shown at a time, chosen by a tab bar.
class UITabBarController : public UIViewController {
    Q_OBJECT
public:
    using UIViewController::UIViewController;
};

} // namespace platform
