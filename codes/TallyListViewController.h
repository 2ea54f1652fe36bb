#pragma once

#include "platform/uikit/UIViewController.h"

// The root screen of the "管理" tab (code list).
class TallyListViewController : public platform::UIViewController {
    Q_OBJECT
public:
    explicit TallyListViewController(QObject* parent = nullptr);
    void viewDidLoad() override;
};
