/*
 * Tests the generation screen's confirm path against a scripted server. `GenerateScreen` supplies
 * the screen, the server and helpers such as `pickGroup`, `confirm` and `choose`. Answers are
 * queued on the server in order, and `generatedAnswer` writes a code-0 reply for given codes.
 * `tallies` reads back the codes the screen holds as its last generation, and `RefreshProbe`
 * counts the notices that reload the code list. After `pickGroup` the group-list fetch is request
 * 1, so a generation is request 2, and in `answers` a second generation is request 3.
 */
#include "codes/GenerateCodeViewController.h"
#include "codes/TallyExporter.h"
#include "kit/models/TallyModel.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "tests/support/GenerateScreen.h"
#include "tests/support/TestPki.h"
#include "tests/support/XlsxReader.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)
Q_DECLARE_METATYPE(platform::StatusOverlay::Kind)

using namespace platform;
using tally::testsupport::GenerateScreen;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

namespace {

// Builds a success reply whose message counts the codes and whose records get ids from 100 up, all
// in group 9, "试用". For example, {"A1", "B2"} gives "成功生成 2 个授权码" with records 100 and 101, joined
// by a comma.
QByteArray generatedAnswer(const QStringList& codes) {
    QByteArray data;
    for (int i = 0; i < codes.size(); ++i) {
        data += (i ? "," : "") + QStringLiteral(R"({"id":%1,"tally":"%2","unit":"day","unitdis":"天",)"
                                                R"("group":{"id":9,"name":"试用"}})")
                                     .arg(100 + i)
                                     .arg(codes.at(i))
                                     .toUtf8();
    }
    return R"({"code":0,"message":"成功生成 )" + QByteArray::number(codes.size()) + R"( 个授权码","data":[)" +
           data + "]}";
}

// A record without a tally shows as an empty string, so a list of two records always gives two
// entries.
QStringList tallies(const GenerateCodeViewController* screen) {
    QStringList list;
    for (const auto& code : screen->itemsArr()) {
        list << code->tally().value_or(QString());
    }
    return list;
}

// Counts the notices that make the code list reload.
struct RefreshProbe : QObject {
    // The probe listens from construction onward. Creating it after an earlier generation keeps
    // that generation's notice out of `count`.
    int count = 0;
    RefreshProbe() {
        NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("RefeshData_Tally"),
                                                        [this](const Notification&) { ++count; });
    }
};

} // namespace

// Confirming a generation, the request it sends, what each kind of answer does, and the
// hand-off of the generated codes to export and copy.
class TestGenerateRequest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // A first generation of OLD00001 whose sheet is closed again.
    static bool generateOld(GenerateScreen& g) {
        // Runs one whole generation of OLD00001 and closes its sheet with the cancel entry. It
        // returns false at the first step that fails, whether that is the confirm, the request or
        // the closing.
        const int before = g.s.server.requestCount();
        g.s.server.enqueue(ScriptedAnswer::json(generatedAnswer({QStringLiteral("OLD00001")})));
        if (!g.confirm() || !g.s.waitForRequests(before + 1)) {
            return false;
        }
        return g.choose(QStringLiteral("generatedSheet"), 0);
    }

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        // Preferences are kept in the test's temporary directory, and the pasteboard is in memory.
        // `cleanupTestCase` restores both.
        UserDefaults::setStoragePath(m_dir.filePath(QStringLiteral("prefs.ini")));
        UIPasteboard::setInMemoryForTesting(true);
    }
    void cleanupTestCase() {
        UserDefaults::setStoragePath(QString());
        UIPasteboard::setInMemoryForTesting(false);
    }

    // A unit is chosen but no group, so confirming only shows an info notice. No question is asked
    // and no request goes out.
    void noGroupAsksNothingAndSendsNothing() {
        GenerateScreen g;
        g.tapRow(1);
        QVERIFY(g.choose(QStringLiteral("unitSheet"), 5));
        g.createButton()->sendActionsForTouchUpInside();
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("请选择一个分组"));
        QVERIFY(!g.alert());
        g.s.settle();
        QCOMPARE(g.s.server.requestCount(), 0);
    }

    void cancelSendsNothing() {
        GenerateScreen g;
        QVERIFY(g.pickGroup(0));
        QVERIFY(g.confirm(QStringLiteral("取消")));
        g.s.settle();
        // The one request is the group-list fetch behind `pickGroup`. Cancel adds none and leaves
        // the screen not generating.
        QCOMPARE(g.s.server.requestCount(), 1);
        QVERIFY(!g.screen->isGenerating());
    }

    // The choices of the moment, and the code-prefix switch as stored when the user confirms.
    void requestCarriesTheChoices_data() {
        // For each index, 0 leaves the default and k picks entry k of the sheet. For example, "20
        // weeks, 5, marked" picks duration 11 ("20"), unit 5 ("week") and count 2 ("5").
        QTest::addColumn<int>("durationIndex"); // 0: left at the default
        QTest::addColumn<int>("unitIndex");
        QTest::addColumn<int>("countIndex");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("count");
        QTest::newRow("defaults") << 0 << 0 << 0 << false << "1"
                                  << "day"
                                  << "1";
        QTest::newRow("20 weeks, 5, marked") << 11 << 5 << 2 << true << "20"
                                             << "week"
                                             << "5";
        QTest::newRow("10 seconds, 100") << 10 << 1 << 6 << false << "10"
                                         << "second"
                                         << "100";
        QTest::newRow("2 years, 50, marked") << 2 << 7 << 5 << true << "2"
                                             << "year"
                                             << "50";
    }
    void requestCarriesTheChoices() {
        QFETCH(int, durationIndex);
        QFETCH(int, unitIndex);
        QFETCH(int, countIndex);
        QFETCH(bool, mark);
        QFETCH(QString, duration);
        QFETCH(QString, unit);
        QFETCH(QString, count);
        GenerateScreen g;
        // Stores the opposite of `mark` first and switches to `mark` only once the question is up.
        // A request that carries `mark` therefore shows the setting is read on the yes.
        UserHandler::shareIntance().cacheTallyMark(!mark);
        const QList<QPair<int, int>> choices{{0, durationIndex}, {1, unitIndex}, {3, countIndex}};
        // Indexed by row. Row 2 is the group row, which opens a picker rather than a sheet, so its
        // entry is empty and never used.
        const QStringList sheets{QStringLiteral("durationSheet"), QStringLiteral("unitSheet"), QString(),
                                 QStringLiteral("countSheet")};
        for (const auto& [row, index] : choices) {
            if (index > 0) {
                g.tapRow(row);
                QVERIFY(g.choose(sheets.at(row), index));
            }
        }
        QVERIFY(g.pickGroup(1));
        g.createButton()->sendActionsForTouchUpInside();
        // The switch is read when the user says yes, not when the question was asked.
        UserHandler::shareIntance().cacheTallyMark(mark);
        // The answer is queued before the yes, so the request finds it waiting.
        g.s.server.enqueue(ScriptedAnswer::json(generatedAnswer({QStringLiteral("X")})));
        QVERIFY(g.alert());
        g.alert()->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在生成..."));
        QVERIFY(g.s.waitForRequests(2));
        // Index 1 is the second request, the first being the group-list fetch.
        const auto request = g.s.server.requests().at(1);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("//auth/insertTallyApi"));
        QCOMPARE(g.s.parameter(1, QStringLiteral("unit")), unit);
        QCOMPARE(g.s.parameter(1, QStringLiteral("duration")), duration);
        QCOMPARE(g.s.parameter(1, QStringLiteral("count")), count);
        QCOMPARE(g.s.parameter(1, QStringLiteral("groupid")), QStringLiteral("9"));
        QCOMPARE(g.s.parameter(1, QStringLiteral("mark")), mark ? QStringLiteral("1") : QStringLiteral("0"));
        // The hint goes along, empty.
        QVERIFY(QUrlQuery(QString::fromUtf8(request.body)).hasQueryItem(QStringLiteral("hint")));
        QCOMPARE(g.s.parameter(1, QStringLiteral("hint")), QString());
    }

    // Only a code-0 answer replaces the last generation, reloads the code list and opens the
    // sheet; anything else says what went wrong and leaves the earlier codes on offer.
    void answers_data() {
        // An empty text means any non-empty notice text is accepted. The codes are the ones the
        // screen must hold afterwards, and OLD00001 means the earlier generation was kept.
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<StatusOverlay::Kind>("kind");
        QTest::addColumn<QString>("text"); // empty: any text
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("accepted") << ScriptedAnswer::json(generatedAnswer({"NEW00001", "NEW00002"}))
                                  << StatusOverlay::Kind::Success << "成功生成 2 个授权码"
                                  << QStringList{"NEW00001", "NEW00002"};
        QTest::newRow("accepted without records")
            << ScriptedAnswer::json(R"({"code":0,"message":"成功生成 0 个授权码","data":null})")
            << StatusOverlay::Kind::Success << "成功生成 0 个授权码" << QStringList{};
        QTest::newRow("refused") << ScriptedAnswer::json(R"({"code":400,"message":"参数不正确：unit"})")
                                 << StatusOverlay::Kind::Error << "参数不正确：unit"
                                 << QStringList{"OLD00001"};
        QTest::newRow("refused without a message")
            << ScriptedAnswer::json(R"({"code":500})") << StatusOverlay::Kind::Error << "生成失败"
            << QStringList{"OLD00001"};
        QTest::newRow("session lost")
            << ScriptedAnswer::json(R"({"code":401,"message":"登录已失效，请重新验证"})")
            << StatusOverlay::Kind::Error << "登录已失效，请重新验证" << QStringList{"OLD00001"};
        // A non-JSON page and a dropped connection are both expected to give an error notice with
        // some text.
        QTest::newRow("error page") << ScriptedAnswer::make(500, "text/html", "<html>down</html>")
                                    << StatusOverlay::Kind::Error << "" << QStringList{"OLD00001"};
        QTest::newRow("dropped connection")
            << ScriptedAnswer::drop() << StatusOverlay::Kind::Error << "" << QStringList{"OLD00001"};
    }
    void answers() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(StatusOverlay::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        GenerateScreen g;
        // Request 1 is the group list and request 2 is OLD00001, so the answer under test goes
        // with request 3.
        QVERIFY(g.pickGroup(0));
        QVERIFY(generateOld(g));
        g.tapRow(3);
        // Count entry 2 shows "5", as checked below.
        QVERIFY(g.choose(QStringLiteral("countSheet"), 2));
        // Created after `generateOld`, so only the answer under test can raise the count.
        RefreshProbe refresh;
        g.s.server.enqueue(answer);
        QVERIFY(g.confirm());
        QVERIFY(g.s.waitForRequests(3));
        QVERIFY(!g.screen->isGenerating());
        QCOMPARE(StatusOverlay::currentKind(), kind);
        if (text.isEmpty()) {
            QVERIFY(!StatusOverlay::currentText().isEmpty());
        } else {
            QCOMPARE(StatusOverlay::currentText(), text);
        }
        QCOMPARE(tallies(g.screen), codes);
        const bool accepted = kind == StatusOverlay::Kind::Success;
        QCOMPARE(refresh.count, accepted ? 1 : 0);
        QCOMPARE(g.sheet(QStringLiteral("generatedSheet")) != nullptr, accepted);
        // The choices stay whatever the answer.
        QCOMPARE(g.detail(2), QStringLiteral("默认分组"));
        QCOMPARE(g.detail(3), QStringLiteral("5"));
        if (!accepted) {
            // The add button still offers the earlier codes.
            g.screen->navigationItem()->rightBarButtonItem()->trigger();
            QVERIFY(g.sheet(QStringLiteral("generatedSheet")));
        }
    }

    // A second confirmation while a generation is out does nothing: one request, one answer,
    // one "last generation".
    void secondConfirmWhileOutIsIgnored() {
        GenerateScreen g;
        QVERIFY(g.pickGroup(0));
        RefreshProbe refresh;
        // The first answer is held back, which keeps the generation out. The second waits for a
        // later request.
        g.s.server.enqueue(ScriptedAnswer::json(generatedAnswer({QStringLiteral("FIRST001")})).held());
        g.s.server.enqueue(ScriptedAnswer::json(generatedAnswer({QStringLiteral("SECOND01")})));
        QVERIFY(g.confirm());
        QVERIFY(g.s.waitForRequests(2));
        QVERIFY(g.screen->isGenerating());
        // The button asks nothing, and a yes from elsewhere sends nothing.
        g.createButton()->sendActionsForTouchUpInside();
        QVERIFY(!g.alert());
        // Calls the screen's insert directly while a generation is out, as a yes from elsewhere
        // would. `settle` then gives it time, and the request count must stay at 2.
        g.screen->insertTallyUnit(QStringLiteral("day"), 1, 1, 7, false, false);
        g.s.settle();
        QCOMPARE(g.s.server.requestCount(), 2);
        g.s.server.releaseHeld();
        // Once the held answer is released, the first generation must finish within ten seconds
        // with only FIRST001 and one reload notice.
        QVERIFY(QTest::qWaitFor([&] { return !g.screen->isGenerating(); }, 10'000));
        QCOMPARE(tallies(g.screen), QStringList{QStringLiteral("FIRST001")});
        QCOMPARE(refresh.count, 1);
        // The sheet is closed before confirming again, and the next request then takes the queued
        // SECOND01.
        QVERIFY(g.choose(QStringLiteral("generatedSheet"), 0));

        // Once answered, the next confirmation goes out.
        QVERIFY(g.confirm());
        QVERIFY(g.s.waitForRequests(3));
        QCOMPARE(tallies(g.screen), QStringList{QStringLiteral("SECOND01")});
    }

    // The answer comes while the user is on another screen: the sheet waits for the generation
    // screen and offers the generated codes when it is back in front.
    void sheetWaitsForTheScreen() {
        GenerateScreen g;
        QVERIFY(g.pickGroup(0));
        g.s.server.enqueue(ScriptedAnswer::json(generatedAnswer({QStringLiteral("LATE0001")})).held());
        QVERIFY(g.confirm());
        QVERIFY(g.s.waitForRequests(2));
        // Another screen is pushed before the held answer is released, so the answer arrives while
        // the generation screen is not in front.
        QPointer<UIViewController> other = g.s.push(new UIViewController);
        g.s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return !g.screen->isGenerating(); }, 10'000));
        QVERIFY(!g.sheet(QStringLiteral("generatedSheet")));
        // The sheet is held back until the screen returns, and shown once it is in front again.
        QVERIFY(g.screen->isSheetWaiting());
        g.s.nav->popViewControllerAnimated(false);
        tally::testsupport::ScreenStack::releaseClosed();
        QVERIFY(g.sheet(QStringLiteral("generatedSheet")));
        QVERIFY(!g.screen->isSheetWaiting());
        QCOMPARE(tallies(g.screen), QStringList{QStringLiteral("LATE0001")});
        // Once shown, it does not come again by itself.
        QVERIFY(g.choose(QStringLiteral("generatedSheet"), 0));
        // A second push and pop after the sheet was chosen must not bring the sheet back.
        g.s.push(new UIViewController);
        g.s.nav->popViewControllerAnimated(false);
        tally::testsupport::ScreenStack::releaseClosed();
        QVERIFY(!g.sheet(QStringLiteral("generatedSheet")));
    }

    void addButtonWithoutCodesSaysSo() {
        GenerateScreen g;
        // With no generation yet, the add button only shows an info notice and opens no sheet.
        g.screen->navigationItem()->rightBarButtonItem()->trigger();
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("当前没有最近生成的授权码"));
        QVERIFY(!g.sheet(QStringLiteral("generatedSheet")));
    }

    // The sheet after a generation copies and exports the codes of that generation, half a
    // second after saying so.
    void sheetHandsOutTheLastGeneration() {
        GenerateScreen g;
        QVERIFY(g.pickGroup(1));
        g.s.server.enqueue(
            ScriptedAnswer::json(generatedAnswer({QStringLiteral("A1"), QStringLiteral("B2")})));
        QVERIFY(g.confirm());
        QVERIFY(g.s.waitForRequests(2));
        ActionSheetView* sheet = g.sheet(QStringLiteral("generatedSheet"));
        QVERIFY(sheet);
        QCOMPARE(sheet->items().at(1).title(), QStringLiteral("导出"));
        QCOMPARE(sheet->items().at(2).title(), QStringLiteral("复制"));
        g.s.screenshot(QStringLiteral("generate-generated-sheet"));

        // A known value on the pasteboard shows when the copy actually happens.
        UIPasteboard::generalPasteboard().setString(QStringLiteral("before"));
        QVERIFY(g.choose(QStringLiteral("generatedSheet"), 2));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在复制..."));
        // Just short of `handOffDelay` the pasteboard still holds the old value. After 0.01 more
        // it holds each code followed by a newline.
        g.s.clock.advance(GenerateCodeViewController::handOffDelay - 0.01);
        QCOMPARE(UIPasteboard::generalPasteboard().string(),
                 std::optional<QString>(QStringLiteral("before")));
        g.s.clock.advance(0.01);
        QCOMPARE(UIPasteboard::generalPasteboard().string(),
                 std::optional<QString>(QStringLiteral("A1\nB2\n")));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("已复制到粘贴板"));

        QTemporaryDir chosen;
        const QString target = chosen.filePath(QStringLiteral("generated.xlsx"));
        // The chooser returns the target path, so the export writes there without a dialog. It is
        // reset after the export.
        UIDocumentPickerViewController::setChooserForTesting(
            [&](const QString&) -> std::optional<QString> { return target; });
        g.screen->navigationItem()->rightBarButtonItem()->trigger();
        QVERIFY(g.choose(QStringLiteral("generatedSheet"), 1));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在导出..."));
        // The exporter does not exist until `handOffDelay` has passed.
        QVERIFY(!g.screen->findChild<TallyExporter*>());
        g.s.clock.advance(GenerateCodeViewController::handOffDelay);
        QPointer<TallyExporter> exporter = g.screen->findChild<TallyExporter*>();
        QVERIFY(exporter);
        QSignalSpy finished(exporter.data(), &TallyExporter::finished);
        // `finished` may already have fired, and otherwise the test waits up to a minute. Its
        // first argument must be true.
        QVERIFY(finished.count() || finished.wait(60'000));
        UIDocumentPickerViewController::setChooserForTesting({});
        QCOMPARE(finished.first().first().toBool(), true);
        XlsxReader book;
        QVERIFY2(book.open(target), qPrintable(book.error()));
        // Row 1 is merged across A to D. The codes sit in column 1 from row 2, and column 3 of row
        // 3 holds the group name.
        QCOMPARE(book.merges(), QStringList{QStringLiteral("A1:D1")});
        QCOMPARE(book.cell(2, 1)->text, QStringLiteral("A1"));
        QCOMPARE(book.cell(3, 1)->text, QStringLiteral("B2"));
        QCOMPARE(book.cell(3, 3)->text, QStringLiteral("试用"));
    }
};

// Runs the test slots in order under a Qt application object.
QTEST_MAIN(TestGenerateRequest)
#include "tst_GenerateRequest.moc"
