#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class UIViewController;
}

// The confirmation helper every screen uses: builds an alert (or action sheet) with a cancel, a
// destructive and further buttons, presents it and reports the pressed button's index.
//
// Indices: cancel 0, destructive 1, the others from the number of those two given. A
// destructive button without a cancel button still reports 1 and the others start at 2, so no
// two buttons ever share an index.
class AlertHelper {
public:
    // style: 0 action sheet, 1 alert (anything else reads as alert). Empty titles are left out;
    // an empty first other title leaves out every other title. The block is bound to
    // viewController: once that screen is gone a press runs nothing, so what the screen owns may
    // use the block unguarded.
    static void showAlertCntrollerWithViewController(platform::UIViewController* viewController, int style,
                                                     const QString& title, const QString& message,
                                                     std::function<void(int index)> callBackBlock,
                                                     const QString& cancelButtonTitle,
                                                     const QString& destructiveButtonTitle,
                                                     const QStringList& otherButtonTitles = {});

    // The app's one confirmation: an alert with "取消" and "确定" over the screen. confirmed runs
    // on "确定", cancelled (if given) on "取消"; neither runs once the screen is gone.
    static void confirm(platform::UIViewController* screen, const QString& message,
                        std::function<void()> confirmed, std::function<void()> cancelled = {});

    // The index each button reports, in the order the buttons are added (cancel, destructive,
    // others); -1 for titles left out.
    struct Indices {
        int cancel = -1;
        int destructive = -1;
        QList<int> others;
    };
    static Indices indicesFor(const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                              const QStringList& otherButtonTitles);
};
