#include "codes/TallyListViewController.h"
#include "kit/models/TallyModel.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/AppJourney.h"
#include "tests/support/TestPki.h"

#include <QSet>
#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;
using tally::testsupport::TestPki;

// The code list against the real tally-service: unlock, read the demo codes, page to the end,
// pull down to reload; and come back through the lock screen when the service lost the session.
class TestTallyListE2E : public QObject {
    Q_OBJECT

    static bool waitForRows(TallyListViewController* list, int rows) {
        return AppJourney::waitUntil([&] { return list->itemsArr().size() == rows; });
    }

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    void demoCodesPageToTheEndAndReload() {
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        auto* list = app.openCodeList();
        QVERIFY(list);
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

    // The service restarts under the running app and forgets its sessions: the next load is
    // refused with 401, the lock screen comes, and after the code the list loads again. Every
    // loss leads back, not only the first.
    void lostSessionLeadsBackThroughTheLock() {
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        QPointer<TallyListViewController> list = app.openCodeList();
        QVERIFY(list);
        for (int loss = 1; loss <= 2; ++loss) {
            QVERIFY(service.restart());
            list->refreshHeader()->beginRefreshing();
            QVERIFY(AppJourney::waitUntil([&] { return app.rootAs<SecodeViewController>() != nullptr; }));
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("请先验证安全码"));
            QVERIFY(list.isNull()); // the old frame is gone with its screens
            app.screenshot(QStringLiteral("lost-session-lock-%1").arg(loss));

            QVERIFY(app.type(QString::fromLatin1(ServiceProcess::securityCode)));
            app.clock.advance(1.0);
            QVERIFY(app.rootAs<UITabBarController>());
            list = app.topOfTab<TallyListViewController>(0);
            QVERIFY(list);
            QVERIFY(waitForRows(list, 20));
            QCOMPARE(list->total(), 30);
        }
        app.clock.advance(3);
        app.screenshot(QStringLiteral("lost-session-list-again"));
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
