#pragma once

#include "codes/GenerateCodeViewController.h"
#include "codes/GroupViewController.h"
#include "kit/views/ActionSheetView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "tests/support/ScreenStack.h"

#include <QtTest>

namespace tally::testsupport {

// The generation screen on a navigation stack over a scripted service, with the steps a user
// takes on it.
struct GenerateScreen {
    ScreenStack s;
    QPointer<GenerateCodeViewController> screen = s.push(new GenerateCodeViewController);

    static QByteArray groupsAnswer() {
        return R"({"code":0,"message":"加载成功","data":[{"id":7,"name":"默认分组"},{"id":9,"name":"试用"}]})";
    }

    // Taps a row of the choice table.
    void tapRow(int row) {
        screen->itemTableView()->tapRowAtIndexPath(platform::IndexPath::indexPathForRow(row, 0));
    }
    // The detail text a row shows.
    QString detail(int row) {
        auto* cell =
            screen->itemTableView()->cellForRowAtIndexPath(platform::IndexPath::indexPathForRow(row, 0));
        return cell ? cell->detailTextLabel()->text() : QString();
    }
    // The open sheet of that name, or nullptr.
    ActionSheetView* sheet(const QString& name) {
        for (auto* sheet : s.window.findChildren<ActionSheetView*>(name)) {
            if (!sheet->isClosing()) {
                return sheet;
            }
        }
        return nullptr;
    }
    // Taps a row (0 the cancel row) of the open sheet; false when there is none.
    bool choose(const QString& name, int index) {
        ActionSheetView* open = sheet(name);
        if (!open || !open->buttonForIndex(index)) {
            return false;
        }
        open->buttonForIndex(index)->sendActionsForTouchUpInside();
        ScreenStack::releaseClosed();
        return true;
    }
    platform::UIAlertController* alert() {
        return qobject_cast<platform::UIAlertController*>(screen->presentedViewController());
    }
    platform::UIButton* createButton() {
        return screen->itemTableView()->findChild<platform::UIButton*>(QStringLiteral("createButton"));
    }
    // Picks the group in the given row of the picker (the scripted list above); one request.
    bool pickGroup(int row) {
        const int before = s.server.requestCount();
        s.server.enqueue(ScriptedAnswer::json(groupsAnswer()));
        tapRow(2);
        auto* picker = qobject_cast<GroupViewController*>(s.top());
        if (!picker || !s.waitForRequests(before + 1)) {
            return false;
        }
        picker->itemTableView()->tapRowAtIndexPath(platform::IndexPath::indexPathForRow(row, 0));
        ScreenStack::releaseClosed();
        return s.top() == screen.data();
    }
    // "确定" in the footer, then the alert's button of that title.
    bool confirm(const QString& button = QStringLiteral("确定")) {
        createButton()->sendActionsForTouchUpInside();
        platform::UIAlertController* asked = alert();
        if (!asked || asked->message() != QStringLiteral("确定生成授权码吗？")) {
            return false;
        }
        asked->buttonWithTitle(button)->sendActionsForTouchUpInside();
        return true;
    }
};

} // namespace tally::testsupport
