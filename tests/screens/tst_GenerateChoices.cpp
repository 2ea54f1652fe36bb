/*
 * Checks the generation screen's four choice rows, the action sheets behind three of them, the
 * unit-key table and the group picker, all through the `GenerateScreen` helper. Each test builds a
 * fresh `GenerateScreen`. A choice is made by `tapRow` followed by `choose(sheet, index)`, where
 * index 0 cancels and 1 onwards picks the listed entries in order.
 */
#include "codes/GenerateCodeViewController.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/support/GenerateScreen.h"
#include "tests/support/TestPki.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::GenerateScreen;
using tally::testsupport::TestPki;

// The four choice rows of the generation screen, their sheets and the group picker.
class TestGenerateChoices : public QObject {
    Q_OBJECT

private slots:
    // Animations are made instant and logging stays off stderr. The test CA file is added so
    // `HttpClient` accepts certificates issued from it.
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    void rowsShowTheDefaults() {
        GenerateScreen g;
        QCOMPARE(g.screen->navigationItem()->title(), QStringLiteral("生成"));
        QCOMPARE(g.screen->navigationItem()->rightBarButtonItem()->systemItem(),
                 UIBarButtonItem::SystemItem::Add);
        // Section 0 holds exactly four rows: duration, unit, group and count.
        QCOMPARE(g.screen->itemTableView()->numberOfRowsInSection(0), 4);
        const QStringList titles{QStringLiteral("时长"), QStringLiteral("单位"), QStringLiteral("分组"),
                                 QStringLiteral("数量")};
        // The values before any choice. The group row reads "请选择" until a group is picked.
        const QStringList details{QStringLiteral("1"), QStringLiteral("天 - D"), QStringLiteral("请选择"),
                                  QStringLiteral("1")};
        for (int row = 0; row < 4; ++row) {
            auto* cell = g.screen->itemTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0));
            QVERIFY(cell);
            QCOMPARE(cell->textLabel()->text(), titles.at(row));
            QCOMPARE(cell->detailTextLabel()->text(), details.at(row));
            QCOMPARE(cell->accessoryType(), UITableViewCell::AccessoryType::DisclosureIndicator);
        }
        auto* tip = g.screen->itemTableView()->findChild<UILabel*>(QStringLiteral("tipLabel"));
        QVERIFY(tip);
        QCOMPARE(tip->text(), QString::fromUtf8(GenerateCodeViewController::tipText));
        QVERIFY(g.createButton());
        QCOMPARE(g.createButton()->currentTitle(), QStringLiteral("确定"));
        g.s.screenshot(QStringLiteral("generate-tab"));
    }

    // Each sheet lists its fixed choices; a row takes the entry in its place, cancel changes
    // nothing.
    void sheetsTakeTheChosenEntry_data() {
        // `index` is the item's place in the sheet, where 0 is cancel and entry k of `titles` sits
        // at k + 1. For example, "duration 20" chooses index 11, the eleventh duration, and
        // expects "20". The cancelled rows expect the default value.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        const QStringList durations = GenerateCodeViewController::durationArr();
        const QStringList units = GenerateCodeViewController::unitNameArr();
        const QStringList counts = GenerateCodeViewController::countArr();
        QTest::newRow("duration 20") << 0 << "durationSheet" << durations << 11 << "20";
        QTest::newRow("duration 1") << 0 << "durationSheet" << durations << 1 << "1";
        QTest::newRow("duration cancelled") << 0 << "durationSheet" << durations << 0 << "1";
        QTest::newRow("unit second") << 1 << "unitSheet" << units << 1 << "秒 - S";
        QTest::newRow("unit week") << 1 << "unitSheet" << units << 5 << "周 - W";
        QTest::newRow("unit year") << 1 << "unitSheet" << units << 7 << "年 - Y";
        QTest::newRow("unit cancelled") << 1 << "unitSheet" << units << 0 << "天 - D";
        QTest::newRow("count 100") << 3 << "countSheet" << counts << 6 << "100";
        QTest::newRow("count cancelled") << 3 << "countSheet" << counts << 0 << "1";
    }
    void sheetsTakeTheChosenEntry() {
        QFETCH(int, row);
        QFETCH(QString, sheet);
        QFETCH(QStringList, titles);
        QFETCH(int, index);
        QFETCH(QString, shown);
        GenerateScreen g;
        g.tapRow(row);
        ActionSheetView* open = g.sheet(sheet);
        QVERIFY(open);
        QStringList listed;
        for (const ActionSheetItem& item : open->items()) {
            // Skips index 0, the cancel item, so `listed` holds only the fixed entries in sheet
            // order.
            if (item.index() > 0) {
                listed << item.title();
            }
        }
        QCOMPARE(listed, titles);
        // Screenshots are saved only for three data rows, one per sheet.
        if (QTest::currentDataTag() == QByteArrayLiteral("unit week")) {
            g.s.screenshot(QStringLiteral("generate-unit-sheet"));
        } else if (QTest::currentDataTag() == QByteArrayLiteral("duration 20")) {
            g.s.screenshot(QStringLiteral("generate-duration-sheet"));
        } else if (QTest::currentDataTag() == QByteArrayLiteral("count 100")) {
            g.s.screenshot(QStringLiteral("generate-count-sheet"));
        }
        // After a choice the sheet must be closed and the row must show the entry. A choice must
        // not reach the server.
        QVERIFY(g.choose(sheet, index));
        QVERIFY(!g.sheet(sheet));
        QCOMPARE(g.detail(row), shown);
        QCOMPARE(g.s.server.requestCount(), 0);
    }

    void unitKeyFollowsItsName() {
        GenerateScreen g;
        const QStringList keys{"second", "minute", "hour", "day", "week", "month", "year"};
        QCOMPARE(GenerateCodeViewController::unitArr(), keys);
        // Entry k of the unit sheet maps to `keys[k − 1]`, and also to the same place in
        // `unitNameArr`. Every entry from 1 to 7 is chosen once on the same screen.
        for (int index = 1; index <= keys.size(); ++index) {
            g.tapRow(1);
            QVERIFY(g.choose(QStringLiteral("unitSheet"), index));
            QCOMPARE(g.screen->unit(), keys.at(index - 1));
            QCOMPARE(g.screen->unitName(), GenerateCodeViewController::unitNameArr().at(index - 1));
        }
    }

    // The picker hands over its group; leaving it with the back button keeps the row.
    void groupComesFromThePicker() {
        GenerateScreen g;
        // Every request gets the group list as its answer, so the picker's load is answered.
        g.s.server.setDefaultAnswer(tally::testsupport::ScriptedAnswer::json(GenerateScreen::groupsAnswer()));
        g.tapRow(2);
        auto* picker = qobject_cast<GroupViewController*>(g.s.top());
        QVERIFY(picker);
        QVERIFY(picker->hidesBottomBarWhenPushed());
        QVERIFY(!picker->fromEdit());
        // The picker asks the server for the groups once it is pushed.
        QVERIFY(g.s.waitForRequests(1));
        // Leaving with the back button and releasing closed screens must leave the row at "请选择"
        // and the group id at -1.
        g.s.nav->popViewControllerAnimated(false);
        tally::testsupport::ScreenStack::releaseClosed();
        QCOMPARE(g.detail(2), QStringLiteral("请选择"));
        QCOMPARE(g.screen->groupid(), -1);

        // Picking the second group fills the row with its name and the id 9 from `groupsAnswer`.
        QVERIFY(g.pickGroup(1));
        QCOMPARE(g.detail(2), QStringLiteral("试用"));
        QCOMPARE(g.screen->groupid(), 9);
    }
};

// Runs the test slots in order under a Qt application object.
QTEST_MAIN(TestGenerateChoices)
#include "tst_GenerateChoices.moc"
