#include "codes/TallyListViewController.h"
#include "kit/models/TallyModel.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/AppJourney.h"
#include "tests/support/TestPki.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;
using tally::testsupport::TestPki;

// The code list against the real tally-service: unlock, read the demo codes, page to the end,
// pull down to reload.
class TestTallyListE2E : public QObject {
    Q_OBJECT
    QTemporaryDir m_prefs;

    static bool waitForRows(TallyListViewController* list, int rows) {
        return AppJourney::waitUntil([&] { return list->itemsArr().size() == rows; });
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TALLY_SERVICE_BIN")) {
            QSKIP("TALLY_SERVICE_BIN is not set");
        }
        AppJourney::prepare(m_prefs.filePath(QStringLiteral("prefs.ini")));
    }

    void demoCodesPageToTheEndAndReload() {
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        QVERIFY(app.unlock());
        auto* list = app.topOfTab<TallyListViewController>(0);
        QVERIFY(list);
        QVERIFY(waitForRows(list, 20));
        QCOMPARE(list->total(), 30);
        app.clock.advance(3); // the success text fades
        app.screenshot(QStringLiteral("code-list"));

        list->itemTableView()->setContentOffset(QPointF(0, 300));
        app.screenshot(QStringLiteral("code-list-mid-scroll"));

        list->itemTableView()->setContentOffset(QPointF(0, list->itemTableView()->maximumContentOffsetY()));
        app.clock.runDue();
        QVERIFY(waitForRows(list, 30));
        QCOMPARE(list->refreshFooter()->state(), RefreshComponent::State::NoMoreData);
        QSet<int> ids;
        for (const auto& code : list->itemsArr()) {
            ids.insert(code->ID());
        }
        QCOMPARE(ids.size(), 30); // the second page adds new codes, none twice
        app.clock.runDue();
        list->itemTableView()->setContentOffset(QPointF(0, list->itemTableView()->maximumContentOffsetY()));
        app.clock.advance(3);
        app.screenshot(QStringLiteral("code-list-end"));

        list->refreshHeader()->beginRefreshing();
        QVERIFY(waitForRows(list, 20));
        QCOMPARE(list->currPage(), 2);
        QCOMPARE(list->refreshFooter()->state(), RefreshComponent::State::Idle);
    }

    void serviceWithoutCodesShowsTheEmptyList() {
        ServiceProcess service;
        QVERIFY(service.running());
        AppJourney app(service);
        QVERIFY(app.unlock());
        auto* list = app.topOfTab<TallyListViewController>(0);
        QVERIFY(list);
        QVERIFY(AppJourney::waitUntil([&] { return list->isPullRefreshAdded(); }));
        auto* empty = qobject_cast<UILabel*>(list->itemTableView()->tableFooterView());
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("暂无授权码，请前往生成页面吧"));
        app.clock.advance(3);
        app.screenshot(QStringLiteral("code-list-empty"));
    }
};

QTEST_MAIN(TestTallyListE2E)
#include "tst_TallyListE2E.moc"
