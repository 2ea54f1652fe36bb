/*
 * Tests the notice and jump editors against timing: a scripted server answers requests in the
 * order they arrive, and a `held()` answer is kept back until `releaseHeld()`, so a test can leave
 * a load or save in flight while it types, presses or changes screens. Each test pushes an editor
 * on a ScreenStack, waits for the load request and for `loadState()` to leave Loading, then acts
 * and checks the form, the request count, the status overlay and the navigation stack. The delayed
 * close after a save is driven by `s.clock.advance(closeDelay)` rather than by real waiting.
 */
#include "config/JumpViewController.h"
#include "config/NoticeViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/StatusOverlay.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

namespace {

// The content goes into the JSON string unescaped, so callers pass text without quotes or
// backslashes; state 1 is what later shows as the notice switch turned on.
QByteArray noticeAnswer(const QString& content) {
    return QStringLiteral(
               R"({"code":0,"message":"加载成功","data":{"content":"%1","url":"","state":1,"compel":0}})")
        .arg(content)
        .toUtf8();
}

const QByteArray savedAnswer = R"({"code":0,"message":"更新成功","data":{}})";

} // namespace

// Answers that arrive late, presses that come twice, and screens that change under a delayed close.
class TestConfigEditorRaces : public QObject {
    Q_OBJECT

private slots:
    // Scale 0 makes pushes and pops finish at once, and the test CA lets HttpClient accept the
    // scripted server's certificate.
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // Until the load has answered, nothing can be typed or saved; its answer then fills the form.
    void slowLoadKeepsTheFormClosed() {
        ScreenStack s;
        // The load's answer is held, so the editor stays in Loading until it is released.
        s.server.enqueue(ScriptedAnswer::json(noticeAnswer(QStringLiteral("旧公告"))).held());
        auto* notice = new NoticeViewController;
        QPointer<NoticeViewController> editor = s.push(notice);
        // Waits only for the request to arrive, not for its answer, which is still held.
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        QCOMPARE(editor->loadState(), ServiceTextEditorViewController::LoadState::Loading);
        editor->contentTV()->insertText(QStringLiteral("用户输入"));
        editor->urlTF()->insertText(QStringLiteral("https://typed.example"));
        editor->noticeSwitch()->toggleAsUser();
        // Text typed and the switch toggled while loading are all dropped, and the save button
        // stays disabled.
        QCOMPARE(editor->contentTV()->text(), QString());
        QCOMPARE(editor->urlTF()->text(), QString());
        QVERIFY(!editor->noticeSwitch()->isOn());
        QVERIFY(!editor->saveButton()->isEnabled());
        // Called directly, past the disabled button, so the action itself must refuse while the
        // load is out.
        editor->sureAction();
        s.server.releaseHeld();
        QVERIFY(s.waitForRequests(1));
        QVERIFY(QTest::qWaitFor(
            [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; },
            10'000));
        // The released answer fills the form with the stored text, not with anything typed
        // earlier.
        QCOMPARE(editor->contentTV()->text(), QStringLiteral("旧公告"));
        QVERIFY(editor->noticeSwitch()->isOn());
        editor->contentTV()->insertText(QStringLiteral("！"));
        // Comparing sizes (3 + 1 = 4 units) shows the form now takes typing, wherever the cursor
        // sits.
        QCOMPARE(editor->contentTV()->text().size(), QStringLiteral("旧公告！").size());
    }

    // Shown twice: the second load answers first; the first one's late answer is dropped.
    void newestLoadWins() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(noticeAnswer(QStringLiteral("旧"))).held());
        // The first load is held while the second is answered at once, so the newer answer lands
        // first.
        s.server.enqueue(ScriptedAnswer::json(noticeAnswer(QStringLiteral("新"))));
        QPointer<NoticeViewController> editor = s.push(new NoticeViewController);
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        // A second appearance starts a second load while the first is still out.
        editor->viewDidAppear(false);
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(editor->contentTV()->text(), QStringLiteral("新"));
        s.server.releaseHeld();
        // Lets the released stale answer arrive; the text must still be the newer one.
        s.settle();
        QCOMPARE(editor->contentTV()->text(), QStringLiteral("新"));
        QCOMPARE(editor->loadState(), ServiceTextEditorViewController::LoadState::Loaded);
    }

    // A save pressed again while the first is out sends nothing more.
    void savePressedTwiceSendsOnce() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(
            R"({"code":0,"message":"加载成功","data":{"name":"买","url":"u","state":1}})"));
        // The save's answer is held, so the save stays in flight while the repeated presses come.
        s.server.enqueue(ScriptedAnswer::json(savedAnswer).held());
        QPointer<JumpViewController> editor = s.push(new JumpViewController);
        QVERIFY(s.waitForRequests(1));
        QVERIFY(QTest::qWaitFor(
            [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; },
            10'000));
        editor->saveButton()->sendActionsForTouchUpInside();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 2; }, 10'000));
        QVERIFY(editor->isSaving());
        QVERIFY(!editor->saveButton()->isEnabled());
        // Both the button and the direct action are tried while saving; the 150 ms wait gives any
        // extra request time to arrive.
        editor->saveButton()->sendActionsForTouchUpInside();
        editor->sureAction();
        QTest::qWait(150);
        QCOMPARE(s.server.requestCount(), 2);
        s.server.releaseHeld();
        s.settle();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("更新成功"));
        // Waiting to close: still nothing more goes out.
        editor->sureAction();
        QTest::qWait(100);
        QCOMPARE(s.server.requestCount(), 2);
        // Once closeDelay has passed, the editor is popped and the opener is back on top.
        s.clock.advance(ServiceTextEditorViewController::closeDelay);
        QCOMPARE(s.top(), s.opener.data());
    }

    // The close a second after a save concerns this editor only, and only while it is on top.
    void delayedCloseTouchesOnlyThisEditor_data() {
        QTest::addColumn<bool>("userWentBack");
        QTest::newRow("user went back first") << true;
        QTest::newRow("another screen on top") << false;
    }
    void delayedCloseTouchesOnlyThisEditor() {
        QFETCH(bool, userWentBack);
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(noticeAnswer(QStringLiteral("公告"))));
        s.server.enqueue(ScriptedAnswer::json(savedAnswer));
        QPointer<NoticeViewController> editor = s.push(new NoticeViewController);
        QVERIFY(s.waitForRequests(1));
        QVERIFY(QTest::qWaitFor(
            [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; },
            10'000));
        editor->sureAction();
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        // Stays null when the user went back instead.
        QPointer<UIViewController> above;
        if (userWentBack) {
            s.nav->popViewControllerAnimated(false);
        } else {
            above = s.push(new UIViewController);
        }
        s.clock.advance(ServiceTextEditorViewController::closeDelay);
        if (userWentBack) {
            // The close popped nothing beyond the editor the user already left, so only the opener
            // remains.
            QCOMPARE(s.nav->viewControllers(), QList<UIViewController*>{s.opener.data()});
        } else {
            QCOMPARE(s.top(), above.data());
            // Opener, editor and the new screen: the editor was not on top, so the close left the
            // stack alone.
            QCOMPARE(s.nav->viewControllers().size(), 3);
        }
    }

    // The editor is gone when its save is answered: the answer still shows, nothing breaks.
    void saveAnsweredAfterTheEditorIsGone() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(noticeAnswer(QStringLiteral("公告"))));
        // The save's error answer is held so that it arrives after the editor is gone.
        s.server.enqueue(ScriptedAnswer::json(R"({"code":1,"message":"公告内容不能为空"})").held());
        QPointer<NoticeViewController> editor = s.push(new NoticeViewController);
        QVERIFY(s.waitForRequests(1));
        QVERIFY(QTest::qWaitFor(
            [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; },
            10'000));
        editor->sureAction();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 2; }, 10'000));
        s.nav->popViewControllerAnimated(false);
        // Frees the popped screens, so the null QPointer proves the editor object no longer exists
        // when the answer comes.
        ScreenStack::releaseClosed();
        QVERIFY(!editor);
        s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Error; },
                                10'000));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("公告内容不能为空"));
        // With no editor left to close, the opener stays on top after the delay.
        s.clock.advance(ServiceTextEditorViewController::closeDelay);
        QCOMPARE(s.top(), s.opener.data());
    }
};

QTEST_MAIN(TestConfigEditorRaces)
#include "tst_ConfigEditorRaces.moc"
