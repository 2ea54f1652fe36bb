#include "config/JumpViewController.h"
#include "config/NoticeViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QLineEdit>
#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

namespace {

const QByteArray storedJump =
    R"({"code":0,"message":"加载成功","data":{"name":"前往官网","url":"https://old.example","state":1}})";
const QByteArray storedNotice =
    R"({"code":0,"message":"加载成功","data":{"content":"HHHH","url":"HHHH","state":1,"compel":0}})";

// The first column of the image, from the left, that holds a pixel much darker than the field's
// white: where the drawn text begins.
int firstInkColumn(const QImage& image) {
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            // Past the rounded corners the grab is transparent, not ink.
            if (qAlpha(pixel) > 200 && qGray(pixel) < 160) {
                return x;
            }
        }
    }
    return -1;
}

} // namespace

// The editors' fields as a user meets them: where their text starts, and what the first key press
// does to what a field already holds.
class TestConfigEditorFields : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // The notice's path starts clear of the field's rounded edge, under the notice text above it.
    void noticePathIsInset() {
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(storedNotice));
        QPointer<NoticeViewController> editor = s.push(new NoticeViewController);
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(editor->urlTF()->text(), QStringLiteral("HHHH"));
        s.screenshot(QStringLiteral("config-notice-path-inset"));
        const QImage path = editor->urlTF()->grab().toImage();
        const QImage content = editor->contentTV()->grab().toImage();
        const int pathInk = firstInkColumn(path);
        const int contentInk = firstInkColumn(content);
        QVERIFY2(pathInk >= 6, qPrintable(QStringLiteral("path starts %1 px in").arg(pathInk)));
        QVERIFY(pathInk < path.width() / 2);
        // Both fields share their left edge, so their columns compare directly.
        QCOMPARE(editor->urlTF()->frame().left(), editor->contentTV()->frame().left());
        QVERIFY2(
            qAbs(pathInk - contentInk) <= 3,
            qPrintable(QStringLiteral("path at %1 px, notice text at %2 px").arg(pathInk).arg(contentInk)));
    }

    // However the focus reaches the caption field (by Tab, or moving on from a screen that went
    // out of sight), the first key press adds to the caption instead of replacing it.
    void firstKeyKeepsTheCaption_data() {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::newRow("tab") << Qt::TabFocusReason;
        QTest::newRow("back tab") << Qt::BacktabFocusReason;
        QTest::newRow("shortcut") << Qt::ShortcutFocusReason;
        QTest::newRow("asked for") << Qt::OtherFocusReason;
        QTest::newRow("window activated") << Qt::ActiveWindowFocusReason;
    }
    void firstKeyKeepsTheCaption() {
        QFETCH(Qt::FocusReason, reason);
        ScreenStack s;
        s.server.enqueue(ScriptedAnswer::json(storedJump));
        QPointer<JumpViewController> editor = s.push(new JumpViewController);
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(editor->nameTF()->text(), QStringLiteral("前往官网"));
        editor->urlTF()->becomeFirstResponder();
        QLineEdit* caption = editor->nameTF()->lineEdit();
        caption->setFocus(reason);
        QVERIFY(caption->hasFocus());
        QVERIFY(!caption->hasSelectedText());
        QTest::keyClick(caption, Qt::Key_X);
        QCOMPARE(editor->nameTF()->text(), QStringLiteral("前往官网x"));
    }
};

QTEST_MAIN(TestConfigEditorFields)
#include "tst_ConfigEditorFields.moc"
