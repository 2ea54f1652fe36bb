#include "codes/TallyListViewController.h"

#include "platform/uikit/UINavigationItem.h"

TallyListViewController::TallyListViewController(QObject* parent) : platform::UIViewController(parent) {}

void TallyListViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("管理"));
    view()->setBackgroundColor(platform::UIColor::whiteColor());
}
