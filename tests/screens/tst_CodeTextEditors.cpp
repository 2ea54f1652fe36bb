/*
 * Tests the hint and remark editors, two subclasses of CodeTextEditorViewController, in their
 * three modes: one code given by setModel, a TallyListModel's selection given by setListModel, or
 * neither. Helpers build numbered codes, a list model with codes selected in order, and JSON
 * replies; typeAndConfirm types into the field and taps the button named "sureButton". Each test
 * pushes an editor onto a fresh ScreenStack whose scripted server answers the PUT requests, then
 * checks the overlay, the request parameters, the complete block, the selection left behind and
 * which screen is on top. A selection run sends the last selected code first and stops at the
 * first refusal.
 */
#include "codes/UpdateHintViewController.h"
#include "codes/UpdateRemarkViewController.h"
#include "codes/models/TallyListModel.h"
#include "kit/models/TallyModel.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/SessionGuard.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestPki.h"

#include <QtTest>

Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)
Q_DECLARE_METATYPE(platform::StatusOverlay::Kind)

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;
using TallyList = CodeTextEditorViewController::TallyList;

namespace {

// code(7, "旧提示") gives ID 7, tally "CODE7" and that hint; the hint is set only when it is
// non-empty, so code(3) has none.
std::shared_ptr<TallyModel> code(int id, const QString& hint = QString()) {
    auto model = std::make_shared<TallyModel>();
    model->setID(id);
    model->setTally(QStringLiteral("CODE%1").arg(id));
    if (!hint.isEmpty()) {
        model->setHint(hint);
    }
    return model;
}

QList<int> idsOf(const TallyList& list) {
    QList<int> ids;
    for (const auto& c : list) {
        ids << c->ID();
    }
    return ids;
}

// A code list that shows these codes and has them selected, in this order.
std::unique_ptr<TallyListModel> listSelecting(const TallyList& codes) {
    // Loads the codes as one page whose total is their count, then turns selecting on and selects
    // them in the order given, which sets the order in which a run sends them.
    auto list = std::make_unique<TallyListModel>();
    list->pageLoaded(list->reload(), codes, int(codes.size()));
    list->setSelecting(true);
    for (const auto& c : codes) {
        list->select(c);
    }
    return list;
}

QByteArray answer(int code, const QString& message) {
    // The message is inserted into the JSON text as it is, so it must hold no quote or backslash.
    return QStringLiteral(R"({"code":%1,"message":"%2","data":[]})").arg(code).arg(message).toUtf8();
}

// Types as the keyboard does and taps the confirm button.
void typeAndConfirm(CodeTextEditorViewController* editor, const QString& text) {
    // Focus first, as a keyboard would have it, before inserting the text.
    editor->textField()->becomeFirstResponder();
    editor->textField()->insertText(text);
    // The confirm button is found by its object name.
    editor->view()->findChild<UIButton*>(QStringLiteral("sureButton"))->sendActionsForTouchUpInside();
}

} // namespace

// The hint and remark editors: one code or the list's selection, and what each kind of answer
// leaves behind; runs over a snapshot; the editor gone while its run goes on.
class TestCodeTextEditors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        // No cleanup() resets the log sink here, so runStopsAtTheFirstRefusalAndResumes resets its
        // own.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // Each row gives the mode, the reply, whether the editor closes, the overlay kind and text
    // expected, and whether the lock notification is posted.
    void answers_data() {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<ScriptedAnswer>("reply");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<StatusOverlay::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lockScreen");
        const auto ok = ScriptedAnswer::json(answer(0, QStringLiteral("修改成功")));
        const auto refused = ScriptedAnswer::json(answer(404, QStringLiteral("授权码不存在")));
        // An HTML 500 reply yields the HTTP layer's "Request failed: …" text, not a message from
        // the server.
        const auto broken = ScriptedAnswer::make(500, "text/html", "<html>oops</html>");
        const auto lost = ScriptedAnswer::json(answer(401, QStringLiteral("请先验证安全码")));
        // Every reply in both modes, eight rows in all.
        for (const bool selection : {false, true}) {
            const char* mode = selection ? "selection" : "one code";
            QTest::addRow("%s, code 0", mode) << selection << ok << true << StatusOverlay::Kind::Success
                                              << QStringLiteral("修改成功") << false;
            QTest::addRow("%s, code 404", mode) << selection << refused << false << StatusOverlay::Kind::Error
                                                << QStringLiteral("授权码不存在") << false;
            QTest::addRow("%s, transport failure", mode)
                << selection << broken << false << StatusOverlay::Kind::Error
                << QStringLiteral("Request failed: internal server error (500)") << false;
            QTest::addRow("%s, code 401", mode) << selection << lost << false << StatusOverlay::Kind::Error
                                                << QStringLiteral("请先验证安全码") << true;
        }
    }
    void answers() {
        QFETCH(bool, selection);
        QFETCH(ScriptedAnswer, reply);
        QFETCH(bool, closes);
        QFETCH(StatusOverlay::Kind, kind);
        QFETCH(QString, text);
        QFETCH(bool, lockScreen);
        ScreenStack s;
        s.server.setDefaultAnswer(reply);
        QObject observer;
        int locks = 0;
        NotificationCenter::defaultCenter().addObserver(&observer, AppNotifications::loadSecodePanel(),
                                                        [&](const Notification&) { ++locks; });
        SessionGuard::sessionOpened();

        // Codes 1 and 2 selected; set on the editor only in selection mode, but checked in both.
        auto live = listSelecting({code(1), code(2)});
        auto* editor = new UpdateHintViewController;
        int completed = 0;
        editor->setCompleteBlock([&] { ++completed; });
        if (selection) {
            editor->setListModel(live.get());
        } else {
            editor->setModel(code(7, QStringLiteral("旧提示")));
        }
        QPointer<UpdateHintViewController> shown = s.push(editor);
        QCOMPARE(shown->mode(), selection ? CodeTextEditorViewController::Mode::Selection
                                          : CodeTextEditorViewController::Mode::OneCode);
        // A space and an ampersand show that the text reaches the "hint" parameter intact.
        typeAndConfirm(shown, QStringLiteral("新的 提示&语"));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在设置..."));
        // A successful selection run sends both codes, so two requests; a refusal stops it after
        // the first; one code is always a single request.
        const int sent = selection && closes ? 2 : 1;
        QVERIFY(s.waitForRequests(sent));
        QCOMPARE(s.server.requests().front().method, QByteArray("PUT"));
        QVERIFY(s.server.requests().front().target.startsWith("//auth/updateHintApi"));
        // The first request carries id 2: the last selected code goes first.
        QCOMPARE(s.parameter(0, QStringLiteral("id")), selection ? QStringLiteral("2") : QStringLiteral("7"));
        QCOMPARE(s.parameter(0, QStringLiteral("hint")), QStringLiteral("新的 提示&语"));
        QCOMPARE(StatusOverlay::currentKind(), kind);
        QCOMPARE(StatusOverlay::currentText(), text);
        QCOMPARE(completed, closes ? 1 : 0);
        // The editor stays on top exactly when it does not close.
        QCOMPARE(s.top() == shown, !closes);
        QCOMPARE(locks, lockScreen ? 1 : 0);
        if (!closes) {
            // Nothing typed or selected is lost, and confirming again sends again.
            QCOMPARE(shown->textField()->text(), QStringLiteral("新的 提示&语"));
            QCOMPARE(idsOf(live->selection()), QList<int>({1, 2}));
            QVERIFY(!shown->isSending());
        } else {
            // A successful selection run empties the selection; in one-code mode the list is never
            // touched.
            QCOMPARE(idsOf(live->selection()), selection ? QList<int>() : QList<int>({1, 2}));
        }
        SessionGuard::sessionClosed();
    }

    // Five selected codes, the third request refused: two changed, three still selected, and
    // every request carried the text of the moment of confirming.
    void runStopsAtTheFirstRefusalAndResumes() {
        ScreenStack s;
        // Queued replies are used in order: two successes, then a 409 for the third request; every
        // request after the queue gets the default reply.
        s.server.enqueue(ScriptedAnswer::json(answer(0, QStringLiteral("修改成功"))));
        s.server.enqueue(ScriptedAnswer::json(answer(0, QStringLiteral("修改成功"))));
        s.server.enqueue(ScriptedAnswer::json(answer(409, QStringLiteral("第三个被拒绝"))));
        s.server.setDefaultAnswer(ScriptedAnswer::json(answer(0, QStringLiteral("全部完成"))));
        QStringList logged;
        Log::setSink([&](const QString& line) { logged << line; });

        auto live = listSelecting({code(1), code(2), code(3), code(4), code(5)});
        auto* editor = new UpdateRemarkViewController;
        int completed = 0;
        editor->setCompleteBlock([&] { ++completed; });
        editor->setListModel(live.get());
        QPointer<UpdateRemarkViewController> shown = s.push(editor);
        typeAndConfirm(shown, QStringLiteral("确认时的备注"));
        // The field stays editable; what it shows now must not reach the run, nor may a second tap
        // start another.
        shown->remarkTextField()->setText(QStringLiteral("后来改的"));
        // A second confirm while sending must not start another run.
        shown->sureAction();
        QVERIFY(shown->isSending());
        QVERIFY(s.waitForRequests(3));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("第三个被拒绝"));
        for (int i = 0; i < 3; ++i) {
            // For i = 0, 1, 2 the ids are 5, 4, 3, all carrying the text from the moment of
            // confirming.
            QCOMPARE(s.parameter(i, QStringLiteral("id")), QString::number(5 - i));
            QCOMPARE(s.parameter(i, QStringLiteral("remark")), QStringLiteral("确认时的备注"));
        }
        // Codes 5 and 4 were changed and left the selection; 3 was refused and stays, along with 1
        // and 2.
        QCOMPARE(idsOf(live->selection()), QList<int>({1, 2, 3}));
        // One log line per changed code, with its id.
        QVERIFY(logged.contains(QStringLiteral("批量修改备注：5")));
        QVERIFY(logged.contains(QStringLiteral("批量修改备注：4")));
        QCOMPARE(completed, 0);
        QCOMPARE(s.top(), shown.data());

        // Confirming again resumes with the codes left and the text shown now.
        shown->sureAction();
        // Requests 3 to 5 carry ids 3, 2, 1 (6 - i) and the text the field shows now.
        QVERIFY(s.waitForRequests(6));
        for (int i = 3; i < 6; ++i) {
            QCOMPARE(s.parameter(i, QStringLiteral("id")), QString::number(6 - i));
            QCOMPARE(s.parameter(i, QStringLiteral("remark")), QStringLiteral("后来改的"));
        }
        QVERIFY(live->selection().isEmpty());
        // The overlay shows the last reply's message, and the editor closes after its complete
        // block runs once.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("全部完成"));
        QCOMPARE(completed, 1);
        QVERIFY(s.top() != shown.data());
        Log::setSink(nullptr);
    }

    // The user leaves while a run is out: the run ends, says so and leaves the selection right,
    // without the editor (which is gone) and without its complete block.
    void runOutlivesItsEditor() {
        ScreenStack s;
        // The first reply is held back until releaseHeld(); every later request is refused with
        // 404.
        s.server.enqueue(ScriptedAnswer::json(answer(0, QStringLiteral("修改成功"))).held());
        s.server.setDefaultAnswer(ScriptedAnswer::json(answer(404, QStringLiteral("授权码不存在"))));
        auto live = listSelecting({code(1), code(2), code(3)});
        QSignalSpy ended(live.get(), &TallyListModel::runEnded);
        auto* editor = new UpdateHintViewController;
        bool completed = false;
        editor->setCompleteBlock([&] { completed = true; });
        editor->setListModel(live.get());
        QPointer<UpdateHintViewController> shown = s.push(editor);
        typeAndConfirm(shown, QStringLiteral("x"));
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        // The editor is popped while the first request is held.
        s.nav->popViewControllerAnimated(false);
        ScreenStack::releaseClosed();
        QVERIFY(shown.isNull());
        s.server.releaseHeld();
        // The run goes on without the editor: code 3 is changed, then code 2 is refused.
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("授权码不存在"));
        // Code 3 left the selection; 2, which was refused, and 1, which was never sent, remain.
        QCOMPARE(idsOf(live->selection()), QList<int>({1, 2}));
        QVERIFY(!completed);
        // The list learns that the run is over, although its editor is gone.
        QCOMPARE(ended.size(), 1);
        QVERIFY(!live->isRunning());
    }

    // The mode is fixed when the editor opens: a selection emptied afterwards sends nothing and
    // never turns into an edit of no code.
    void modeIsDecidedWhenTheEditorOpens() {
        ScreenStack s;
        // A single code selected, then deselected after the editor has opened.
        auto live = listSelecting({code(4)});
        auto* editor = new UpdateHintViewController;
        editor->setListModel(live.get());
        QPointer<UpdateHintViewController> shown = s.push(editor);
        // In selection mode the placeholder is the generic prompt, not a code's value.
        QCOMPARE(shown->hintTextField()->placeholder(), QStringLiteral("输入提示语"));
        live->clearSelection(); // the list reloaded under the editor
        typeAndConfirm(shown, QStringLiteral("x"));
        s.settle();
        QCOMPARE(shown->mode(), CodeTextEditorViewController::Mode::Selection);
        QCOMPARE(s.server.requestCount(), 0);
        // Instead of a request, an Info overlay says nothing is selected.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("当前没有选中记录"));

        // Opened with neither a code nor a selection: nothing to send either.
        QPointer<UpdateRemarkViewController> empty = s.push(new UpdateRemarkViewController);
        // With neither a model nor a list model, the mode is NoCode.
        QCOMPARE(empty->mode(), CodeTextEditorViewController::Mode::NoCode);
        typeAndConfirm(empty, QStringLiteral("x"));
        s.settle();
        QCOMPARE(s.server.requestCount(), 0);
    }

    // One code's current value, up to the longest the editor takes, shows whole as the placeholder
    // of the empty field: shrunk and wrapped within it, never cut.
    void placeholderShowsTheWholeCurrentValue_data() {
        // Each row says whether a remark or a hint is edited, and gives the code's current value.
        QTest::addColumn<bool>("remark");
        QTest::addColumn<QString>("current");
        QTest::newRow("short hint") << false << QStringLiteral("旧提示");
        QTest::newRow("remark of 50 characters")
            << true
            << QStringLiteral("这是一段很长很长的备注文字，用来测试修改页面能否把当前的备注完整地显示在输入框"
                              "里面ABCDEFGHI");
        QTest::newRow("hint of 50 latin letters")
            << false << QStringLiteral("Welcome back, please renew before the end date ok!");
    }
    void placeholderShowsTheWholeCurrentValue() {
        QFETCH(bool, remark);
        QFETCH(QString, current);
        // Precondition: the value fits the editor's limit.
        QVERIFY(current.size() <= CodeTextEditorViewController::maxLength);
        ScreenStack s;
        auto model = code(3);
        remark ? model->setRemark(current) : model->setHint(current);
        CodeTextEditorViewController* editor = nullptr;
        if (remark) {
            auto* e = new UpdateRemarkViewController;
            e->setModel(model);
            editor = e;
        } else {
            auto* e = new UpdateHintViewController;
            e->setModel(model);
            editor = e;
        }
        QPointer<CodeTextEditorViewController> shown = s.push(editor);
        UITextField* field = shown->textField();
        QCOMPARE(field->placeholder(), current);
        auto* label = field->findChild<UILabel*>(QStringLiteral("textFieldPlaceholder"));
        QVERIFY(label);
        QVERIFY(label->isVisible());
        // With spaces removed, the drawn lines join back into the whole value, so wrapping may
        // drop spaces at a break but cuts no character.
        QCOMPARE(label->drawnLines().join(QString()).remove(QLatin1Char(' ')),
                 QString(current).remove(QLatin1Char(' ')));
        // Shrinking stops at readableFontSize.
        QVERIFY(label->effectiveFont().pixelSize() >= UILabel::readableFontSize);
        // All drawn lines together fit within the field's height.
        QVERIFY(QFontMetricsF(label->effectiveFont()).height() * label->drawnLines().size() <=
                field->frame().height());
        QVERIFY(tally::testsupport::saveScreenshot(
            s.window.grab().toImage(), QStringLiteral("editor-placeholder-%1").arg(current.size())));
        // Typing hides it; emptying the field shows it again.
        field->insertText(QStringLiteral("x"));
        QVERIFY(!label->isVisible());
        field->deleteBackward();
        QVERIFY(label->isVisible());
    }

    // One code's value shows only as the placeholder, so an empty field looks filled: confirming it
    // empty asks before the value is erased, and sends only on "确定".
    void emptyTextAsksBeforeErasing_data() {
        // Each row gives the mode, the current value, the text typed, the question expected (if
        // any), the alert button to tap and whether a request goes out.
        QTest::addColumn<bool>("remark");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("question"); // empty: sent without asking
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("sent");
        const QString remarkQuestion = QStringLiteral("确定清空备注吗？");
        const QString hintQuestion = QStringLiteral("确定清空提示语吗？");
        const QString ok = QStringLiteral("确定");
        const QString cancel = QStringLiteral("取消");
        QTest::newRow("remark erased, confirmed")
            << true << QStringLiteral("很长的备注") << QString() << remarkQuestion << ok << true;
        QTest::newRow("remark erased, cancelled")
            << true << QStringLiteral("很长的备注") << QString() << remarkQuestion << cancel << false;
        QTest::newRow("hint erased, confirmed")
            << false << QStringLiteral("旧提示") << QString() << hintQuestion << ok << true;
        QTest::newRow("hint erased, cancelled")
            << false << QStringLiteral("旧提示") << QString() << hintQuestion << cancel << false;
        // No current value and nothing typed: sent without asking.
        QTest::newRow("nothing to erase") << true << QString() << QString() << QString() << QString() << true;
        QTest::newRow("new text") << true << QStringLiteral("旧备注") << QStringLiteral("新备注") << QString()
                                  << QString() << true;
    }
    void emptyTextAsksBeforeErasing() {
        QFETCH(bool, remark);
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(QString, question);
        QFETCH(QString, button);
        QFETCH(bool, sent);
        ScreenStack s;
        s.server.setDefaultAnswer(ScriptedAnswer::json(answer(0, QStringLiteral("修改成功"))));
        auto model = code(3);
        if (!current.isEmpty()) {
            remark ? model->setRemark(current) : model->setHint(current);
        }
        CodeTextEditorViewController* editor = nullptr;
        if (remark) {
            editor = new UpdateRemarkViewController;
        } else {
            editor = new UpdateHintViewController;
        }
        editor->setModel(model);
        QPointer<CodeTextEditorViewController> shown = s.push(editor);
        typeAndConfirm(shown, typed);
        auto* alert = qobject_cast<UIAlertController*>(shown->presentedViewController());
        // An alert appears exactly when a question is expected.
        QCOMPARE(alert != nullptr, !question.isEmpty());
        if (alert) {
            QCOMPARE(alert->message(), question);
            s.settle();
            // Nothing is sent while the alert is open.
            QCOMPARE(s.server.requestCount(), 0);
            alert->buttonWithTitle(button)->sendActionsForTouchUpInside();
        }
        if (!sent) {
            s.settle();
            QCOMPARE(s.server.requestCount(), 0);
            QCOMPARE(s.top(), shown.data());
            return;
        }
        QVERIFY(s.waitForRequests(1));
        // The parameter carries the typed text, an empty one included.
        QCOMPARE(s.parameter(0, remark ? QStringLiteral("remark") : QStringLiteral("hint")), typed);
    }

    void length_data() {
        // The limit is 50 UTF-16 units, not characters: 25 faces of two units each reach exactly
        // 50 and are sent, and one more letter makes 51.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("50 units") << QString(50, QLatin1Char('a')) << true;
        QTest::newRow("51 units") << QString(51, QLatin1Char('a')) << false;
        QTest::newRow("25 faces") << face.repeated(25) << true;
        QTest::newRow("25 faces and a letter") << face.repeated(25) + QLatin1Char('a') << false;
    }
    void length() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        ScreenStack s;
        s.server.setDefaultAnswer(ScriptedAnswer::json(answer(0, QStringLiteral("修改成功"))));
        auto* editor = new UpdateRemarkViewController;
        editor->setModel(code(9));
        QPointer<UpdateRemarkViewController> shown = s.push(editor);
        QCOMPARE(shown->remarkTextField()->placeholder(), QString()); // the code has no remark
        typeAndConfirm(shown, typed);
        if (sent) {
            QVERIFY(s.waitForRequests(1));
            QCOMPARE(s.parameter(0, QStringLiteral("remark")), typed);
            // An empty remark is still sent, as a "remark=" parameter with no value.
            QVERIFY(s.server.requests().front().body.contains("remark="));
            return;
        }
        s.settle();
        QCOMPARE(s.server.requestCount(), 0);
        // A text over the limit is cleared from the field, the placeholder states the limit, and
        // focus stays in the field.
        QCOMPARE(shown->remarkTextField()->text(), QString());
        QCOMPARE(shown->remarkTextField()->placeholder(), QStringLiteral("输入备注长度不能超过50"));
        QVERIFY(shown->remarkTextField()->isFirstResponder());
    }
};

QTEST_MAIN(TestCodeTextEditors)
#include "tst_CodeTextEditors.moc"
