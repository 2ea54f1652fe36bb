#pragma once

#include "platform/uikit/UIViewController.h"

// The root screen of the "产品" tab (user page).
class UserViewController : public platform::UIViewController {
    Q_OBJECT
public:
    explicit UserViewController(QObject* parent = nullptr);
    void viewDidLoad() override;
};
