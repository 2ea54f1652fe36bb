/*
 * Qt Test cases for the popup title editor, driven through TitleScreen, which pushes a
 * TitleViewController onto a ScreenStack backed by a scripted server. The fixture optionally seeds
 * a CommonModel title, counts calls of the editor's complete block and counts refreshServiceText
 * notifications. The data-driven tests check the placeholder, which typed titles the sure action
 * sends as a PUT, and how each server answer shows in the StatusOverlay. They also check whether
 * the editor pops or stays, and what is still announced when the editor closes while its request
 * is held.
 */
#include "config/TitleViewController.h"
#include "kit/models/CommonModel.h"
#include "kit/services/AppNotifications.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

// QTest columns and QFETCH only accept registered metatypes, so every column type used below is
// declared here.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)
Q_DECLARE_METATYPE(platform::StatusOverlay::Kind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The editor pushed with a record and a block that counts its calls.
struct TitleScreen : ScreenStack {
    // Counts calls of the complete block; only an accepted answer is expected to raise it, and to
    // exactly 1.
    int completions = 0;
    // Announcements of accepted changes of the service's texts, which the configuration tab follows.
    int announced = 0;
    // Held as a QPointer so it reads null once the editor is deleted, which closedBeforeTheAnswer
    // checks after releaseClosed.
    QPointer<TitleViewController> editor;
    QObject app;

    // Passing std::nullopt pushes the editor with no model at all ("no record yet"), while an
    // empty string gives a model whose title is empty; both are expected to show the same
    // placeholder.
    explicit TitleScreen(std::optional<QString> title = QStringLiteral("欢迎使用")) {
        NotificationCenter::defaultCenter().addObserver(&app, AppNotifications::refreshServiceText(),
                                                        [this](const Notification&) { ++announced; });
        auto* screen = new TitleViewController;
        if (title) {
            auto model = std::make_shared<CommonModel>();
            model->setTitle(*title);
            screen->setModel(model);
        }
        screen->setCompleteBlock([this] { ++completions; });
        editor = push(screen);
    }
    // Inserts into the field as typing would, so the editor reads the text from its field and not
    // from the model.
    void type(const QString& text) { editor->titleField()->insertText(text); }
};

// Returns exactly n UTF-16 units: n - 2 plain letters followed by one four-byte UTF-8 character,
// which QString holds as a surrogate pair of two units. For n = 51 that is 49 letters plus 2
// units, 51 in all. The limit is therefore probed at a character that spans two units.
QString unitsEndingInEmoji(int n) {
    return QString(n - 2, QLatin1Char('t')) + QString::fromUtf8("\xF0\x9F\x98\x80");
}

} // namespace

// The popup title editor: its placeholder, its checks, and what each answer does.
class TestTitleEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Scale 0 lets pushes and pops finish without waiting for animations.
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        // Trusts the test CA so the scripted server's HTTPS answers are accepted.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    void placeholder_data() {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("no record yet") << std::optional<QString>() << QStringLiteral("输入标题");
        QTest::newRow("empty title") << std::optional<QString>(QString()) << QStringLiteral("输入标题");
        QTest::newRow("stored title")
            << std::optional<QString>(QStringLiteral("欢迎")) << QStringLiteral("欢迎");
    }
    void placeholder() {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, placeholder);
        TitleScreen s(title);
        // The stored title appears only as the placeholder; the field itself always starts empty.
        QCOMPARE(s.editor->navigationItem()->title(), QStringLiteral("弹窗标题"));
        QCOMPARE(s.editor->titleField()->placeholder(), placeholder);
        QCOMPARE(s.editor->titleField()->text(), QString());
        s.screenshot(QStringLiteral("config-title-editor"));
    }

    void checks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << QString() << false;
        // 51 units is one over the limit and is refused; 50 units is still sent.
        QTest::newRow("51 units") << unitsEndingInEmoji(51) << false;
        QTest::newRow("50 units") << unitsEndingInEmoji(50) << true;
        // Blanks alone pass the emptiness check and are sent unchanged.
        QTest::newRow("blanks only") << QStringLiteral("  ") << true;
        QTest::newRow("quotes and percent") << QStringLiteral("\"100%\" '限时'") << true;
    }
    void checks() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        TitleScreen s;
        // Gives any request that does get sent a success answer.
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"修改成功","data":[]})"));
        s.type(typed);
        s.editor->sureAction();
        if (sent) {
            QVERIFY(s.waitForRequests(1));
            QCOMPARE(s.server.lastRequest().method, QByteArray("PUT"));
            // The path is compared exactly, leading double slash included.
            QCOMPARE(s.server.lastRequest().target, QByteArray("//auth/updateCommonTitleApi"));
            // The title parameter of the first request must equal the typed text byte for byte,
            // quotes and percent sign included.
            QCOMPARE(s.parameter(0, "title"), typed);
            return;
        }
        // Gives a request that should not exist time to arrive before asserting that none did.
        QTest::qWait(150);
        QCOMPARE(s.server.requestCount(), 0);
        // A refused title keeps the keyboard focus in the field.
        QVERIFY(s.editor->titleField()->isFirstResponder());
        if (typed.isEmpty()) {
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("标题不能为空"));
            return;
        }
        // Too long: the field empties and its placeholder says why; a second press finds it empty.
        QCOMPARE(s.editor->titleField()->text(), QString());
        QCOMPARE(s.editor->titleField()->placeholder(), QStringLiteral("输入标题长度不能超过50"));
        // The first press cleared the field, so this second press fails the emptiness check
        // instead.
        s.editor->sureAction();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("标题不能为空"));
    }

    void answer_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<StatusOverlay::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << ScriptedAnswer::json(R"({"code":0,"message":"修改成功","data":[]})")
                                  << StatusOverlay::Kind::Success << QStringLiteral("修改成功") << true;
        QTest::newRow("refused") << ScriptedAnswer::json(R"({"code":1,"message":"标题长度为 1 到 50"})")
                                 << StatusOverlay::Kind::Error << QStringLiteral("标题长度为 1 到 50")
                                 << false;
        QTest::newRow("refused without message")
            << ScriptedAnswer::json(R"({"code":3})") << StatusOverlay::Kind::Error
            << QStringLiteral("修改失败") << false;
        // A 500 with an HTML body has no fixed message, so its text column is left empty and the
        // text goes unchecked.
        QTest::newRow("transport failure") << ScriptedAnswer::make(500, "text/html", "<p>oops</p>")
                                           << StatusOverlay::Kind::Error << QString() << false;
    }
    void answer() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(StatusOverlay::Kind, kind);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        TitleScreen s;
        // A held answer keeps the request outstanding until releaseHeld, so the second presses
        // below happen while the editor is saving.
        s.server.enqueue(answer.held());
        s.type(QStringLiteral("新标题"));
        s.editor->saveButton()->sendActionsForTouchUpInside();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        // While the request is out, the overlay shows the waiting text.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在修改..."));
        // Pressed again while the first is out: nothing more is sent.
        s.editor->saveButton()->sendActionsForTouchUpInside();
        // The sure action is tried as well as the button, so both entry points must be blocked
        // while saving.
        s.editor->sureAction();
        s.server.releaseHeld();
        QVERIFY(s.waitForRequests(1));
        // An accepted answer can pop and delete the editor, so either a null pointer or the end of
        // saving counts as done.
        QVERIFY(QTest::qWaitFor([&] { return !s.editor || !s.editor->isSaving(); }, 10'000));
        QCOMPARE(StatusOverlay::currentKind(), kind);
        if (!text.isEmpty()) {
            QCOMPARE(StatusOverlay::currentText(), text);
        }
        // The complete block runs only when the answer is accepted.
        QCOMPARE(s.completions, accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(s.top(), s.opener.data());
            return;
        }
        // On a refusal the editor stays on top, keeps the typed text and enables its save button
        // again.
        QCOMPARE(s.top(), s.editor.data());
        QCOMPARE(s.editor->titleField()->text(), QStringLiteral("新标题"));
        QVERIFY(s.editor->saveButton()->isEnabled());
    }

    // The user leaves before the answer: an accepted title is still announced (the configuration
    // tab follows it), which the closed editor no longer holds up; a refused one is not.
    void closedBeforeTheAnswer_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("announced");
        QTest::newRow("accepted") << QByteArray(R"({"code":0,"message":"修改成功","data":[]})") << 1;
        QTest::newRow("refused") << QByteArray(R"({"code":1,"message":"不行"})") << 0;
    }
    void closedBeforeTheAnswer() {
        QFETCH(QByteArray, answer);
        QFETCH(int, announced);
        TitleScreen s;
        // The answer is held so the editor can be closed before it arrives.
        s.server.enqueue(ScriptedAnswer::json(answer).held());
        s.type(QStringLiteral("新标题"));
        s.editor->sureAction();
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        s.nav->popViewControllerAnimated(false);
        // Deletes the popped screen now, so the QPointer is already null when the answer is
        // released.
        ScreenStack::releaseClosed();
        QVERIFY(!s.editor);
        s.server.releaseHeld();
        // The overlay leaving Waiting marks that the answer has been handled.
        QVERIFY(QTest::qWaitFor([] { return StatusOverlay::currentKind() != StatusOverlay::Kind::Waiting; },
                                10'000));
        s.settle();
        // Only an accepted title is announced; the complete block never runs because the editor is
        // gone.
        QCOMPARE(s.announced, announced);
        QCOMPARE(s.completions, 0);
        QCOMPARE(s.top(), s.opener.data());
    }
};

QTEST_MAIN(TestTitleEditor)
#include "tst_TitleEditor.moc"
