#include "codes/GenerateCodeViewController.h"

#include "platform/uikit/UINavigationItem.h"

GenerateCodeViewController::GenerateCodeViewController(QObject* parent)
    : platform::UIViewController(parent) {}

void GenerateCodeViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("生成"));
    view()->setBackgroundColor(platform::UIColor::whiteColor());
}
