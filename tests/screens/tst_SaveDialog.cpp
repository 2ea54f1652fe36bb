#include "kit/views/DatePickerBundle.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StandardDialogTexts.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace platform;

namespace {

class NoDelegate : public UIDocumentPickerDelegate {
public:
    void didPickDocumentsAtURLs(UIDocumentPickerViewController*, const QList<QUrl>&) override {}
    void documentPickerWasCancelled(UIDocumentPickerViewController*) override {}
};

QStringList texts(const QList<QLabel*>& labels) {
    QStringList out;
    for (const QLabel* label : labels) {
        out << label->text();
    }
    return out;
}

} // namespace

// The save dialog the export opens: Qt's own texts in Chinese like the rest of the app, and the
// dialog in the middle of the app's window.
class TestSaveDialog : public QObject {
    Q_OBJECT

private slots:
    // The app's launch puts Qt's Chinese translations in place before any screen is built.
    void launchInstallsQtsChineseTexts() {
        UIApplication::sharedApplication()->launch(nullptr);
        QVERIFY(StandardDialogTexts::isInstalled());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        // Installing again changes nothing.
        QVERIFY(StandardDialogTexts::install());
    }

    // A file dialog of desktop size (the phone-sized window would squeeze its folders and names),
    // centred over the app's window where the screen has room, and on the screen where it has not.
    void saveDialogSpeaksChineseCentredOverTheWindow_data() {
        QTest::addColumn<QPoint>("windowPlace");
        QTest::addColumn<bool>("roomAround");
        QTest::newRow("window in the middle of the screen") << QPoint(212, 0) << true;
        // At the screen's left edge, as a phone-sized window often is.
        QTest::newRow("window at the screen's left edge") << QPoint(0, 40) << false;
    }
    void saveDialogSpeaksChineseCentredOverTheWindow() {
        QFETCH(QPoint, windowPlace);
        QFETCH(bool, roomAround);
        QVERIFY(StandardDialogTexts::install());
        UIWindow window(UIScreen::mainScreen().bounds());
        auto* screen = new UIViewController;
        window.setRootViewController(screen);
        window.move(windowPlace);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("记录.xlsx"));
        NoDelegate delegate;
        UIDocumentPickerViewController picker(QUrl::fromLocalFile(file),
                                              UIDocumentPickerViewController::Mode::ExportToService);
        picker.setDelegate(&delegate);
        picker.presentFrom(screen);
        QFileDialog* dialog = picker.dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(tally::testsupport::saveScreenshot(dialog->grab().toImage(), QStringLiteral("save-dialog")));

        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Save)->text(), QStringLiteral("保存(&S)"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        const QStringList labels = texts(dialog->findChildren<QLabel*>());
        QVERIFY2(labels.contains(QStringLiteral("文件名(&N):")) ||
                     labels.contains(QStringLiteral("文件名：")) ||
                     labels.join(' ').contains(QStringLiteral("文件名")),
                 qPrintable(labels.join(QStringLiteral(" | "))));
        QVERIFY2(!labels.join(' ').contains(QStringLiteral("Look in")), qPrintable(labels.join(" | ")));

        const QString where = QStringLiteral("dialog %1,%2 %3x%4, window %5,%6 %7x%8")
                                  .arg(dialog->x())
                                  .arg(dialog->y())
                                  .arg(dialog->width())
                                  .arg(dialog->height())
                                  .arg(window.x())
                                  .arg(window.y())
                                  .arg(window.width())
                                  .arg(window.height());
        // Desktop size, as far as the screen allows, and wholly on the screen.
        const QRect available = window.screen()->availableGeometry();
        const QSize wanted = UIDocumentPickerViewController::desktopSize.boundedTo(available.size());
        QVERIFY2(dialog->width() >= wanted.width() && dialog->height() >= wanted.height(), qPrintable(where));
        QVERIFY2(dialog->width() > window.width(), qPrintable(where));
        QVERIFY2(available.contains(dialog->geometry()), qPrintable(where));
        // Over the window: its middle on the window's middle (within a pixel of rounding) where the
        // screen has room, else still over the window's middle.
        const QPoint offset = dialog->geometry().center() - window.geometry().center();
        if (roomAround) {
            QVERIFY2(offset.manhattanLength() <= 2, qPrintable(where));
        } else {
            QVERIFY2(dialog->geometry().contains(window.geometry().center()), qPrintable(where));
        }
    }

    // Qt's translations are the app's, whatever the system language; the date picker's own texts
    // still follow the system's language.
    void datePickerTextsStillFollowTheSystemLanguage() {
        QVERIFY(StandardDialogTexts::install());
        LocalizedStrings::setPreferredLanguages({QStringLiteral("en-US")});
        QCOMPARE(DatePickerBundle::ch_localizedStringForKey(QStringLiteral("Cancel")),
                 QStringLiteral("Cancel"));
        LocalizedStrings::setPreferredLanguages({QStringLiteral("zh-Hans-CN")});
        QCOMPARE(DatePickerBundle::ch_localizedStringForKey(QStringLiteral("Cancel")),
                 QStringLiteral("取消"));
    }
};

QTEST_MAIN(TestSaveDialog)
#include "tst_SaveDialog.moc"
