/*
 * Checks that the general pasteboard returns text exactly as set, in both its in-memory test mode
 * and through the desktop clipboard, and that a new string replaces the old one. Memory mode must
 * start empty and leave the desktop clipboard untouched. A clipboard holding no text, or nothing,
 * reads as no text. The mode is a static switch, so cleanup turns it off after each test function.
 */
#include "platform/uikit/UIPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

using namespace platform;

// The general pasteboard's text, in memory for tests and through the clipboard of the desktop.
class TestPasteboard : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function, so memory mode set by one test does not
    // carry into the next.
    void cleanup() { UIPasteboard::setInMemoryForTesting(false); }

    void textGoesAndComesBackExactly_data() {
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<QString>("text");
        // Each sample text is added once per mode, giving rows such as "memory: empty text" and
        // "clipboard: empty text".
        for (const bool inMemory : {true, false}) {
            const char* where = inMemory ? "memory" : "clipboard";
            QTest::addRow("%s: codes, one per line", where) << inMemory << QStringLiteral("A1\nB2\n");
            QTest::addRow("%s: no-break space and CJK", where) << inMemory << QStringLiteral("授权\u00A0码");
            // Empty text must come back as a present, empty optional, not nullopt.
            QTest::addRow("%s: empty text", where) << inMemory << QString(QLatin1String(""));
        }
    }
    void textGoesAndComesBackExactly() {
        QFETCH(bool, inMemory);
        QFETCH(QString, text);
        UIPasteboard::setInMemoryForTesting(inMemory);
        UIPasteboard& pasteboard = UIPasteboard::generalPasteboard();
        pasteboard.setString(text);
        QCOMPARE(pasteboard.string(), std::optional(text));
        pasteboard.setString(QStringLiteral("next"));
        QCOMPARE(pasteboard.string(), std::optional(QStringLiteral("next"))); // replaced, not added
    }

    void memoryStartsEmptyAndLeavesTheClipboardAlone() {
        QGuiApplication::clipboard()->setText(QStringLiteral("desktop"));
        UIPasteboard::setInMemoryForTesting(true);
        // Memory mode reads nullopt even though the clipboard holds "desktop".
        QCOMPARE(UIPasteboard::generalPasteboard().string(), std::nullopt);
        UIPasteboard::generalPasteboard().setString(QStringLiteral("test"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("desktop"));
    }

    void clipboardWithoutTextIsNoText() {
        auto* image = new QMimeData;
        // The clipboard takes ownership of the mime data, which holds an image and no text.
        image->setImageData(QImage(2, 2, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(image);
        QCOMPARE(UIPasteboard::generalPasteboard().string(), std::nullopt);
        // A cleared clipboard also reads as nullopt.
        QGuiApplication::clipboard()->clear();
        QCOMPARE(UIPasteboard::generalPasteboard().string(), std::nullopt);
    }
};

QTEST_MAIN(TestPasteboard)
#include "tst_Pasteboard.moc"
