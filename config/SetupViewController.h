#pragma once

#include "platform/uikit/UIViewController.h"

// The root screen of the "配置" tab (configuration).
class SetupViewController : public platform::UIViewController {
    Q_OBJECT
public:
    explicit SetupViewController(QObject* parent = nullptr);
    void viewDidLoad() override;
};
