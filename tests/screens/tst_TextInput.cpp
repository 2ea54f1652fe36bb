/*
 * Qt tests for the platform's text widgets. Each test gets a new window whose root screen view is
 * `page`, adds a UITextView or UITextField to it, and drives it with setText, insertText,
 * simulated key clicks or a tap. It then checks the text that comes back, the first-responder
 * state, the change signal and notification counts, and the geometry of the clear button, the left
 * view and the inner line edit. cleanup destroys the window and runs pending deferred deletes, so
 * nothing from one test is left for the next.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Touch.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

using namespace platform;
using tally::testsupport::touch;

namespace {
// Sends a press and then a release at the same point, the centre of the widget's own rect in local
// coordinates, so the widget receives one complete tap.
void tap(QWidget* view) {
    const QPointF c = QRectF(view->rect()).center();
    touch(view, QEvent::MouseButtonPress, c);
    touch(view, QEvent::MouseButtonRelease, c);
}
} // namespace

// Text views and text fields: text comes back as typed, and the field's placeholder, keyboard,
// return key, clear button and left view.
class TestTextInput : public QObject {
    Q_OBJECT
    std::unique_ptr<UIWindow> window;
    // The view of the root screen, set again by each init. Tests add their widgets to it, and the
    // window owns them from then on, so no test deletes them itself.
    UIView* page = nullptr;

private slots:
    // Each test gets a window the size of the main screen. The wait for activation matters because
    // Qt gives keyboard focus only inside an active window, and the hasFocus checks below depend
    // on that focus.
    void init() {
        window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        auto* screen = new UIViewController;
        window->setRootViewController(screen);
        page = screen->view();
        window->makeKeyAndVisible();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Resetting the pointer deletes the window and every view under it. Flushing DeferredDelete
    // then runs any pending deleteLater calls before the next init starts.
    void cleanup() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void textComesBackAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Both characters are built from their code points, so the source holds no invisible
        // characters.
        const QString nbsp(QChar(0x00A0));
        const QString lineSeparator(QChar(0x2028));
        QTest::newRow("no-break space") << QStringLiteral("A1") + nbsp + QStringLiteral("B2")
                                        << QStringLiteral("A1") + nbsp + QStringLiteral("B2");
        QTest::newRow("line separator") << QStringLiteral("A1") + lineSeparator + QStringLiteral("B2")
                                        << QStringLiteral("A1") + lineSeparator + QStringLiteral("B2");
        QTest::newRow("lines, an empty one and a last break")
            << QStringLiteral("K9A1\n\nK9B2\n") << QStringLiteral("K9A1\n\nK9B2\n");
        QTest::newRow("tab, zero-width space, emoji, CJK")
            << QStringLiteral("\t\u200B授权码 🔑 ") << QStringLiteral("\t\u200B授权码 🔑 ");
        // Paragraph ends of any kind come back as the one line break the screens split on.
        QTest::newRow("CR LF and CR") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nb\nc");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a\nb");
    }
    // The same input goes through two paths, a programmatic setText and typing into a first
    // responder, and both must give the same normalised text. For example, "a\r\nb\rc" comes back
    // as "a\nb\nc".
    void textComesBackAsTyped() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        auto* set = new UITextView(QRectF(0, 0, 300, 100));
        page->addSubview(set);
        set->setText(text);
        QCOMPARE(set->text(), expected);
        auto* typed = new UITextView(QRectF(0, 100, 300, 100));
        page->addSubview(typed);
        typed->becomeFirstResponder();
        typed->insertText(text);
        QCOMPARE(typed->text(), expected);
    }

    void fieldTextComesBackAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("no-break space") << QStringLiteral("A1\u00A0B2");
        QTest::newRow("line separator") << QStringLiteral("A1\u2028B2");
        QTest::newRow("blanks around") << QStringLiteral("  分组 1  ");
        QTest::newRow("emoji") << QStringLiteral("🔑x");
        // 40000 characters is more than QLineEdit's default maxLength of 32767. The field must
        // therefore lift that cap to return the text whole.
        QTest::newRow("longer than a line edit's own cap") << QString(40000, QLatin1Char('k'));
    }
    void fieldTextComesBackAsTyped() {
        QFETCH(QString, text);
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        page->addSubview(field);
        field->becomeFirstResponder();
        field->insertText(text);
        QCOMPARE(field->text(), text);
        // Emptying the field first makes the second setText a real change of content, not a
        // reassignment of the same string.
        field->setText(QString());
        field->setText(text);
        QCOMPARE(field->text(), text);
    }

    // Only edits made as the user count. Two key clicks and one deleteBackward must give exactly 3
    // editingChanged signals and 3 notifications, so the earlier setText("set") must give none of
    // either.
    void keyboardTypingIsReportedButSettingIsNot() {
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        page->addSubview(field);
        int changes = 0;
        int notes = 0;
        connect(field, &UITextField::editingChanged, this, [&] { ++changes; });
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, UITextField::TextDidChangeNotification,
                                                        [&](const Notification&) { ++notes; });
        field->setText(QStringLiteral("set"));
        QCOMPARE(changes, 0);
        field->becomeFirstResponder();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
        QCOMPARE(field->text(), QStringLiteral("setab"));
        field->deleteBackward();
        QCOMPARE(field->text(), QStringLiteral("seta"));
        QCOMPARE(changes, 3);
        QCOMPARE(notes, 3);
    }

    void firstResponderBeforeTheScreenShows() {
        auto* hidden = new UIView(QRectF(0, 0, 375, 200));
        hidden->hide();
        page->addSubview(hidden);
        // The container is hidden again after it joins the page, so the field asks for the
        // keyboard while it is not visible.
        hidden->hide();
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        hidden->addSubview(field);
        field->becomeFirstResponder();
        QVERIFY(field->isFirstResponder());
        hidden->show();
        // isFirstResponder is already true while the field is hidden. The line edit gets real
        // focus only after show, so QTRY_VERIFY polls until it does.
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        field->resignFirstResponder();
        QVERIFY(!field->isFirstResponder());
    }

    // A screen builds its view before it is put in the window, as a pushed screen does: the field
    // asked for the keyboard while it had no window of its own still has it once shown.
    void firstResponderBeforeTheScreenIsInTheWindow() {
        auto* detached = new UIView(QRectF(0, 0, 375, 200));
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        detached->addSubview(field);
        field->becomeFirstResponder();
        page->addSubview(detached);
        detached->show();
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QVERIFY(field->isFirstResponder());
    }

    void returnKeyAsksTheHandler() {
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        page->addSubview(field);
        QList<UITextField*> asked;
        QString textThen;
        field->setTextFieldShouldReturn([&](UITextField* f) {
            asked << f;
            textThen = f->text();
            f->resignFirstResponder();
            return true;
        });
        field->becomeFirstResponder();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("K9"));
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QCOMPARE(asked, QList<UITextField*>{field});
        QCOMPARE(textThen, QStringLiteral("K9"));
        QVERIFY(!field->isFirstResponder());
    }

    void clearButtonWhileEditing() {
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        field->setClearButtonMode(UITextField::ViewMode::WhileEditing);
        page->addSubview(field);
        field->setText(QStringLiteral("K9A1"));
        QVERIFY(!field->clearButton()->isVisible()); // not editing
        field->becomeFirstResponder();
        QVERIFY(field->clearButton()->isVisible());
        // The clear button takes the last 29 points of the 300-point field. QRect::right() is left
        // + width - 1, so the line edit must end at 300 - 29 - 1 = 270.
        QCOMPARE(field->lineEdit()->geometry().right(), int(300 - 29) - 1); // the text stops before it
        int notes = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, UITextField::TextDidChangeNotification,
                                                        [&](const Notification&) { ++notes; });
        // One tap must empty the field and post exactly one notification. It must also keep the
        // keyboard up, and hide the button because nothing is left to clear.
        tap(field->clearButton());
        QCOMPARE(field->text(), QString());
        QCOMPARE(notes, 1);
        QVERIFY(field->isFirstResponder());          // the keyboard stays up
        QVERIFY(!field->clearButton()->isVisible()); // nothing left to clear
        field->insertText(QStringLiteral("x"));
        QVERIFY(field->clearButton()->isVisible());
        field->resignFirstResponder();
        QVERIFY(!field->clearButton()->isVisible());
    }

    void leftViewPushesTheTextRight() {
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        page->addSubview(field);
        QPointer<UIView> first = new UIView(QRectF(0, 0, 35, 40));
        field->setLeftView(first);
        QVERIFY(!first->isVisible()); // the mode is Never until set
        field->setLeftViewMode(UITextField::ViewMode::Always);
        QVERIFY(first->isVisible());
        QCOMPARE(first->frame(), QRectF(0, 0, 35, 40));
        QCOMPARE(field->lineEdit()->geometry().left(), 35);
        field->setLeftView(new UIView(QRectF(0, 0, 20, 20)));
        // The first left view can be null-checked only after the pending deferred deletes have
        // run. The QPointer then shows whether it was deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull()); // released
        // The 20x20 replacement is centred in the 40-point height, at y = (40 - 20) / 2 = 10. The
        // text then starts right after its width, at x = 20.
        QCOMPARE(field->leftView()->frame(), QRectF(0, 10, 20, 20));
        QCOMPARE(field->lineEdit()->geometry().left(), 20);
    }

    void placeholderShowsOnlyWhileEmpty() {
        auto* field = new UITextField(QRectF(15, 30, 300, 40));
        field->setBackgroundColor(UIColor::whiteColor());
        field->setPlaceholder(QStringLiteral("模糊搜索"));
        page->addSubview(field);
        // Counts the pixels in a grab of the field that are darker than gray 235. On the white
        // background set above, only drawn glyphs should pass that threshold.
        const auto ink = [field] {
            const QImage shot = field->grab().toImage();
            int dark = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    dark += qGray(shot.pixel(x, y)) < 235 ? 1 : 0;
                }
            }
            return dark;
        };
        // More than 20 dark pixels means the placeholder is drawn. A single space hides the
        // placeholder but draws nothing itself, so the count must drop to 0.
        QVERIFY(ink() > 20);
        QCOMPARE(field->placeholder(), QStringLiteral("模糊搜索"));
        field->setText(QStringLiteral(" "));
        QCOMPARE(ink(), 0);
    }
};

QTEST_MAIN(TestTextInput)
#include "tst_TextInput.moc"
