/*
 * Builds canned list answers in the service's JSON shape and a fixture that mounts
 * TallyListViewController as the root of a navigation stack on a screen-sized window, talking to a
 * ScriptedServer under a virtual clock. The constructor points the base URL at the server and
 * installs a log sink that counts each handled answer or failure; the destructor puts both back
 * and dismisses any status overlay. show queues the first page before the list appears, and
 * waitForAnswers waits for the count and then runs due virtual timers. The remaining helpers read
 * the list, the table's marks, the presented alert or open action sheet, and decode each recorded
 * request's path and parameters.
 */
#pragma once

#include "codes/TallyListViewController.h"
#include "kit/services/ServiceRequest.h"
#include "kit/views/ActionSheetView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/VirtualClock.h"

#include <QDir>
#include <QPointer>
#include <QUrlQuery>
#include <QtTest>

namespace tally::testsupport {

// Codes with ids from..from+count-1, as the service lists them.
inline QByteArray codeRecords(int from, int count) {
    // About 200 bytes per record, so the list seldom grows while appending.
    QByteArray list;
    list.reserve(count * 200);
    for (int i = 0; i < count; ++i) {
        const int id = from + i;
        // The month is 1 + id % 9, always one digit, so "2026-0%2" stays a valid month: id 8 gives
        // "2026-09", id 9 gives "2026-01".
        list += (i ? "," : "") +
                QStringLiteral(R"({"id":%1,"tally":"CODE%1","state":0,"open":1,"expire":0,)"
                               R"("unitdis":"月","createtime":"2026-0%2-01 08:00:00",)"
                               R"("endtime":"2027-01-01 00:00:00","group":{"id":1,"name":"默认分组"}})")
                    .arg(id)
                    .arg(1 + id % 9)
                    .toUtf8();
    }
    return list;
}
// A page of the paged list.
inline QByteArray codePage(int from, int count, int total) {
    // codePage(1, 0, 0) is an empty page with total 0, the server's default answer.
    return "{\"code\":0,\"message\":\"ok\",\"data\":{\"list\":[" + codeRecords(from, count) +
           "],\"total\":" + QByteArray::number(total) + "}}";
}
// A filter's answer: the codes as the data array.
inline QByteArray codeFilter(int from, int count) {
    return "{\"code\":0,\"message\":\"ok\",\"data\":[" + codeRecords(from, count) + "]}";
}
// Code 3 with the message copied in unescaped, so the message must hold no quote or backslash.
inline QByteArray refusal(const char* message) {
    return QByteArray(R"({"code":3,"message":")") + message + R"("})";
}

// The code list as the root of its tab's navigation stack on a phone-sized window, against a
// scripted service, in virtual time.
struct CodeListStack {
    platform::VirtualClock clock;
    ScriptedServer server;
    platform::UIWindow window{platform::UIScreen::mainScreen().bounds()};
    // QPointer becomes null if the navigation stack or window deletes the controller, instead of
    // dangling.
    QPointer<TallyListViewController> list = new TallyListViewController;
    QPointer<platform::UINavigationController> nav = new platform::UINavigationController(list);
    // Bumped by the log sink; waitForAnswers compares against it.
    int answers = 0;

    CodeListStack() {
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        // Answers any request beyond the queued ones with an empty page.
        server.setDefaultAnswer(ScriptedAnswer::json(codePage(1, 0, 0)));
        // Every answer and every failure is logged just before its handler runs.
        platform::Log::setSink([this](const QString& line) {
            // Only lines beginning "response:" or "Error:" count, one per answer or failure.
            if (line.startsWith(QLatin1String("response:")) || line.startsWith(QLatin1String("Error:"))) {
                ++answers;
            }
        });
    }
    ~CodeListStack() {
        platform::Log::setSink({});
        ServiceRequest::setBaseUrlForTesting(QString());
        platform::StatusOverlay::dismiss();
    }
    CodeListStack(const CodeListStack&) = delete;
    CodeListStack& operator=(const CodeListStack&) = delete;

    // Shows the list and lets its first page (first) arrive.
    bool show(const QByteArray& first) {
        // Queued before the window shows, so the list's first request finds it.
        server.enqueue(ScriptedAnswer::json(first));
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        return waitForAnswers(1);
    }
    bool waitForAnswers(int n) {
        // Real time runs up to 10 s for loopback answers; virtual timers fire only through runDue
        // afterwards.
        const bool reached = QTest::qWaitFor([&] { return answers >= n; }, 10'000);
        clock.runDue();
        // True only for exactly n answers, so an extra, unexpected request also fails the wait.
        return reached && answers == n;
    }
    bool waitForRequests(int n) {
        return QTest::qWaitFor([&] { return server.requestCount() >= n; }, 10'000);
    }
    platform::UITableView* table() const { return list->itemTableView(); }
    QList<int> shownIds() const {
        QList<int> ids;
        for (const auto& code : list->itemsArr()) {
            ids.append(code->ID());
        }
        return ids;
    }
    QList<int> selectedIds() const {
        QList<int> ids;
        for (const auto& code : list->model()->selection()) {
            ids.append(code->ID());
        }
        return ids;
    }
    // Row numbers the table marks as selected, sorted, which may differ from the model's selection
    // in selectedIds.
    QList<int> markedRows() const {
        QList<int> rows;
        for (const auto& path : table()->indexPathsForSelectedRows()) {
            rows.append(path.row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    platform::UIAlertController* alert() const {
        return qobject_cast<platform::UIAlertController*>(list->presentedViewController());
    }
    bool answerAlert(const QString& title) {
        if (!alert()) {
            return false;
        }
        alert()->buttonWithTitle(title)->sendActionsForTouchUpInside();
        return true;
    }
    bool confirm() { return answerAlert(QStringLiteral("确定")); }
    ActionSheetView* sheet() const {
        // Skips sheets still closing, so a sheet being dismissed is never returned.
        for (ActionSheetView* s : window.findChildren<ActionSheetView*>()) {
            if (!s->isClosing()) {
                return s;
            }
        }
        return nullptr;
    }
    bool chooseSheetRow(int index) {
        ActionSheetView* s = sheet();
        // False when no sheet is open or the index has no button.
        if (!s || !s->buttonForIndex(index)) {
            return false;
        }
        s->buttonForIndex(index)->sendActionsForTouchUpInside();
        return true;
    }
    RecordedRequest request(int i) const { return server.requests().at(size_t(i)); }
    // The operation path of the i-th request, without its query (the base URL's own "/" dropped).
    QString path(int i) const {
        QByteArray target = request(i).target;
        const int q = target.indexOf('?');
        if (q >= 0) {
            target.truncate(q);
        }
        // For example "//auth/deleteApi?id=3" gives "/auth/deleteApi".
        return QString::fromUtf8(target.startsWith("//") ? target.mid(1) : target);
    }
    // A query or form value of the i-th request.
    QString parameter(int i, const QString& key) const {
        const RecordedRequest r = request(i);
        const int q = r.target.indexOf('?');
        // A target with a query is read from its query, otherwise from the form body.
        const QByteArray encoded = q >= 0 ? r.target.mid(q + 1) : r.body;
        return QUrlQuery(QString::fromUtf8(encoded)).queryItemValue(key, QUrl::FullyDecoded);
    }
    void screenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("TALLY_SCREENSHOT_DIR");
        // Does nothing unless TALLY_SCREENSHOT_DIR is set; the folder is created when missing.
        if (!dir.isEmpty() && QDir().mkpath(dir)) {
            window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
    }
};

} // namespace tally::testsupport
