#include "app/AppDelegate.h"
#include "app/RootViewController.h"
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
#include "tests/support/AppJourney.h"
#include "tests/support/FakeReachabilityBackend.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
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

} // namespace

// The start road against the real tally-service.
class TestStartRoadE2E : public QObject {
    Q_OBJECT
    QTemporaryDir m_prefs;
    QStringList m_log;
    std::unique_ptr<ServiceProcess> m_service;

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TALLY_SERVICE_BIN")) {
            QSKIP("TALLY_SERVICE_BIN is not set");
        }
        AppJourney::prepare(m_prefs.filePath(QStringLiteral("prefs.ini")));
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

    void eleventhWrongCodeBlocksTheEntryForFiveMinutes() {
        AppJourney road(*m_service);
        SecodeViewController* lock = road.waitForLock();
        QVERIFY(lock);
        for (int i = 0; i < 11; ++i) {
            QVERIFY(road.type(QStringLiteral("1357")));
        }
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("5 分钟后再试"));
        lock->verView()->insertText(QStringLiteral("1"));
        QVERIFY(lock->verView()->text().isEmpty());
        road.clock.advance(300);
        QCOMPARE(lock->verTimes(), 0);
        lock->verView()->insertText(QStringLiteral("1"));
        QCOMPARE(lock->verView()->text(), QStringLiteral("1"));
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
