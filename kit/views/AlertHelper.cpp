/*
 * Numbers the buttons once in indicesFor, then builds the controller with actions added in the
 * same order (cancel, destructive, others). Each action carries its own index into the caller's
 * block. Every action is handed the presenting screen. confirm is a fixed two-button alert built
 * on the same call.
 */
#include "kit/views/AlertHelper.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/UIAlertController.h"

using platform::UIAlertAction;
using platform::UIAlertController;

AlertHelper::Indices AlertHelper::indicesFor(const QString& cancelButtonTitle,
                                             const QString& destructiveButtonTitle,
                                             const QStringList& otherButtonTitles) {
    Indices indices;
    if (!cancelButtonTitle.isEmpty()) {
        indices.cancel = 0;
    }
    if (!destructiveButtonTitle.isEmpty()) {
        indices.destructive = 1;
    }
    // The others follow the highest index in use, so a destructive button without a cancel
    // button does not share its 1 with the first other button.
    int next = indices.destructive >= 0 ? 2 : (indices.cancel >= 0 ? 1 : 0);
    // Cancel only with others {"A","B"} gives cancel 0 and others 1 and 2. Destructive only with
    // {"A"} gives destructive 1 and A 2. Neither given makes the others 0, 1 and so on. Empty
    // titles after the first still get an index.
    if (!otherButtonTitles.isEmpty() && !otherButtonTitles.first().isEmpty()) {
        for (const QString& title : otherButtonTitles) {
            Q_UNUSED(title);
            indices.others.append(next++);
        }
    }
    return indices;
}

void AlertHelper::confirm(platform::UIViewController* screen, const QString& message,
                          std::function<void()> confirmed, std::function<void()> cancelled) {
    showAlertCntrollerWithViewController(
        screen, 1, QString(), message,
        [confirmed = std::move(confirmed), cancelled = std::move(cancelled)](int index) {
            // confirm passes its second title as the destructive button, so that press reports 1
            // and the cancel title reports 0.
            if (index == 1) {
                if (confirmed) {
                    confirmed();
                }
            } else if (cancelled) {
                cancelled();
            }
        },
        QStringLiteral("取消"), QStringLiteral("确定"));
}

void AlertHelper::showAlertCntrollerWithViewController(platform::UIViewController* viewController, int style,
                                                       const QString& title, const QString& message,
                                                       std::function<void(int index)> callBackBlock,
                                                       const QString& cancelButtonTitle,
                                                       const QString& destructiveButtonTitle,
                                                       const QStringList& otherButtonTitles) {
    if (!viewController) {
        platform::Log::write(QStringLiteral("Error: alert without a screen to show it on"));
        return;
    }
    auto* alert = UIAlertController::alertControllerWithTitle(
        title, message, style == 0 ? UIAlertController::Style::ActionSheet : UIAlertController::Style::Alert);
    // Builds one handler per button, each holding its own index. With no block, a press does
    // nothing.
    auto report = [callBackBlock](int index) {
        return [callBackBlock, index](const UIAlertAction&) {
            if (callBackBlock) {
                callBackBlock(index);
            }
        };
    };
    const Indices indices = indicesFor(cancelButtonTitle, destructiveButtonTitle, otherButtonTitles);
    if (indices.cancel >= 0) {
        alert->addAction(UIAlertAction::actionWithTitle(cancelButtonTitle, UIAlertAction::Style::Cancel,
                                                        viewController, report(indices.cancel)));
    }
    if (indices.destructive >= 0) {
        alert->addAction(UIAlertAction::actionWithTitle(destructiveButtonTitle,
                                                        UIAlertAction::Style::Destructive, viewController,
                                                        report(indices.destructive)));
    }
    // others is either empty or holds one index per title in order, so title i pairs with
    // others[i].
    for (int i = 0; i < indices.others.size(); ++i) {
        alert->addAction(UIAlertAction::actionWithTitle(otherButtonTitles[i], UIAlertAction::Style::Default,
                                                        viewController, report(indices.others[i])));
    }
    // Presents with animation and returns before any button is pressed.
    viewController->presentViewController(alert, true);
}
