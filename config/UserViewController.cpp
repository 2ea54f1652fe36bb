#include "config/UserViewController.h"

#include "platform/uikit/UINavigationItem.h"

UserViewController::UserViewController(QObject* parent) : platform::UIViewController(parent) {}

void UserViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("产品"));
    view()->setBackgroundColor(platform::UIColor::whiteColor());
}
