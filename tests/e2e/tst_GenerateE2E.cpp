/*
 * Drives the generate tab on a seeded tally-service: it picks the group named by the service's
 * list, chooses a unit and a count from two action sheets, and confirms the alert. It then checks
 * the success text, that every generated code has a tally, the chosen unit and that group, and
 * that the code list on tab 0 has grown by the count. The helpers look up open sheets by object
 * name and tap rows of the generate table; each data row pairs a unit sheet index with a count
 * sheet index. Screenshots are taken for one row only.
 */
#include "codes/GenerateCodeViewController.h"
#include "codes/GroupViewController.h"
#include "codes/TallyListViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/models/TallyModel.h"
#include "kit/views/ActionSheetView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/AppJourney.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

namespace {

// A dismissed sheet stays a child of the window until it is deleted, so sheets that are closing
// are skipped and only an open one is returned.
ActionSheetView* openSheet(AppJourney& app, const QString& name) {
    for (auto* sheet : app.delegate.window()->findChildren<ActionSheetView*>(name)) {
        if (!sheet->isClosing()) {
            return sheet;
        }
    }
    return nullptr;
}

bool chooseInSheet(AppJourney& app, const QString& name, int index) {
    ActionSheetView* sheet = openSheet(app, name);
    if (!sheet) {
        return false;
    }
    sheet->buttonForIndex(index)->sendActionsForTouchUpInside();
    // Deferred deletes are flushed so the sheet that just closed leaves the window before the next
    // lookup by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// All rows are in section 0; the test uses row 1 for the unit, row 2 for the group and row 3 for
// the count.
void tapRow(GenerateCodeViewController* screen, int row) {
    screen->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
}

} // namespace

// Generation on the "生成" tab against the real tally-service: each unit, with the count the
// service says it made, and the code list reloading on its tab.
class TestGenerateE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    // The count sheet indexes map to counts as the rows pair them: 1 gives 1, 2 gives 5, 3 gives
    // 10, 4 gives 20, 5 gives 50 and 6 gives 100.
    void generatesForEachUnit_data() {
        QTest::addColumn<int>("unitIndex"); // row of the unit sheet
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("countIndex"); // row of the count sheet
        QTest::addColumn<int>("count");
        QTest::newRow("second, 1") << 1 << "second" << 1 << 1;
        QTest::newRow("minute, 5") << 2 << "minute" << 2 << 5;
        QTest::newRow("hour, 10") << 3 << "hour" << 3 << 10;
        QTest::newRow("day, 100") << 4 << "day" << 6 << 100;
        QTest::newRow("week, 20") << 5 << "week" << 4 << 20;
        QTest::newRow("month, 50") << 6 << "month" << 5 << 50;
        QTest::newRow("year, 1") << 7 << "year" << 1 << 1;
    }
    void generatesForEachUnit() {
        QFETCH(int, unitIndex);
        QFETCH(QString, unit);
        QFETCH(int, countIndex);
        QFETCH(int, count);
        const bool shots = QTest::currentDataTag() == QByteArrayLiteral("week, 20");

        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        UITabBarController* frame = app.unlock();
        QVERIFY(frame);
        auto* list = app.topOfTab<TallyListViewController>(0);
        QVERIFY(list);
        // The list loads asynchronously, so the baseline total is read only after it becomes
        // positive.
        QVERIFY(AppJourney::waitUntil([&] { return list->total() > 0; }));
        const int totalBefore = list->total();

        frame->setSelectedIndex(1);
        QPointer<GenerateCodeViewController> screen = app.topOfTab<GenerateCodeViewController>(1);
        QVERIFY(screen);
        app.clock.advance(3);
        if (shots) {
            app.screenshot(QStringLiteral("generate-tab-e2e"));
        }

        // The group, from the service's list.
        tapRow(screen, 2);
        auto* picker = app.topOfTab<GroupViewController>(1);
        QVERIFY(picker);
        QVERIFY(AppJourney::waitUntil([&] { return !picker->itemsArr().isEmpty(); }));
        // If two groups share the name, the last one wins; if none has it, trial stays -1 and the
        // QVERIFY below fails.
        int trial = -1;
        for (int i = 0; i < picker->itemsArr().size(); ++i) {
            if (picker->itemsArr().at(i)->name() == QStringLiteral("试用")) {
                trial = i;
            }
        }
        QVERIFY(trial >= 0);
        const qint32 trialId = picker->itemsArr().at(trial)->ID();
        // Choosing a row in the picker pops back to the same generate screen, which the next line
        // checks.
        picker->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(trial, 0));
        QCOMPARE(app.topOfTab<GenerateCodeViewController>(1), screen.data());
        app.clock.advance(3);

        tapRow(screen, 1);
        if (shots) {
            app.screenshot(QStringLiteral("generate-unit-sheet-e2e"));
        }
        QVERIFY(chooseInSheet(app, QStringLiteral("unitSheet"), unitIndex));
        tapRow(screen, 3);
        QVERIFY(chooseInSheet(app, QStringLiteral("countSheet"), countIndex));

        // The create button is found by its object name inside the table view and tapped as a user
        // would.
        screen->itemTableView()
            ->findChild<UIButton*>(QStringLiteral("createButton"))
            ->sendActionsForTouchUpInside();
        // Creating first presents a confirmation alert; nothing is sent until its confirm button
        // is tapped.
        auto* alert = qobject_cast<UIAlertController*>(screen->presentedViewController());
        QVERIFY(alert);
        if (shots) {
            app.screenshot(QStringLiteral("generate-confirm-e2e"));
        }
        alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
        // The request has ended once isGenerating turns false, and the overlay then holds the
        // service's result.
        QVERIFY(AppJourney::waitUntil([&] { return !screen->isGenerating(); }));

        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("成功生成 %1 个授权码").arg(count));
        QCOMPARE(screen->itemsArr().size(), count);
        for (const auto& code : screen->itemsArr()) {
            QVERIFY(!code->tally().value_or(QString()).isEmpty());
            QCOMPARE(code->unit(), std::optional<QString>(unit));
            QVERIFY(code->group());
            QCOMPARE(code->group()->ID(), trialId);
        }
        QVERIFY(openSheet(app, QStringLiteral("generatedSheet")));
        if (shots) {
            app.screenshot(QStringLiteral("generate-generated-sheet-e2e"));
        }
        // Choosing the first entry of the results sheet closes it.
        QVERIFY(chooseInSheet(app, QStringLiteral("generatedSheet"), 0));

        // The code list on the first tab reloaded by itself and counts the new codes.
        QVERIFY(AppJourney::waitUntil([&] { return list->total() == totalBefore + count; }));
    }
};

QTEST_MAIN(TestGenerateE2E)
#include "tst_GenerateE2E.moc"
