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

    void saveDialogSpeaksChineseCentredOverTheWindow() {
        QVERIFY(StandardDialogTexts::install());
        UIWindow window(UIScreen::mainScreen().bounds());
        auto* screen = new UIViewController;
        window.setRootViewController(screen);
        // At the screen's left edge, as a phone-sized window often is: the dialog still centres on it.
        window.move(0, 40);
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

        // Its middle is the window's middle (within a pixel of rounding).
        const QPoint offset = dialog->geometry().center() - window.geometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("dialog %1,%2 %3x%4, window %5,%6 %7x%8")
                                .arg(dialog->x())
                                .arg(dialog->y())
                                .arg(dialog->width())
                                .arg(dialog->height())
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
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
