#pragma once

#include "platform/uikit/UIViewController.h"

// The root screen of the "生成" tab (code generation).
class GenerateCodeViewController : public platform::UIViewController {
    Q_OBJECT
public:
    explicit GenerateCodeViewController(QObject* parent = nullptr);
    void viewDidLoad() override;
};
