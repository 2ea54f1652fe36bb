/*
 * Runs two end-to-end tests against a seeded service. The first writes seven tricky hints to the
 * first seven listed codes through direct requests. It then opens search from the list's left bar
 * button and checks, for each text, that every result carries it and that exactly the expected
 * codes come back. A log sink counts answers so that each search is known to be handled. The
 * second test searches one code's own text, opens its record and changes its open switch through
 * the action sheet, then waits for the record and then the list to show the new value.
 */
#include "codes/SearchViewController.h"
#include "codes/TallyDetailRow.h"
#include "codes/TallyDetailViewController.h"
#include "codes/TallyListViewController.h"
#include "kit/models/TallyModel.h"
#include "kit/views/ActionSheetView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/AppJourney.h"

#include <QLineEdit>
#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

namespace {

// Whether the code carries the text where the service searches: code, hint, remark, group name.
bool carries(const TallyModel& code, const QString& text) {
    // A code without a group adds an empty field.
    const QString group = code.group() ? code.group()->name().value_or(QString()) : QString();
    // A case-sensitive substring match in any one field is enough.
    for (const QString& field : {code.tally().value_or(QString()), code.hint().value_or(QString()),
                                 code.remark().value_or(QString()), group}) {
        if (field.contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Search and the record screen against the real tally-service: texts with wildcard, quote,
// backslash, Chinese and emoji characters find exactly the codes that carry them; a found code
// opens, changes, and the code list follows.
class TestSearchRecordE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    void searchFindsExactlyTheCodesThatCarryTheText() {
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        auto* list = app.openCodeList();
        QVERIFY(list);

        // Hints that only a literal match tells apart: "a_b" must not find "axb", "50%" must not
        // find "50 off".
        const QStringList hints{
            QStringLiteral("五折 50%"), QStringLiteral("50 off"),           QStringLiteral("a_b"),
            QStringLiteral("axb"),      QStringLiteral(R"(say "hi" it's)"), QStringLiteral(R"(C:\temp)"),
            QStringLiteral("表情😀")};
        QList<int> ids;
        // A success adds 1 and a failure adds 1000, so the exact compare below passes only if all
        // succeed: with seven hints and one failure the sum is 1006.
        int answered = 0;
        for (int i = 0; i < hints.size(); ++i) {
            // The list must hold at least as many codes as there are hints.
            const int id = list->itemsArr().at(i)->ID();
            ids << id;
            ServiceRequest::put(QStringLiteral("/auth/updateHintApi"),
                                ParameterSet()
                                    .setInteger(QStringLiteral("id"), id)
                                    .setText(QStringLiteral("hint"), hints.at(i)),
                                [&answered](const RequestAnswer& answer) {
                                    answered += answer.dictionary().isSuccess() ? 1 : 1000;
                                });
        }
        QVERIFY(AppJourney::waitUntil([&] { return answered >= hints.size(); }));
        QCOMPARE(answered, hints.size());

        list->navigationItem()->leftBarButtonItem()->trigger();
        auto* search = app.topOfTab<SearchViewController>(0);
        QVERIFY(search);

        struct Case {
            QString text;
            QList<int> expected; // indexes into hints
        };
        // Each text should find exactly one code; "😀" and "表情" both point at the emoji hint, and
        // "50%" must not find "50 off".
        const QList<Case> cases{{QStringLiteral("50%"), {0}},         {QStringLiteral("a_b"), {2}},
                                {QStringLiteral(R"("hi" it')"), {4}}, {QStringLiteral(R"(:\t)"), {5}},
                                {QStringLiteral("😀"), {6}},           {QStringLiteral("表情"), {6}}};
        // Every answer is logged just before the screen handles it.
        int answers = 0;
        Log::setSink([&answers](const QString& line) {
            if (line.startsWith(QLatin1String("response:")) || line.startsWith(QLatin1String("Error:"))) {
                ++answers;
            }
        });
        // Clears the sink when the test leaves, so the lambda holding the local counter is never
        // called after that counter is gone.
        const auto sinkGone = qScopeGuard([] { Log::setSink({}); });
        for (const Case& c : cases) {
            // Only an answer that arrives after this key press counts for this case.
            const int before = answers;
            search->searchTxtField()->setText(c.text);
            QTest::keyClick(search->searchTxtField()->lineEdit(), Qt::Key_Return);
            QVERIFY2(AppJourney::waitUntil([&] { return answers > before; }), qPrintable(c.text));
            QSet<int> found;
            for (const auto& code : search->itemsArr()) {
                // Every row must really carry the text, which rules out wildcard-style hits such
                // as "axb" for "a_b".
                QVERIFY2(carries(*code, c.text), qPrintable(c.text));
                found.insert(code->ID());
            }
            for (int hint : c.expected) {
                QVERIFY2(found.contains(ids.at(hint)), qPrintable(c.text));
            }
            // The contains checks above plus an equal size mean the found set is exactly the
            // expected set.
            QCOMPARE(found.size(), c.expected.size());
            // Every case expects one code, so the footer always reports 1.
            QCOMPARE(search->footerText(), QStringLiteral("总共搜到 1 条记录"));
        }
        app.clock.advance(3);
        app.screenshot(QStringLiteral("e2e-search-results"));

        // A text nothing carries: no rows and the empty footer.
        search->searchTxtField()->setText(QStringLiteral("%%不存在%%"));
        QTest::keyClick(search->searchTxtField()->lineEdit(), Qt::Key_Return);
        // The empty footer is awaited separately, since the rows and the footer may update at
        // different moments.
        QVERIFY(AppJourney::waitUntil([&] { return search->itemsArr().isEmpty(); }));
        QVERIFY(AppJourney::waitUntil(
            [&] { return search->footerText() == QStringLiteral("抱歉，搜索结果为空"); }));
    }

    // From the list: search, open the code, switch it off; the record and then the list show it.
    void aFoundCodeChangesAndTheListFollows() {
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        auto* list = app.openCodeList();
        QVERIFY(list);
        // The fourth listed code is the target; its own text is the search text, so it must not be
        // empty.
        const std::shared_ptr<TallyModel> target = list->itemsArr().at(3);
        const QString tally = target->tally().value_or(QString());
        QVERIFY(!tally.isEmpty());
        // Later checks only require open to differ from this value, so the switch may go either
        // way.
        const int wasOpen = target->open();

        list->navigationItem()->leftBarButtonItem()->trigger();
        auto* search = app.topOfTab<SearchViewController>(0);
        QVERIFY(search);
        search->searchTxtField()->setText(tally);
        QTest::keyClick(search->searchTxtField()->lineEdit(), Qt::Key_Return);
        // Searching the code's full text should find only that code.
        QVERIFY(AppJourney::waitUntil([&] { return search->itemsArr().size() == 1; }));
        search->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
        auto* detail = app.topOfTab<TallyDetailViewController>(0);
        QVERIFY(detail);
        QCOMPARE(detail->model()->ID(), target->ID());
        app.clock.advance(3);
        app.screenshot(QStringLiteral("e2e-code-record"));

        // Tapping the Open row brings up an action sheet, found as a child of the window.
        detail->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(TallyDetailRow::Open, 0));
        ActionSheetView* sheet = app.delegate.window()->findChild<ActionSheetView*>();
        QVERIFY(sheet);
        sheet->buttonForIndex(1)->sendActionsForTouchUpInside();
        QVERIFY(AppJourney::waitUntil(
            [] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Success; }));
        // Advances the clock by the detail screen's follow-up delay, so its reload after the
        // accepted change runs.
        app.clock.advance(TallyDetailViewController::followUpSeconds);
        QVERIFY(AppJourney::waitUntil([&] { return detail->model()->open() != wasOpen; }));
        // The accepted reload told the list, which reloaded from page 1.
        QVERIFY(AppJourney::waitUntil([&] {
            // Stays false until the reloaded list holds the target with its open value changed.
            for (const auto& code : list->itemsArr()) {
                if (code->ID() == target->ID()) {
                    return code->open() != wasOpen;
                }
            }
            return false;
        }));
        // Scrolls the record to its bottom before the screenshot.
        detail->itemTableView()->setContentOffset(
            QPointF(0, detail->itemTableView()->maximumContentOffsetY()));
        app.clock.advance(3);
        app.screenshot(QStringLiteral("e2e-code-record-changed"));
    }
};

QTEST_MAIN(TestSearchRecordE2E)
#include "tst_SearchRecordE2E.moc"
