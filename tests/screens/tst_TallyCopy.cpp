/*
 * Checks TallyExporter: pasteboardText turns a list of records into text with a newline after each
 * code, and copyTally puts that text on the general pasteboard and shows a success or error
 * overlay. init switches the pasteboard to memory for each test, and cleanup switches it back and
 * dismisses the overlay, so no test sees another test's state.
 */
#include "codes/TallyExporter.h"
#include "kit/models/TallyModel.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

using namespace platform;
using Source = TallyExporter::Source;
using TallyList = TallyExporter::TallyList;

namespace {
// Builds one record per text, in order; a nullopt entry gives a record with no code.
TallyList copyCodes(const QList<std::optional<QString>>& texts) {
    TallyList codes;
    for (const auto& text : texts) {
        auto code = std::make_shared<TallyModel>();
        code->setTally(text);
        codes.append(code);
    }
    return codes;
}
} // namespace

class TestTallyCopy : public QObject {
    Q_OBJECT
private slots:
    void init() { UIPasteboard::setInMemoryForTesting(true); }
    void cleanup() {
        UIPasteboard::setInMemoryForTesting(false);
        StatusOverlay::dismiss();
    }

    // Both sources must give the same text and the same overlay for a non-empty list.
    void copiesOneCodePerLine_data() {
        QTest::addColumn<int>("source");
        QTest::newRow("list") << int(Source::List);
        QTest::newRow("generation") << int(Source::Generation);
    }
    void copiesOneCodePerLine() {
        QFETCH(int, source);
        // A virtual clock and a visible key window are set up before copying, since the overlay's
        // kind and text are read afterwards.
        VirtualClock clock;
        UIWindow window(UIScreen::mainScreen().bounds());
        window.makeKeyAndVisible();
        // The pasteboard is seeded with "old" so the check proves it was replaced rather than
        // appended to.
        UIPasteboard::generalPasteboard().setString(QStringLiteral("old"));
        TallyExporter::copyTally(copyCodes({QStringLiteral("A1"), QStringLiteral("B2")}), Source(source));
        // Every code, the last included, is followed by "\n": two codes give "A1\nB2\n".
        QCOMPARE(UIPasteboard::generalPasteboard().string(),
                 std::optional<QString>(QStringLiteral("A1\nB2\n")));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("已复制到粘贴板"));
    }

    void keepsOrderAndSkipsRecordsWithoutCode() {
        const TallyList codes =
            copyCodes({QStringLiteral("C"), std::nullopt, QStringLiteral("A"), QStringLiteral("B")});
        // The record with no code is skipped and the others keep their list order, giving
        // "C\nA\nB\n".
        QCOMPARE(TallyExporter::pasteboardText(codes), QStringLiteral("C\nA\nB\n"));
    }

    void emptyGenerationCopiesNothing() {
        VirtualClock clock;
        UIWindow window(UIScreen::mainScreen().bounds());
        window.makeKeyAndVisible();
        // An empty list from Generation leaves the in-memory pasteboard unset and shows the error
        // overlay instead.
        TallyExporter::copyTally({}, Source::Generation);
        QCOMPARE(UIPasteboard::generalPasteboard().string(), std::nullopt);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("复制失败"));
    }
};

QTEST_MAIN(TestTallyCopy)
#include "tst_TallyCopy.moc"
