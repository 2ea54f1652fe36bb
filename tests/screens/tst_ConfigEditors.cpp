/*
 * Drives the four text editor screens (notice and jump, each global or for one group) against a
 * scripted server held by a ScreenStack, checking each request's method, target and parameters and
 * what the overlay, fields and buttons show afterwards. EditorCase holds everything that differs
 * per kind: which controller to build, where it loads and saves, canned answers and the fields
 * expected on screen. Answers are queued on the server before the editor is pushed, in the order
 * the editor will ask, load first and save second. Timed behaviour such as closeDelay and the
 * overlay passing is driven by advancing the stack's clock.
 */
#include "config/JumpViewController.h"
#include "config/NoticeViewController.h"
#include "kit/models/GroupModel.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

namespace {

// Each kind is one combination of notice or jump with global or group, which isNotice and isGroup
// below decode.
enum class EditorKind { GlobalNotice, GroupNotice, GlobalJump, GroupJump };
// Stored answers code 0 with a record, NeverSaved code 2, Refused code 1, and Failed is a
// transport failure with no JSON at all.
enum class LoadOutcome { Stored, NeverSaved, Refused, Failed };
enum class SaveOutcome { Accepted, Refused, Failed };

// Must match the literal groupid=7 in loadTarget and the "7" expected as the save's groupid
// parameter; changing one means changing all three.
constexpr qint32 pickedGroupId = 7;

// Used for a failed load and for a failed save alike.
ScriptedAnswer transportFailure() {
    // An HTML page where JSON was asked for: the HTTP client fails the request.
    return ScriptedAnswer::make(502, "text/html", "<html>bad gateway</html>");
}

// One of the two editors, global or for a group, and what its requests look like.
struct EditorCase {
    // The only state; every other member is derived from it.
    EditorKind kind;

    bool isNotice() const { return kind == EditorKind::GlobalNotice || kind == EditorKind::GroupNotice; }
    bool isGroup() const { return kind == EditorKind::GroupNotice || kind == EditorKind::GroupJump; }

    // Builds a fresh controller on each call; a type of 1 selects group editing and 0 global, and
    // only group editors get the group with id 7 and name VIP, which the titles test expects to
    // see in the title.
    ServiceTextEditorViewController* make() const {
        auto group = std::make_shared<GroupModel>();
        group->setID(pickedGroupId);
        group->setName(QStringLiteral("VIP"));
        if (isNotice()) {
            auto* notice = new NoticeViewController;
            notice->setNoticeType(isGroup() ? 1 : 0);
            if (isGroup()) {
                notice->setGmodel(group);
            }
            return notice;
        }
        auto* jump = new JumpViewController;
        jump->setJumpType(isGroup() ? 1 : 0);
        if (isGroup()) {
            jump->setGmodel(group);
        }
        return jump;
    }
    // Group loads carry the group id in the query string; global loads carry no query.
    QByteArray loadTarget() const {
        if (isNotice()) {
            return isGroup() ? "//auth/queryNoticeGroupByGroupIDApi?groupid=7" : "//auth/queryNoticeApi";
        }
        return isGroup() ? "//auth/queryJumpGroupByGroupIDApi?groupid=7" : "//auth/queryJumpApi";
    }
    // Save targets carry no query; the group id travels as a parameter of the save instead.
    QByteArray saveTarget() const {
        if (isNotice()) {
            return isGroup() ? "//auth/updateNoticeGroupApi" : "//auth/updateNoticeApi";
        }
        return isGroup() ? "//auth/updateJumpGroupApi" : "//auth/updateJumpApi";
    }
    // Notice records have content, url, state and compel, jump records name, url and state;
    // storedFields lists the same values in the order shown reads them.
    QByteArray storedAnswer() const {
        return isNotice()
                   ? R"({"code":0,"message":"加载成功","data":{"content":"旧公告","url":"https://old.example","state":1,"compel":0}})"
                   : R"({"code":0,"message":"加载成功","data":{"name":"旧按钮","url":"https://old.example","state":1}})";
    }
    // The overlay text expected for a code 2 answer.
    QString neverSavedText() const {
        return isNotice() ? QStringLiteral("尚未设置公告") : QStringLiteral("尚未设置跳转");
    }
    QByteArray neverSavedAnswer() const {
        // A code 2 answer whose message equals the expected text, so this case passes whether the
        // editor shows the message or its own default; loadRefusalTexts tests the default
        // separately.
        return R"({"code":2,"message":")" + neverSavedText().toUtf8() + R"("})";
    }

    // The fields as the user sees them: text, path, switches.
    static QStringList shown(ServiceTextEditorViewController* editor) {
        // The cast picks the layout: notices give four entries and jumps three, switches as "1" or
        // "0" through QString::number on a bool.
        if (auto* notice = qobject_cast<NoticeViewController*>(editor)) {
            return {notice->contentTV()->text(), notice->urlTF()->text(),
                    QString::number(notice->noticeSwitch()->isOn()),
                    QString::number(notice->compelSwitch()->isOn())};
        }
        // Anything that is not a notice is read as a jump.
        auto* jump = qobject_cast<JumpViewController*>(editor);
        return {jump->nameTF()->text(), jump->urlTF()->text(), QString::number(jump->noticeSwitch()->isOn())};
    }
    // With storedAnswer's state 1 and compel 0, the switches read "1" and "0".
    QStringList storedFields() const {
        return isNotice() ? QStringList{"旧公告", "https://old.example", "1", "0"}
                          : QStringList{"旧按钮", "https://old.example", "1"};
    }
    // What a record-less load leaves: empty texts and every switch off.
    QStringList emptyFields() const {
        return isNotice() ? QStringList{"", "", "0", "0"} : QStringList{"", "", "0"};
    }

    // Types new values as a user does (replacing what is there) and flips the switches.
    static void typeNewValues(ServiceTextEditorViewController* editor) {
        // Selecting all before inserting makes the new text replace the old instead of appending
        // to it; notices also flip the compel switch, while jumps leave their switch alone.
        if (auto* notice = qobject_cast<NoticeViewController*>(editor)) {
            notice->contentTV()->textEdit()->selectAll();
            notice->contentTV()->insertText(QStringLiteral("新公告"));
            notice->urlTF()->lineEdit()->selectAll();
            notice->urlTF()->insertText(QStringLiteral("https://new.example"));
            notice->compelSwitch()->toggleAsUser();
            return;
        }
        auto* jump = qobject_cast<JumpViewController*>(editor);
        jump->nameTF()->lineEdit()->selectAll();
        jump->nameTF()->insertText(QStringLiteral("新按钮"));
        jump->urlTF()->lineEdit()->selectAll();
        jump->urlTF()->insertText(QStringLiteral("https://new.example"));
    }
    // What the typing above leaves on screen, from a form that showed `before`.
    QStringList typedFields(const QStringList& before) const {
        if (isNotice()) {
            return {"新公告", "https://new.example", before.at(2), before.at(3) == "1" ? "0" : "1"};
        }
        return {"新按钮", "https://new.example", before.at(2)};
    }
};

// The titles test indexes its expected titles by position in this array, so the order matters.
const EditorCase editorCases[] = {
    {EditorKind::GlobalNotice}, {EditorKind::GroupNotice}, {EditorKind::GlobalJump}, {EditorKind::GroupJump}};

// Used for row names and for screenshot file names.
QString editorName(EditorKind kind) {
    switch (kind) {
    case EditorKind::GlobalNotice:
        return QStringLiteral("global notice");
    case EditorKind::GroupNotice:
        return QStringLiteral("group notice");
    case EditorKind::GlobalJump:
        return QStringLiteral("global jump");
    case EditorKind::GroupJump:
        return QStringLiteral("group jump");
    }
    return QString();
}

// Goes through the button's touch action, unlike the direct sureAction calls below.
void tapSave(ServiceTextEditorViewController* editor) {
    editor->saveButton()->sendActionsForTouchUpInside();
}

} // namespace

// Lets these enums serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(EditorKind)
Q_DECLARE_METATYPE(LoadOutcome)
Q_DECLARE_METATYPE(SaveOutcome)

// The notice and jump button editors, global and per group: load, check, save and close, with
// every answer the service may give to the load and to the save.
class TestConfigEditors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A scale of 0 makes animations finish at once, so checks need not wait for them.
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        // Makes the HTTP client accept certificates issued by the test CA.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // Every editor kind crossed with every load and save outcome: 4 × 4 × 3 = 48 rows.
    void loadThenSave_data() {
        QTest::addColumn<EditorKind>("kind");
        QTest::addColumn<LoadOutcome>("load");
        QTest::addColumn<SaveOutcome>("save");
        const QList<QPair<LoadOutcome, const char*>> loads = {{LoadOutcome::Stored, "load stored"},
                                                              {LoadOutcome::NeverSaved, "load never saved"},
                                                              {LoadOutcome::Refused, "load refused"},
                                                              {LoadOutcome::Failed, "load failed"}};
        const QList<QPair<SaveOutcome, const char*>> saves = {{SaveOutcome::Accepted, "save accepted"},
                                                              {SaveOutcome::Refused, "save refused"},
                                                              {SaveOutcome::Failed, "save failed"}};
        for (const EditorCase& editor : editorCases) {
            for (const auto& [load, loadName] : loads) {
                for (const auto& [save, saveName] : saves) {
                    QTest::addRow("%s, %s, %s", qPrintable(editorName(editor.kind)), loadName, saveName)
                        << editor.kind << load << save;
                }
            }
        }
    }
    void loadThenSave() {
        QFETCH(EditorKind, kind);
        QFETCH(LoadOutcome, load);
        QFETCH(SaveOutcome, save);
        const EditorCase c{kind};
        ScreenStack s;
        // Both answers go in before the push, since the load starts as soon as the editor is
        // shown; the save answer stays unused when the load does not open the form.
        switch (load) {
        case LoadOutcome::Stored:
            s.server.enqueue(ScriptedAnswer::json(c.storedAnswer()));
            break;
        case LoadOutcome::NeverSaved:
            s.server.enqueue(ScriptedAnswer::json(c.neverSavedAnswer()));
            break;
        case LoadOutcome::Refused:
            s.server.enqueue(ScriptedAnswer::json(R"({"code":1,"message":"服务繁忙"})"));
            break;
        case LoadOutcome::Failed:
            s.server.enqueue(transportFailure());
            break;
        }
        switch (save) {
        case SaveOutcome::Accepted:
            s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"更新成功","data":{}})"));
            break;
        case SaveOutcome::Refused:
            s.server.enqueue(ScriptedAnswer::json(R"({"code":1,"message":"跳转路径格式不对"})"));
            break;
        case SaveOutcome::Failed:
            s.server.enqueue(transportFailure());
            break;
        }
        // Guarded pointer, so checks can tell whether the editor is still alive.
        QPointer<ServiceTextEditorViewController> editor = s.push(c.make());
        // The spinner must be up at once, before any answer has arrived.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Spinner);
        QVERIFY(s.waitForRequests(1));
        // Waits up to 10 seconds of real time for the load answer to be handled.
        QVERIFY(QTest::qWaitFor(
            [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; },
            10'000));
        QCOMPARE(s.server.lastRequest().method, QByteArray("GET"));
        QCOMPARE(s.server.lastRequest().target, c.loadTarget());

        // What the load leaves on screen.
        const bool opened = load == LoadOutcome::Stored || load == LoadOutcome::NeverSaved;
        // Only Stored and NeverSaved open the form; a refused or failed load leaves it in
        // LoadFailed with save disabled.
        QCOMPARE(editor->loadState(), opened ? ServiceTextEditorViewController::LoadState::Loaded
                                             : ServiceTextEditorViewController::LoadState::LoadFailed);
        QCOMPARE(editor->saveButton()->isEnabled(), opened);
        switch (load) {
        case LoadOutcome::Stored:
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
            QCOMPARE(EditorCase::shown(editor), c.storedFields());
            break;
        case LoadOutcome::NeverSaved:
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
            QCOMPARE(StatusOverlay::currentText(), c.neverSavedText());
            QCOMPARE(EditorCase::shown(editor), c.emptyFields());
            break;
        case LoadOutcome::Refused:
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("服务繁忙"));
            break;
        case LoadOutcome::Failed:
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            QVERIFY(!StatusOverlay::currentText().isEmpty());
            break;
        }
        // Snapshot used to check that a closed form ignores typing and to derive the typed values.
        const QStringList before = EditorCase::shown(editor);

        // The user types and saves.
        EditorCase::typeNewValues(editor);
        // On a closed form the typing must change nothing, so what is expected on screen is the
        // snapshot itself.
        const QStringList typed = opened ? c.typedFields(before) : before;
        QCOMPARE(EditorCase::shown(editor), typed);
        tapSave(editor);
        // On a closed form neither the tap above nor this call may reach the server.
        editor->sureAction(); // a second press, or a press on a form that is closed
        if (!opened) {
            // The stored record was never seen: nothing may overwrite it.
            QTest::qWait(150);
            // Only the load request has been made.
            QCOMPARE(s.server.requestCount(), 1);
            // Passing closeDelay must not close an editor that never saved.
            s.clock.advance(ServiceTextEditorViewController::closeDelay);
            QCOMPARE(s.top(), editor.data());
            QCOMPARE(EditorCase::shown(editor), before);
            return;
        }
        // The save request must arrive, and isSaving must clear once it is answered.
        QVERIFY(s.waitForRequests(2));
        QVERIFY(QTest::qWaitFor([&] { return !editor->isSaving(); }, 10'000));
        const auto request = s.server.lastRequest();
        // Loads use GET and saves use PUT.
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.target, c.saveTarget());
        if (c.isNotice()) {
            // The saved values are what the form showed after typing, not what was loaded.
            QCOMPARE(s.parameter(1, "content"), typed.at(0));
            QCOMPARE(s.parameter(1, "compel"), typed.at(3));
        } else {
            QCOMPARE(s.parameter(1, "name"), typed.at(0));
        }
        QCOMPARE(s.parameter(1, "url"), typed.at(1));
        QCOMPARE(s.parameter(1, "state"), typed.at(2));
        // Global saves send no groupid, which the helper reports as an empty string; group saves
        // send "7".
        QCOMPARE(s.parameter(1, "groupid"), c.isGroup() ? QStringLiteral("7") : QString());

        switch (save) {
        // Only an accepted save closes the editor, and only after closeDelay: until then it stays
        // on top, afterwards the opener is back on top.
        case SaveOutcome::Accepted:
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("更新成功"));
            QCOMPARE(s.top(), editor.data());
            s.clock.advance(ServiceTextEditorViewController::closeDelay);
            QCOMPARE(s.top(), s.opener.data());
            return;
        case SaveOutcome::Refused:
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("跳转路径格式不对"));
            break;
        case SaveOutcome::Failed:
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            QVERIFY(!StatusOverlay::currentText().isEmpty());
            break;
        }
        // Refused or failed: the editor stays with what was typed, ready for another try.
        s.clock.advance(ServiceTextEditorViewController::closeDelay);
        QCOMPARE(s.top(), editor.data());
        QCOMPARE(EditorCase::shown(editor), typed);
        QVERIFY(editor->saveButton()->isEnabled());
    }

    // The service's own reason is shown for a refused load; "nothing stored yet" only when it
    // says nothing else.
    void loadRefusalTexts_data() {
        // Each row pairs a load answer with the overlay kind and text it must produce and whether
        // save ends up enabled.
        QTest::addColumn<EditorKind>("kind");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<StatusOverlay::Kind>("overlay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opened");
        // Code 2 without a message falls back to a fixed never-saved text per editor, and the form
        // still opens.
        QTest::newRow("notice never saved, no message")
            << EditorKind::GlobalNotice << QByteArray(R"({"code":2})") << StatusOverlay::Kind::Info
            << QStringLiteral("尚未设置公告") << true;
        QTest::newRow("jump never saved, no message")
            << EditorKind::GlobalJump << QByteArray(R"({"code":2})") << StatusOverlay::Kind::Info
            << QStringLiteral("尚未设置跳转") << true;
        // Code 2 with a message shows that message and still opens the form.
        QTest::newRow("group gone") << EditorKind::GroupNotice
                                    << QByteArray(R"({"code":2,"message":"分组不存在"})")
                                    << StatusOverlay::Kind::Info << QStringLiteral("分组不存在") << true;
        // Code 1 is an error and keeps the form closed, showing the service's message.
        QTest::newRow("bad parameter")
            << EditorKind::GroupJump << QByteArray(R"({"code":1,"message":"groupid 不正确"})")
            << StatusOverlay::Kind::Error << QStringLiteral("groupid 不正确") << false;
        // Any code other than 0 or 2 is an error; without a message a generic load-failed text is
        // shown.
        QTest::newRow("refused without message")
            << EditorKind::GlobalJump << QByteArray(R"({"code":500})") << StatusOverlay::Kind::Error
            << QStringLiteral("加载失败") << false;
        // An answer without a code is an error, and its message is shown as is.
        QTest::newRow("no code") << EditorKind::GlobalNotice << QByteArray(R"({"message":"?"})")
                                 << StatusOverlay::Kind::Error << QStringLiteral("?") << false;
    }
    void loadRefusalTexts() {
        QFETCH(EditorKind, kind);
        QFETCH(QByteArray, answer);
        QFETCH(StatusOverlay::Kind, overlay);
        QFETCH(QString, text);
        QFETCH(bool, opened);
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(answer));
        QPointer<ServiceTextEditorViewController> editor = s.push(EditorCase{kind}.make());
        QVERIFY(s.waitForRequests(1));
        QVERIFY(QTest::qWaitFor(
            [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; },
            10'000));
        QCOMPARE(StatusOverlay::currentKind(), overlay);
        QCOMPARE(StatusOverlay::currentText(), text);
        QCOMPARE(editor->saveButton()->isEnabled(), opened);
    }

    // A failed load leaves the form closed, and the screen says so after the overlay has gone and
    // offers to load again in place; only a load that answers opens the form for a save.
    void failedLoadSaysSoAndRetriesInPlace_data() {
        // said is the prefix the label must start with; after a transport failure only the generic
        // prefix is fixed, so just the prefix is checked.
        QTest::addColumn<EditorKind>("kind");
        QTest::addColumn<bool>("transport");
        QTest::addColumn<QString>("said");
        QTest::newRow("notice refused")
            << EditorKind::GlobalNotice << false << QStringLiteral("加载失败：服务繁忙");
        QTest::newRow("group jump refused")
            << EditorKind::GroupJump << false << QStringLiteral("加载失败：服务繁忙");
        QTest::newRow("jump failed") << EditorKind::GlobalJump << true << QStringLiteral("加载失败：");
        QTest::newRow("group notice failed")
            << EditorKind::GroupNotice << true << QStringLiteral("加载失败：");
    }
    void failedLoadSaysSoAndRetriesInPlace() {
        QFETCH(EditorKind, kind);
        QFETCH(bool, transport);
        QFETCH(QString, said);
        const EditorCase c{kind};
        ScreenStack s;
        s.server.enqueue(transport ? transportFailure()
                                   : ScriptedAnswer::json(R"({"code":500,"message":"服务繁忙"})"));
        QPointer<ServiceTextEditorViewController> editor = s.push(c.make());
        QVERIFY(s.waitForRequests(1));
        // Checked right after the request, without waiting for the state to change.
        QCOMPARE(editor->loadState(), ServiceTextEditorViewController::LoadState::LoadFailed);
        // The overlay passes; what stays on the screen says why nothing can be saved.
        s.clock.advance(5.0);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        QVERIFY(editor->loadFailedLbl()->isVisible());
        QVERIFY(editor->loadFailedLbl()->text().startsWith(said));
        // The label must carry a reason after the prefix, even after a transport failure.
        QVERIFY(editor->loadFailedLbl()->text().size() > QStringLiteral("加载失败：").size());
        QVERIFY(editor->retryButton()->isVisible());
        QVERIFY(!editor->saveButton()->isVisible());
        // The label must fit inside the view and not overlap the retry button.
        QVERIFY(editor->view()->rect().contains(editor->loadFailedLbl()->frame().toRect()));
        QVERIFY(!editor->loadFailedLbl()->frame().intersects(editor->retryButton()->frame()));
        // File names come from the editor name with spaces turned into dashes, e.g.
        // config-editor-load-failed-group-jump.
        s.screenshot(QStringLiteral("config-editor-load-failed-") + editorName(kind).replace(' ', '-'));
        // A save attempt on the closed form sends nothing.
        editor->sureAction();
        QCOMPARE(s.server.requestCount(), 1);

        // A second failure keeps the form closed and says so again.
        s.server.enqueue(transportFailure());
        editor->retryButton()->sendActionsForTouchUpInside();
        // Tapping retry returns to Loading at once and hides both the label and the retry button.
        QCOMPARE(editor->loadState(), ServiceTextEditorViewController::LoadState::Loading);
        QVERIFY(!editor->retryButton()->isVisible());
        QVERIFY(!editor->loadFailedLbl()->isVisible());
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(editor->loadState(), ServiceTextEditorViewController::LoadState::LoadFailed);
        QVERIFY(editor->retryButton()->isVisible());

        // A retry that answers opens the form where it is.
        s.server.enqueue(ScriptedAnswer::json(c.storedAnswer()));
        editor->retryButton()->sendActionsForTouchUpInside();
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(s.server.lastRequest().target, c.loadTarget());
        QCOMPARE(s.top(), editor.data());
        QCOMPARE(editor->loadState(), ServiceTextEditorViewController::LoadState::Loaded);
        QCOMPARE(EditorCase::shown(editor), c.storedFields());
        QVERIFY(editor->saveButton()->isVisible());
        QVERIFY(editor->saveButton()->isEnabled());
        QVERIFY(!editor->retryButton()->isVisible());
        QVERIFY(!editor->loadFailedLbl()->isVisible());
    }

    // A load answer with code 0 and no record empties the form.
    void loadWithoutDataEmptiesTheForm() {
        for (const EditorCase& c : editorCases) {
            ScreenStack s;
            s.server.enqueue(ScriptedAnswer::json(c.storedAnswer()));
            s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"加载成功"})"));
            QPointer<ServiceTextEditorViewController> editor = s.push(c.make());
            QVERIFY(s.waitForRequests(1));
            QVERIFY(QTest::qWaitFor(
                [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; },
                10'000));
            QCOMPARE(EditorCase::shown(editor), c.storedFields());
            // Appearing again triggers a second load.
            editor->viewDidAppear(false);
            QVERIFY(s.waitForRequests(2));
            QCOMPARE(EditorCase::shown(editor), c.emptyFields());
        }
    }

    // A default answer serves every load, however many there are; group titles end with the group
    // name VIP set in EditorCase::make.
    void titles() {
        const QStringList expected = {"全局公告", "分组公告 - VIP", "全局跳转", "分组跳转 - VIP"};
        // The expected titles follow the order of editorCases.
        for (int i = 0; i < 4; ++i) {
            ScreenStack s;
            s.server.setDefaultAnswer(ScriptedAnswer::json(editorCases[i].storedAnswer()));
            QPointer<ServiceTextEditorViewController> editor = s.push(editorCases[i].make());
            QCOMPARE(editor->navigationItem()->title(), expected.at(i));
            QVERIFY(editor->tipLbl()->text().startsWith(QStringLiteral("提示：")));
        }
    }
};

// Runs every private slot as a test, each data row separately.
QTEST_MAIN(TestConfigEditors)
#include "tst_ConfigEditors.moc"
