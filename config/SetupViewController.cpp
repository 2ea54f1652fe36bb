#include "config/SetupViewController.h"

#include "platform/uikit/UINavigationItem.h"

SetupViewController::SetupViewController(QObject* parent) : platform::UIViewController(parent) {}

void SetupViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("配置"));
    view()->setBackgroundColor(platform::UIColor::whiteColor());
}
