#pragma once

#include "platform/uikit/UIViewController.h"

namespace platform {

// A stack of screens under one navigation bar.
class UINavigationController : public UIViewController {
    Q_OBJECT
public:
    using UIViewController::UIViewController;
};

} // namespace platform
