#include "app/AppDelegate.h"
#include "app/RootViewController.h"
#include "app/SecodeLockout.h"
#include "app/SecodeViewController.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ImageDownloader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"
#include "service/SqliteDatabase.h"
#include "tests/support/AppJourney.h"
#include "tests/support/FakeReachabilityBackend.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using namespace platform;
using tally::testsupport::TestPki;

namespace {

using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

const QString correctCode = QString::fromLatin1(ServiceProcess::securityCode);

// The right code, with the 1 s step between the success and the tab frame looked at.
void unlockStepByStep(AppJourney& road) {
    QVERIFY(road.type(correctCode));
    QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
    road.clock.advance(0.99);
    QVERIFY(road.rootAs<SecodeViewController>());
    road.clock.advance(0.01);
    QVERIFY(road.rootAs<UITabBarController>());
}

// Lets the service's current lock run out now, keeping its streak (the next lock of the streak is
// the longer one).
bool endServiceLock(const QString& databaseFile) {
    tally::service::SqliteDatabase db;
    std::string error;
    if (!db.open(databaseFile.toStdString(), error)) {
        return false;
    }
    db.prepare("UPDATE secode_lock SET until = 0").run();
    return db.changes() == 1;
}

} // namespace

// The start road against the real tally-service.
class TestStartRoadE2E : public QObject {
    Q_OBJECT
    QStringList m_log;
    std::unique_ptr<ServiceProcess> m_service;

private slots:
    void initTestCase() {
        AppJourney::prepareOrSkip();
        Log::setSink([this](const QString& line) { m_log << line; });
    }
    void cleanupTestCase() { Log::setSink({}); }
    void init() {
        m_log.clear();
        // A fresh service each time: its own wrong-code limit must not carry over.
        m_service = std::make_unique<ServiceProcess>();
        QVERIFY(m_service->running());
    }
    void cleanup() {
        m_service.reset();
        // Background fetches that a test started may still be answering on their way to the main
        // thread; let them land now, so their log lines never count for the next test.
        QTest::qWait(300);
    }

    void correctCodeOpensTheFrameAfterOneSecond() {
        AppJourney road(*m_service);
        QVERIFY(road.rootAs<RootViewController>());
        road.screenshot(QStringLiteral("start-screen"));
        QVERIFY(road.waitForLock());
        road.screenshot(QStringLiteral("lock-screen"));
        unlockStepByStep(road);
        auto* frame = road.rootAs<UITabBarController>();
        QStringList titles;
        for (UIViewController* stack : frame->viewControllers()) {
            titles << stack->tabBarItem()->title();
        }
        QCOMPARE(titles, QStringList({"管理", "生成", "配置", "产品"}));
        road.screenshot(QStringLiteral("tab-frame"));
        for (const QString& line : m_log) {
            QVERIFY2(!line.contains(correctCode), qPrintable(line));
        }
    }

    void wrongCodeShowsTheServiceMessageAndAFreshInput() {
        AppJourney road(*m_service);
        SecodeViewController* lock = road.waitForLock();
        QVERIFY(lock);
        QPointer<DigitCodeInputView> first = lock->verView();
        QVERIFY(road.type(QStringLiteral("0000")));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QVERIFY(!StatusOverlay::currentText().isEmpty());
        QVERIFY(lock->verView() != first.data());
        QVERIFY(lock->verView()->text().isEmpty());
        QCOMPARE(lock->verTimes(), 1);
        for (const QString& line : m_log) {
            QVERIFY2(!line.contains(QStringLiteral("0000")) || line.startsWith(QStringLiteral("url:")),
                     qPrintable(line));
        }
    }

    // The service locks after ten wrong codes, each lock of a streak longer than the last: the
    // tenth answer blocks the boxes at once for the five minutes it states, with the line under
    // them saying until when, and a second streak for the fifteen minutes it states then.
    void serviceLockOutsBlockTheEntryForTheTimeTheyState() {
        AppJourney road(*m_service);
        SecodeViewController* lock = road.waitForLock();
        QVERIFY(lock);
        const struct {
            int seconds;
            QString wait;
        } streaks[] = {{300, QStringLiteral("5 分钟")}, {900, QStringLiteral("15 分钟")}};
        for (const auto& streak : streaks) {
            for (int i = 1; i <= 9; ++i) {
                QVERIFY(road.type(QStringLiteral("1357")));
                QVERIFY(!lock->isBlocked());
                QVERIFY(lock->lockLbl()->isHidden());
            }
            QVERIFY(road.type(QStringLiteral("1357")));
            QVERIFY(lock->isBlocked());
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            QCOMPARE(StatusOverlay::currentText(),
                     QStringLiteral("安全码错误次数过多，请 %1后再试").arg(streak.wait));
            QVERIFY(!lock->lockLbl()->isHidden());
            QCOMPARE(lock->lockLbl()->text(),
                     SecodeLockout::untilText(road.clock.now() + streak.seconds, road.clock.now()));
            road.screenshot(QStringLiteral("lock-screen-locked-%1").arg(streak.seconds));
            // Blocked: nothing typed is taken, nothing is sent.
            lock->verView()->insertText(QStringLiteral("1"));
            QVERIFY(lock->verView()->text().isEmpty());
            road.clock.advance(streak.seconds - 1);
            QVERIFY(lock->isBlocked());
            road.clock.advance(1);
            QVERIFY(!lock->isBlocked());
            QVERIFY(lock->lockLbl()->isHidden());
            // The service keeps time by the real clock: its lock is let run out in its file.
            QVERIFY(endServiceLock(m_service->databaseFile()));
        }
        unlockStepByStep(road);
    }

    void longBackgroundLocksAndTheNextCodeBuildsAFreshFrame() {
        AppJourney road(*m_service);
        QVERIFY(road.waitForLock());
        unlockStepByStep(road);
        QPointer<UITabBarController> first = road.rootAs<UITabBarController>();
        first->setSelectedIndex(3);
        UIApplication::sharedApplication()->enterBackground();
        road.clock.advance(601);
        UIApplication::sharedApplication()->enterForeground();
        QVERIFY(road.rootAs<SecodeViewController>());
        unlockStepByStep(road);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(road.rootAs<UITabBarController>()->selectedIndex(), 0);
    }

    void backgroundsAreFetchedAtZeroFiveAndTenSeconds() {
        UserDefaults::standard().removeObject(QString::fromLatin1(UserHandler::secodeImageKey));
        AppJourney road(*m_service);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("图片更新成功_ONE")), 20'000);
        QVERIFY(!m_log.contains(QStringLiteral("图片更新成功_TWO")));
        road.clock.advance(5);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("图片更新成功_TWO")), 20'000);
        road.clock.advance(5);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("图片更新成功_THREE")), 20'000);
        const auto stored =
            UserDefaults::standard().dataForKey(QString::fromLatin1(UserHandler::secodeImageKey));
        QVERIFY(stored.has_value());
        QCOMPARE(ImageDownloader::decodeImage(*stored).size(), QSize(375, 667));
        const QRegularExpression url(
            QStringLiteral("^url:https://localhost:\\d+/375/667/\\?random=\\d{1,3}$"));
        QCOMPARE(m_log.filter(url).size(), 3);
    }
};

QTEST_MAIN(TestStartRoadE2E)
#include "tst_StartRoadE2E.moc"
