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

// A text of n UTF-16 units ending in an emoji (two units), so that units, not characters, count.
QString unitsEndingInEmoji(int n) {
    return QString(n - 2, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80");
}

const QString nbspAndLineSeparator = QStringLiteral("第一行\u00a0空格\u2028第二行  ");

// Whether the editor's load has answered (the form is open for typing).
bool waitUntilLoaded(ServiceTextEditorViewController* editor) {
    return QTest::qWaitFor(
        [&] { return editor->loadState() != ServiceTextEditorViewController::LoadState::Loading; }, 10'000);
}

// An editor pushed on a stack whose service has not set its text yet (the load's answer) and
// accepts the next save; null when its load did not answer.
template <class Editor> QPointer<Editor> openUnsetEditor(ScreenStack& s, const QByteArray& loadAnswer) {
    s.server.enqueue(ScriptedAnswer::json(loadAnswer));
    s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"更新成功"})"));
    QPointer<Editor> editor = s.push(new Editor);
    if (!s.waitForRequests(1) || !waitUntilLoaded(editor)) {
        return nullptr;
    }
    return editor;
}

// A check refused the input: its message shows as an error, nothing past the load was sent, and the
// field at fault (by object name) has the keyboard.
void verifyRefusedBeforeSending(ScreenStack& s, ServiceTextEditorViewController* editor, const QString& error,
                                const QString& focus) {
    QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
    QCOMPARE(StatusOverlay::currentText(), error);
    QTest::qWait(150);
    QCOMPARE(s.server.requestCount(), 1);
    if (focus.isEmpty()) {
        return;
    }
    QWidget* focused = s.window.focusWidget();
    QVERIFY(focused);
    QVERIFY(editor->view()->findChild<UIView*>(focus)->isAncestorOf(focused));
}

} // namespace

// What the editors let through to the service, counted in UTF-16 units of the text as typed, and
// which field the first failed check hands the keyboard to.
class TestConfigEditorChecks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    void noticeChecks_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty text") << QString() << QString() << QStringLiteral("公告内容不能为空")
                                    << "contentTV";
        QTest::newRow("empty text wins over long path") << QString() << QString(201, QLatin1Char('u'))
                                                        << QStringLiteral("公告内容不能为空") << "contentTV";
        QTest::newRow("text of 101") << unitsEndingInEmoji(101) << QString()
                                     << QStringLiteral("公告内容长度不能超过100") << "contentTV";
        QTest::newRow("path of 201") << QStringLiteral("公告") << QString(201, QLatin1Char('u'))
                                     << QStringLiteral("跳转路径长度不能超过200") << "urlTF";
        QTest::newRow("text of 100, path of 200")
            << unitsEndingInEmoji(100) << QString(200, QLatin1Char('u')) << QString() << QString();
        QTest::newRow("empty path") << QStringLiteral("公告") << QString() << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral("   ") << QString() << QString() << QString();
        QTest::newRow("no-break space and line separator")
            << nbspAndLineSeparator << QStringLiteral(" a%20b ") << QString() << QString();
        // A stored text brought a control character along: the message names it and its place.
        QTest::newRow("NUL in the text")
            << QStringLiteral("公告") + QChar(0) + QStringLiteral("内容") << QString()
            << QStringLiteral("内容含有无效字符：第 3 个字符 U+0000（控制字符），请删除后再保存")
            << QString();
        QTest::newRow("C1 control in the path")
            << QStringLiteral("公告") << QStringLiteral("a\u0085b")
            << QStringLiteral("内容含有无效字符：第 2 个字符 U+0085（控制字符），请删除后再保存")
            << QString();
        QTest::newRow("tab and line break pass")
            << QStringLiteral("一\t二\n三") << QString() << QString() << QString();
    }
    void noticeChecks() {
        QFETCH(QString, content);
        QFETCH(QString, url);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        ScreenStack s;
        QPointer<NoticeViewController> editor =
            openUnsetEditor<NoticeViewController>(s, R"({"code":2,"message":"尚未设置公告"})");
        QVERIFY(editor);
        editor->contentTV()->insertText(content);
        editor->urlTF()->insertText(url);
        editor->sureAction();
        if (!error.isEmpty()) {
            verifyRefusedBeforeSending(s, editor, error, focus);
            return;
        }
        QVERIFY(s.waitForRequests(2));
        // Exactly as typed: no trimming, no-break spaces and line separators kept.
        QCOMPARE(s.parameter(1, "content"), content);
        QCOMPARE(s.parameter(1, "url"), url);
    }

    void jumpChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("focus");
        QTest::newRow("both empty") << QString() << QString() << QStringLiteral("跳转按钮文字不能为空")
                                    << "nameTF";
        QTest::newRow("caption of 51") << unitsEndingInEmoji(51) << QStringLiteral("u")
                                       << QStringLiteral("跳转按钮文字长度不能超过50") << "nameTF";
        QTest::newRow("empty path") << QStringLiteral("前往官网") << QString()
                                    << QStringLiteral("跳转路径不能为空") << "urlTF";
        QTest::newRow("path of 201") << QStringLiteral("前往官网") << QString(201, QLatin1Char('u'))
                                     << QStringLiteral("跳转路径长度不能超过200") << "urlTF";
        QTest::newRow("caption of 50, path of 200")
            << unitsEndingInEmoji(50) << QString(200, QLatin1Char('u')) << QString() << QString();
        QTest::newRow("quotes and percent")
            << QStringLiteral("\"立即'购买\" 100%") << QStringLiteral("tel:10086") << QString() << QString();
    }
    void jumpChecks() {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        ScreenStack s;
        QPointer<JumpViewController> editor =
            openUnsetEditor<JumpViewController>(s, R"({"code":2,"message":"尚未设置跳转"})");
        QVERIFY(editor);
        editor->nameTF()->insertText(name);
        editor->urlTF()->insertText(url);
        editor->sureAction();
        if (!error.isEmpty()) {
            verifyRefusedBeforeSending(s, editor, error, focus);
            return;
        }
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(s.parameter(1, "name"), name);
        QCOMPARE(s.parameter(1, "url"), url);
        QCOMPARE(s.parameter(1, "state"), QStringLiteral("0"));
    }

    // Every editor fits the phone's window below its bar: fields, switches and the save button in
    // full, the tip below them.
    void formFitsTheWindow() {
        for (int i = 0; i < 2; ++i) {
            ScreenStack s;
            s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":2})"));
            QPointer<ServiceTextEditorViewController> editor =
                i == 0 ? s.push<ServiceTextEditorViewController>(new NoticeViewController)
                       : s.push<ServiceTextEditorViewController>(new JumpViewController);
            QVERIFY(s.waitForRequests(1));
            QVERIFY(waitUntilLoaded(editor));
            const QRectF bounds = editor->view()->bounds();
            QCOMPARE(bounds.height(), 667.0 - 64.0);
            QVERIFY(bounds.contains(editor->saveButton()->frame()));
            QVERIFY(editor->tipLbl()->frame().top() >= editor->saveButton()->frame().bottom());
            s.clock.advance(3);
            s.screenshot(i == 0 ? QStringLiteral("config-notice-editor")
                                : QStringLiteral("config-jump-editor"));
        }
    }
};

QTEST_MAIN(TestConfigEditorChecks)
#include "tst_ConfigEditorChecks.moc"
