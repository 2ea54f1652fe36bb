#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::UIWindow window(platform::UIScreen::mainScreen().bounds());
    window.setRootViewController(new platform::UIViewController);
    window.makeKeyAndVisible();
    return app.exec();
}
