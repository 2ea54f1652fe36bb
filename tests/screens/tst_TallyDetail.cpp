/*
 * Drives the record screen of one code, TallyDetailViewController, through its UI against a
 * scripted HTTP service. DetailScreen builds a window, a navigation stack with the screen pushed
 * on it, a ScriptedServer, a virtual clock, and counters for handled answers, RefeshData_Tally
 * notifications and runs of the completion block. Each test first queues server answers in the
 * order its requests will go out. It then acts as a user would (tapping a row, choosing the
 * sheet's action, confirming the alert, editing text) and waits for a given number of handled
 * answers. After that it inspects the recorded request, the status overlay, the counters and the
 * top of the navigation stack. Advancing the clock by followUpSeconds sends the reload that
 * follows an accepted change.
 */
#include "codes/CodeTextEditorViewController.h"
#include "codes/GroupViewController.h"
#include "codes/TallyDetailRow.h"
#include "codes/TallyDetailViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/TallyModel.h"
#include "kit/services/ServiceRequest.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/CHDatePickerView.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace platform;
using tally::testsupport::RecordedRequest;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// A full record for code id 7 with every field set; tests override single keys, and the values are
// chosen so each row has a distinct expected text.
QJsonObject baseRecord() {
    return QJsonObject{{"id", 7},
                       {"tally", "DTEST0007"},
                       {"createtime", "2024-01-02 03:04:05"},
                       {"begintime", "2024-02-03 04:05:06"},
                       {"endtime", "2030-05-06 07:08:09"},
                       {"unitdis", "月卡"},
                       {"group", QJsonObject{{"id", 1}, {"name", "默认分组"}}},
                       {"days", 42},
                       {"launch", 3},
                       {"state", 1},
                       {"open", 1},
                       {"appInfo", QJsonObject{{"name", "演示"}, {"appid", "com.example.demo"}}},
                       {"hint", "欢迎"},
                       {"remark", "备注一"}};
}

std::shared_ptr<TallyModel> recordOf(const QJsonObject& json) {
    // Serialising to compact JSON and parsing it back makes the model go through the same
    // ModelMapper path as a service answer.
    const JsonDocument doc = JsonDocument::parse(QJsonDocument(json).toJson(QJsonDocument::Compact));
    return ModelMapper::objectWithJson<TallyModel>(doc.root());
}

// A default-constructed QJsonValue is Null rather than Undefined, so every envelope made here has
// a "data" key, set to null when no data is passed.
QByteArray envelope(int code, const QString& message, const QJsonValue& data = QJsonValue()) {
    QJsonObject o{{"code", code}, {"message", message}};
    if (!data.isUndefined()) {
        o.insert("data", data);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Only the remark differs from baseRecord, so a test can tell which reload's record was applied by
// reading the remark.
QByteArray reloadAnswer(const QString& remark) {
    QJsonObject record = baseRecord();
    record.insert("remark", remark);
    return envelope(0, QStringLiteral("加载成功"), record);
}

// The parameters of a request: the query of GET and DELETE, the form body of PUT.
QUrlQuery parametersOf(const RecordedRequest& r) {
    // With no '?' indexOf gives -1, so mid(0) keeps the whole target.
    QByteArray text = r.target.mid(r.target.indexOf('?') + 1);
    if (r.method == "PUT" || r.method == "POST") {
        text = r.body;
    }
    // Form encoding writes spaces as '+', and QUrlQuery reads '+' literally, so each '+' becomes
    // %20 first; a literal plus in a value would already be %2B.
    return QUrlQuery(QString::fromUtf8(text.replace('+', "%20")));
}

QByteArray pathOf(const RecordedRequest& r) {
    const int q = r.target.indexOf('?');
    QByteArray path = q < 0 ? r.target : r.target.left(q);
    // Leading slashes are removed one at a time until only one is left, so "//auth/x" becomes
    // "/auth/x".
    while (path.startsWith("//")) {
        path.remove(0, 1);
    }
    return path;
}

// A code's record screen pushed on a navigation stack, against a scripted service, in virtual time.
struct DetailScreen {
    // Members are built in declaration order, so the clock and server exist before the window and
    // screens, and are destroyed after them.
    VirtualClock clock;
    ScriptedServer server;
    UIWindow window{UIScreen::mainScreen().bounds()};
    // QPointer turns null if the object is deleted, which matters once an accepted delete pops the
    // detail screen.
    QPointer<UINavigationController> nav = new UINavigationController(new UIViewController);
    QPointer<TallyDetailViewController> detail = new TallyDetailViewController;
    // The model first handed to the screen; tests compare detail->model() with it by pointer to
    // see whether a reload replaced it.
    std::shared_ptr<TallyModel> shown = recordOf(baseRecord());
    int answers = 0;
    int tallyRefreshes = 0;
    int completions = 0;
    QObject observer;

    DetailScreen() {
        // Points every ServiceRequest at the scripted server; the destructor clears it again.
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        // Every answer and every failure is logged just before its handler runs.
        Log::setSink([this](const QString& line) {
            // Only response and error lines count, so answers is the number of handled replies,
            // not the number of log lines.
            if (line.startsWith(QLatin1String("response:")) || line.startsWith(QLatin1String("Error:"))) {
                ++answers;
            }
        });
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("RefeshData_Tally"),
                                                        [this](const Notification&) { ++tallyRefreshes; });
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        // The model is set before the push, so the first layout already shows the record.
        detail->setModel(shown);
        detail->setCompleteBlock([this] { ++completions; });
        nav->pushViewController(detail, false);
    }
    ~DetailScreen() {
        Log::setSink({});
        ServiceRequest::setBaseUrlForTesting(QString());
        StatusOverlay::dismiss();
    }
    // Waits until n answers (or failures) in all have been handled.
    bool waitForAnswers(int n) {
        // Waits up to ten seconds for at least n answers, then requires exactly n, so one
        // unexpected extra answer fails the test.
        return QTest::qWaitFor([&] { return answers >= n; }, 10'000) && answers == n;
    }
    bool waitForRequests(int n) {
        // Counts requests sent rather than answered, for when the server holds an answer back.
        return QTest::qWaitFor([&] { return server.requestCount() >= n; }, 10'000);
    }
    UIAlertController* alert() const {
        return qobject_cast<UIAlertController*>(detail->presentedViewController());
    }
    ActionSheetView* sheet() const {
        // Sheets that are still closing stay children of the window, so the first one not closing
        // is taken as the open sheet.
        const auto sheets = window.findChildren<ActionSheetView*>();
        for (ActionSheetView* s : sheets) {
            if (!s->isClosing()) {
                return s;
            }
        }
        return nullptr;
    }
    void tapRow(int row) { detail->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, 0)); }
    // Taps a record row and the one action of its sheet.
    bool tapRowAction(int row) {
        tapRow(row);
        ActionSheetView* s = sheet();
        // A record row's sheet is expected to hold two items, cancel at index 0 and the row's one
        // action at index 1.
        if (!s || s->items().size() != 2) {
            return false;
        }
        s->buttonForIndex(1)->sendActionsForTouchUpInside();
        return true;
    }
    bool confirm() {
        if (!alert()) {
            return false;
        }
        // Presses the alert's confirm button, the one titled "确定".
        alert()->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
        return true;
    }
    bool pickEndTime() {
        auto* picker = window.findChild<CHDatePickerView*>();
        if (!picker) {
            return false;
        }
        // Confirms the picker with the date it opened on, which changes sends as the record's end
        // time with seconds set to zero.
        picker->buttonConfirm()->sendActionsForTouchUpInside();
        return true;
    }
    UILabel* valueLabel(int row) const {
        UITableViewCell* cell =
            detail->itemTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
        // cellForRowAtIndexPath returns null for rows not on screen, so callers scroll to the row
        // first.
        return cell ? cell->detailTextLabel() : nullptr;
    }
};

} // namespace

// The record screen of one code: its rows, each change it offers with the service accepting,
// refusing or failing, the delete, the copy, and reloads that overlap.
class TestTallyDetail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Animation scale 0 makes pushes, pops and sheets finish at once.
        AnimationSpeed::setScale(0);
        // Adds the test CA file so the HTTP client accepts the scripted server's certificate.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        UIPasteboard::setInMemoryForTesting(true);
    }

    // Each case overrides keys of baseRecord and gives the expected text, colour and underline of
    // one value label.
    void rows_data() {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("underlined");
        const QColor grey = UIColor::lightGrayColor().color();
        const QColor red = UIColor::redColor().color();
        // Times are shown to minutes: "2024-01-02 03:04:05" reads "2024-01-02 03:04".
        QTest::newRow("times without seconds")
            << QJsonObject{} << int(TallyDetailRow::CreateTime) << "2024-01-02 03:04" << grey << false;
        QTest::newRow("end time underlined")
            << QJsonObject{} << int(TallyDetailRow::EndTime) << "2030-05-06 07:08" << grey << true;
        // An empty end time and a null begin time both read "未开始", and an empty end time gives the
        // days-left row that word too.
        QTest::newRow("no end time: not started")
            << QJsonObject{{"endtime", ""}} << int(TallyDetailRow::EndTime) << "未开始" << grey << true;
        QTest::newRow("no begin time: not started")
            << QJsonObject{{"begintime", QJsonValue::Null}} << int(TallyDetailRow::BeginTime) << "未开始"
            << grey << false;
        QTest::newRow("no end time: days not started")
            << QJsonObject{{"endtime", ""}} << int(TallyDetailRow::DaysLeft) << "未开始" << grey << false;
        QTest::newRow("days") << QJsonObject{} << int(TallyDetailRow::DaysLeft) << "42" << grey << false;
        QTest::newRow("no group: empty")
            << QJsonObject{{"group", QJsonValue::Null}} << int(TallyDetailRow::Group) << "" << grey << false;
        QTest::newRow("used in red") << QJsonObject{} << int(TallyDetailRow::State) << "已用" << red << true;
        // State 2 reads as unused in grey; only state 1 reads used in red.
        QTest::newRow("state 2 reads unused")
            << QJsonObject{{"state", 2}} << int(TallyDetailRow::State) << "未用" << grey << true;
        QTest::newRow("on") << QJsonObject{} << int(TallyDetailRow::Open) << "开启" << grey << true;
        QTest::newRow("off in red") << QJsonObject{{"open", 0}} << int(TallyDetailRow::Open) << "关闭" << red
                                    << true;
        // A null appInfo and an empty hint both read "暂无".
        QTest::newRow("no app") << QJsonObject{{"appInfo", QJsonValue::Null}} << int(TallyDetailRow::BundleId)
                                << "暂无" << grey << false;
        QTest::newRow("empty hint underlined")
            << QJsonObject{{"hint", ""}} << int(TallyDetailRow::Hint) << "暂无" << grey << true;
        QTest::newRow("remark") << QJsonObject{} << int(TallyDetailRow::Remark) << "备注一" << grey << true;
    }
    void rows() {
        QFETCH(QJsonObject, changes);
        QFETCH(int, row);
        QJsonObject json = baseRecord();
        // insert replaces an existing key, so each change overrides the base value.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            json.insert(it.key(), it.value());
        }
        DetailScreen s;
        // Replaces the model given in the constructor, so the table shows the changed record.
        s.detail->setModel(recordOf(json));
        s.detail->itemTableView()->scrollToRowAtIndexPath(IndexPath::indexPathForRow(row, 0),
                                                          UITableView::ScrollPosition::Middle, false);
        UILabel* value = s.valueLabel(row);
        QVERIFY(value);
        QTEST(value->text(), "value");
        QTEST(value->textColor().color(), "colour");
        QTEST(value->isUnderlined(), "underlined");
        // The table always has 14 rows, whatever the record holds.
        QCOMPARE(s.detail->itemTableView()->numberOfRowsInSection(0), 14);
    }

    // Every change the screen sends itself, answered with code 0, a refusal or a failure. Only an
    // accepted change reloads the record (and the list); only an accepted delete runs the
    // opener's block and closes the screen.
    void changes_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Seven changes times three outcomes gives 21 rows, named e.g. "open accepted".
        const QStringList outcomes{"accepted", "refused", "failed"};
        struct Change {
            const char* change;
            const char* method;
            const char* path;
            const char* name;
            const char* value;
        };
        const Change all[] = {
            {"open", "PUT", "/auth/updateOpenApi", "open", "0"},
            {"endtime", "PUT", "/auth/updateEndtimeApi", "endtime", "2030-05-06 07:08:00"},
            {"state", "PUT", "/auth/updateStateApi", "state", "0"},
            {"group", "PUT", "/auth/updateGroupIDByIDApi", "groupid", "3"},
            {"hint", "PUT", "/auth/updateHintApi", "hint", "新提示 50%_\\"},
            {"remark", "PUT", "/auth/updateRemarkApi", "remark", "新备注😀"},
            {"delete", "DELETE", "/auth/deleteTallyApi", "id", "7"},
        };
        for (const Change& c : all) {
            for (const QString& outcome : outcomes) {
                QTest::addRow("%s %s", c.change, qPrintable(outcome))
                    << QString::fromLatin1(c.change) << outcome << QByteArray(c.method) << QByteArray(c.path)
                    << QString::fromLatin1(c.name) << QString::fromUtf8(c.value);
            }
        }
    }
    void changes() {
        QFETCH(QString, change);
        QFETCH(QString, outcome);
        DetailScreen s;
        // The group picker loads its groups before the change goes out.
        const int before = change == QLatin1String("group") ? 1 : 0;
        // The group picker's list request comes first, so every index into the recorded requests
        // and every answer count is offset by before.
        if (before) {
            s.server.enqueue(ScriptedAnswer::json(envelope(
                0, QStringLiteral("加载成功"), QJsonArray{QJsonObject{{"id", 3}, {"name", "新组"}}})));
        }
        // Accepted is code 0, refused is code 3 with a message, and failed is an HTTP 502 with an
        // HTML body.
        if (outcome == QLatin1String("accepted")) {
            s.server.enqueue(ScriptedAnswer::json(envelope(0, QStringLiteral("修改成功"), QJsonArray())));
        } else if (outcome == QLatin1String("refused")) {
            s.server.enqueue(ScriptedAnswer::json(envelope(3, QStringLiteral("授权码不存在"))));
        } else {
            s.server.enqueue(ScriptedAnswer::make(502, "text/html", "<html>bad gateway</html>"));
        }
        // A reload answer is always queued; only an accepted non-delete change uses it, and the
        // other cases check that no further request goes out.
        s.server.enqueue(ScriptedAnswer::json(reloadAnswer(QStringLiteral("重新加载"))));

        QPointer<CodeTextEditorViewController> editor;
        const bool edited = change == QLatin1String("hint") || change == QLatin1String("remark");
        if (change == QLatin1String("open")) {
            QVERIFY(s.tapRowAction(TallyDetailRow::Open));
        } else if (change == QLatin1String("endtime")) {
            QVERIFY(s.tapRowAction(TallyDetailRow::EndTime));
            QVERIFY(s.pickEndTime());
        } else if (change == QLatin1String("state")) {
            QVERIFY(s.tapRowAction(TallyDetailRow::State));
            QCOMPARE(s.alert()->message(), QStringLiteral("确定还原【 DTEST0007 】状态码为：未用 吗？"));
            QVERIFY(s.confirm());
        } else if (change == QLatin1String("group")) {
            QVERIFY(s.tapRowAction(TallyDetailRow::Group));
            auto* groups = qobject_cast<GroupViewController*>(s.nav->topViewController());
            QVERIFY(groups);
            // The group list must be handled before its first row, the scripted "新组", can be
            // tapped.
            QVERIFY(s.waitForAnswers(1));
            groups->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
            QVERIFY(QTest::qWaitFor([&] { return s.alert() != nullptr; }, 5'000));
            // Picking a group pops the picker back to the record screen before the confirm alert
            // shows.
            QCOMPARE(s.nav->topViewController(), s.detail.data());
            QCOMPARE(s.alert()->message(), QStringLiteral("确定更换 【 DTEST0007 】分组：新组 吗？"));
            QVERIFY(s.confirm());
        } else if (change == QLatin1String("hint") || change == QLatin1String("remark")) {
            QVERIFY(s.tapRowAction(change == QLatin1String("hint") ? TallyDetailRow::Hint
                                                                   : TallyDetailRow::Remark));
            editor = qobject_cast<CodeTextEditorViewController*>(s.nav->topViewController());
            QVERIFY(editor);
            // The editor is given the very model the screen shows, compared by pointer.
            QCOMPARE(editor->model(), s.shown);
            QFETCH(QString, value);
            editor->textField()->setText(value);
            editor->sureAction();
        } else {
            // The delete button is reached by a mouse click rather than through a row's sheet.
            QTest::mouseClick(s.detail->deleteButton(), Qt::LeftButton);
            QCOMPARE(s.alert()->message(), QStringLiteral("确定删除【 DTEST0007 】吗？"));
            QVERIFY(s.confirm());
        }
        QVERIFY(s.waitForAnswers(before + 1));
        // The change request sits at index before, after any group list request.
        const RecordedRequest sent = s.server.requests().at(before);
        QTEST(sent.method, "method");
        QTEST(pathOf(sent), "path");
        const QUrlQuery parameters = parametersOf(sent);
        // Every change and the delete carry id 7, the code's id.
        QCOMPARE(parameters.queryItemValue(QStringLiteral("id")), QStringLiteral("7"));
        QFETCH(QString, name);
        QTEST(parameters.queryItemValue(name, QUrl::FullyDecoded), "value");

        const bool accepted = outcome == QLatin1String("accepted");
        const bool deleted = change == QLatin1String("delete");
        // An accepted edit closes its editor and reloads at once; the reload's own overlay shows.
        if (!(edited && accepted)) {
            QCOMPARE(StatusOverlay::currentKind(),
                     accepted ? StatusOverlay::Kind::Success : StatusOverlay::Kind::Error);
        }
        // A refusal shows the service's own message.
        if (outcome == QLatin1String("refused")) {
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("授权码不存在"));
        }
        QVERIFY(!StatusOverlay::currentText().isEmpty());
        // The opener's block runs only for an accepted delete.
        QCOMPARE(s.completions, accepted && deleted ? 1 : 0);

        // Moving virtual time by followUpSeconds is what sends the reload after an accepted
        // change.
        s.clock.advance(TallyDetailViewController::followUpSeconds);
        // The reload is a GET of queryTallyApi for id 7, and its remark "重新加载" shows its record
        // replaced the one on screen.
        if (accepted && !deleted) {
            QVERIFY(s.waitForAnswers(before + 2));
            const RecordedRequest reload = s.server.requests().at(before + 1);
            QCOMPARE(reload.method, QByteArray("GET"));
            QCOMPARE(pathOf(reload), QByteArray("/auth/queryTallyApi"));
            QCOMPARE(parametersOf(reload).queryItemValue(QStringLiteral("id")), QStringLiteral("7"));
            QCOMPARE(s.detail->model()->remark(), QStringLiteral("重新加载"));
        } else {
            // Otherwise real time passes briefly and the request count must stay at before plus
            // one, so no reload went out.
            QTest::qWait(100);
            QCOMPARE(s.server.requestCount(), before + 1);
        }
        // Every accepted change is announced once, where it was accepted; the reload announces nothing.
        QCOMPARE(s.tallyRefreshes, accepted ? 1 : 0);
        // Only an accepted delete closes the screen; a refused or failed edit keeps its editor.
        if (accepted && deleted) {
            QVERIFY(s.nav->topViewController() != s.detail.data());
        } else if (edited && !accepted) {
            QCOMPARE(s.nav->topViewController(), editor.data());
        } else {
            // Waits because a picker may still be popping when the change's answer arrives.
            QVERIFY(QTest::qWaitFor([&] { return s.nav->topViewController() == s.detail.data(); }, 5'000));
        }
        // After an accepted delete the screen may already be gone, leaving the QPointer null; any
        // other outcome that is not accepted must keep the original model pointer.
        if (s.detail && !accepted) {
            QCOMPARE(s.detail->model(), s.shown);
        }
    }

    // The first change's reload is answered last, with the record as it was before the second
    // change: the record of the newest reload stays.
    void reloadsAnsweredOutOfOrder() {
        DetailScreen s;
        const QByteArray accepted = envelope(0, QStringLiteral("修改成功"), QJsonArray());
        // The queue is: open accepted, its reload ("旧") held back, state accepted, and its reload
        // ("新").
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(reloadAnswer(QStringLiteral("旧"))).held());
        s.server.enqueue(ScriptedAnswer::json(accepted));
        s.server.enqueue(ScriptedAnswer::json(reloadAnswer(QStringLiteral("新"))));

        QVERIFY(s.tapRowAction(TallyDetailRow::Open));
        QVERIFY(s.waitForAnswers(1));
        s.clock.advance(TallyDetailViewController::followUpSeconds);
        // The held reload has been sent but not answered, so it adds nothing to answers.
        QVERIFY(s.waitForRequests(2)); // the first reload, held back
        QVERIFY(s.tapRowAction(TallyDetailRow::State));
        QVERIFY(s.confirm());
        // The second answer handled is the state change, since the first reload is still held.
        QVERIFY(s.waitForAnswers(2));
        s.clock.advance(TallyDetailViewController::followUpSeconds);
        // The third answer is the second reload, which sets the remark to "新".
        QVERIFY(s.waitForAnswers(3));
        QCOMPARE(s.detail->model()->remark(), QStringLiteral("新"));

        // Releasing the older reload delivers "旧" last; the remark and its label must both stay
        // "新".
        s.server.releaseHeld();
        QVERIFY(s.waitForAnswers(4));
        QCOMPARE(s.detail->model()->remark(), QStringLiteral("新"));
        QCOMPARE(s.valueLabel(TallyDetailRow::Remark)->text(), QStringLiteral("新"));
        // Two accepted changes give two notifications; neither reload adds one.
        QCOMPARE(s.tallyRefreshes, 2);
    }

    // A reload the service refuses, or answers with code 0 but no record, keeps the record shown.
    void refusedReloadKeepsTheRecord_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << envelope(3, QStringLiteral("授权码不存在")) << "授权码不存在";
        QTest::newRow("code 0 without record")
            << envelope(0, QStringLiteral("加载成功")) << "加载失败，请稍后再试";
        // Code 0 with the record of id 8 is treated like a missing record and gets the generic
        // failure text.
        QTest::newRow("another code's record")
            << envelope(0, QStringLiteral("加载成功"), QJsonObject{{"id", 8}, {"tally", "DOTHER"}})
            << "加载失败，请稍后再试";
    }
    void refusedReloadKeepsTheRecord() {
        QFETCH(QByteArray, answer);
        DetailScreen s;
        s.server.enqueue(ScriptedAnswer::json(answer));
        // Calling loadTallyData directly shows the loading overlay before any answer arrives.
        s.detail->loadTallyData();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在努力加载..."));
        QVERIFY(s.waitForAnswers(1));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QTEST(StatusOverlay::currentText(), "text");
        // The same model pointer proves nothing was replaced.
        QCOMPARE(s.detail->model(), s.shown);
        QCOMPARE(s.tallyRefreshes, 0);
    }

    // The end time goes out in the fixed Gregorian form even when the user's calendar is another.
    void endTimeIsGregorianUnderAnotherCalendar() {
        // Keeps the default locale so it can be restored after the request has been answered.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
        DetailScreen s;
        s.server.enqueue(ScriptedAnswer::json(envelope(0, QStringLiteral("修改成功"), QJsonArray())));
        // Starts the end-time action directly, without a sheet.
        s.detail->actionSheetItemIndex(TallyDetailViewController::ActionEndTime, s.shown);
        QVERIFY(s.pickEndTime());
        QVERIFY(s.waitForAnswers(1));
        // Restored before the comparison, so a failed QCOMPARE, which returns from the test,
        // cannot leave the Thai locale set.
        QLocale::setDefault(before);
        // The expected value is the record's end time with seconds set to zero.
        QCOMPARE(parametersOf(s.server.requests().at(0))
                     .queryItemValue(QStringLiteral("endtime"), QUrl::FullyDecoded),
                 QStringLiteral("2030-05-06 07:08:00"));
    }

    void codeRowCopiesTheCodeText() {
        DetailScreen s;
        UIPasteboard::generalPasteboard().setString(QStringLiteral("before"));
        // Tapping the code row copies its text at once and shows the copied overlay.
        s.tapRow(TallyDetailRow::Tally);
        QCOMPARE(UIPasteboard::generalPasteboard().string(),
                 std::optional<QString>(QStringLiteral("DTEST0007")));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("已复制到粘贴板"));
        // Copying sends no request.
        QCOMPARE(s.server.requestCount(), 0);
    }

    // The right bar button's sheet offers every action; the code text row only closes it.
    void rightBarSheet() {
        DetailScreen s;
        // Opens the right bar button's sheet directly.
        s.detail->rightBarButtonItemAction();
        ActionSheetView* sheet = s.sheet();
        QVERIFY(sheet);
        QStringList titles;
        for (const ActionSheetItem& item : sheet->items()) {
            titles << item.title();
        }
        // Cancel is at index 0 and the code's own text at index 1, followed by every action.
        QCOMPARE(titles, (QStringList{"取消", "DTEST0007", "关闭", "修改到期时间", "复制", "还原状态",
                                      "更换分组", "修改提示语", "修改备注", "删除"}));
        // Tapping the code text entry must show no alert and, after a short wait, send no request.
        sheet->buttonForIndex(1)->sendActionsForTouchUpInside();
        QVERIFY(!s.alert());
        QTest::qWait(50);
        QCOMPARE(s.server.requestCount(), 0);
    }

    // Long values are shown whole: a 60-character remark, a long hint and a long group name wrap
    // onto as many lines as they need at a readable size, each row growing to hold them, while
    // short values keep their one-line 44-point rows.
    void longValuesWrapAndTheirRowsGrow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString remark =
            QStringLiteral("这是一段很长很长的备注文字，用来测试记录页面能否完整显示六十个字的备注"
                           "内容，ABCDEFGHIJ0123456789结束");
        // Each case puts one long value into the key of baseRecord that feeds the chosen row.
        QTest::newRow("remark of 60 characters") << int(TallyDetailRow::Remark) << "remark" << remark;
        QTest::newRow("long hint") << int(TallyDetailRow::Hint) << "hint"
                                   << QStringLiteral(
                                          "欢迎使用本应用，授权到期前请及时续费，以免影响正常使用");
        QTest::newRow("long group name")
            << int(TallyDetailRow::Group) << "group"
            << QStringLiteral("华东大区二〇二六年春季新用户推广活动专用测试分组名称");
    }
    void longValuesWrapAndTheirRowsGrow() {
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QJsonObject json = baseRecord();
        // The group key takes an object with id and name, not a bare string.
        if (key == QStringLiteral("group")) {
            json.insert(key, QJsonObject{{"id", 1}, {"name", value}});
        } else {
            json.insert(key, value);
        }
        DetailScreen s;
        s.detail->setModel(recordOf(json));
        UITableView* table = s.detail->itemTableView();
        // Scrolls so the row's cell exists before its label is read.
        table->scrollToRowAtIndexPath(IndexPath::indexPathForRow(row, 0), UITableView::ScrollPosition::Middle,
                                      false);
        UILabel* label = s.valueLabel(row);
        QVERIFY(label);
        QCOMPARE(label->text(), value);
        // All of it, on several lines, at a readable size, within the label.
        const QStringList lines = label->drawnLines();
        // At least two drawn lines show the value wrapped; joined, they must equal it with nothing
        // cut.
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(lines.join(QString()), value);
        // effectiveFont is the font the label actually draws with, and it must be no smaller than
        // readableFontSize.
        const QFontMetricsF fm(label->effectiveFont());
        QVERIFY(label->effectiveFont().pixelSize() >= UILabel::readableFontSize);
        for (const QString& line : lines) {
            // Every line must fit the label's width, and all lines together its height.
            QVERIFY(fm.horizontalAdvance(line) <= label->width());
        }
        QVERIFY(fm.height() * lines.size() <= label->height());
        // The long value's row is taller than 44 points, while the code row stays exactly 44.
        const double grown = table->rectForRowAtIndexPath(IndexPath::indexPathForRow(row, 0)).height();
        QVERIFY(grown > 44);
        QCOMPARE(table->rectForRowAtIndexPath(IndexPath::indexPathForRow(TallyDetailRow::Tally, 0)).height(),
                 44.0);
        // The screenshot is named after the key, one per case.
        QVERIFY(tally::testsupport::saveScreenshot(s.window.grab().toImage(),
                                                   QStringLiteral("code-record-long-%1").arg(key)));
    }

    void screenshot() {
        DetailScreen s;
        // Advances virtual time three seconds before the grab, so timers the screen starts within
        // that span have fired.
        s.clock.advance(3);
        QVERIFY(tally::testsupport::saveScreenshot(s.window.grab().toImage(), QStringLiteral("code-record")));
    }
};

QTEST_MAIN(TestTallyDetail)
#include "tst_TallyDetail.moc"
