#include "app/AppDelegate.h"
#include "app/RootViewController.h"
#include "app/SecodeViewController.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/FakeReachabilityBackend.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ImageDownloader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestPki.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace platform;
using tally::testsupport::TestPki;

namespace {

const QString correctCode = QStringLiteral("6042");

// The real tally-service on a free loopback port, over a fresh database, with our test
// certificate and a known security code.
class Service {
public:
    Service() {
        const QString binary = qEnvironmentVariable("TALLY_SERVICE_BIN");
        if (binary.isEmpty() || !m_dir.isValid()) {
            return;
        }
        QFile secode(m_dir.filePath(QStringLiteral("secode")));
        if (!secode.open(QIODevice::WriteOnly)) {
            return;
        }
        secode.write(correctCode.toLatin1() + "\n");
        secode.close();
        const TestPki& pki = TestPki::shared();
        m_process.setProgram(binary);
        m_process.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                QStringLiteral("--db"), m_dir.filePath(QStringLiteral("tally.db")),
                                QStringLiteral("--cert"), pki.serverCertFile, QStringLiteral("--key"),
                                pki.serverKeyFile, QStringLiteral("--secode-file"), secode.fileName(),
                                QStringLiteral("--kdf-iterations"), QStringLiteral("1000")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10'000)) {
            return;
        }
        // The service prints its address once it listens.
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray out;
        QDeadlineTimer deadline(20'000);
        while (!deadline.hasExpired() && m_port == 0) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromLatin1(out));
            if (m.hasMatch()) {
                m_port = m.captured(1).toUShort();
            }
            if (m_process.state() != QProcess::Running) {
                break;
            }
        }
    }
    ~Service() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool running() const { return m_port != 0; }
    QString host() const { return QStringLiteral("https://localhost:%1").arg(m_port); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// The whole app on a real service, with a fake network that is up and virtual time.
struct Road {
    VirtualClock clock;
    AppDelegate delegate;
    explicit Road(const Service& service) {
        FakeReachabilityBackend::install(ReachabilityMonitor::ReachableViaWiFi);
        ServiceRequest::setBaseUrlForTesting(service.host() + QLatin1Char('/'));
        UserHandler::setImageHostForTesting(service.host());
        UIApplication::sharedApplication()->launch(&delegate);
    }
    ~Road() {
        UIApplication::sharedApplication()->reset();
        ReachabilityMonitor::sharedManager().setBackend(nullptr);
        ServiceRequest::setBaseUrlForTesting(QString());
        UserHandler::setImageHostForTesting(QString());
        StatusOverlay::dismiss();
    }
    UIViewController* root() const { return delegate.window()->rootViewController(); }
    template <typename T> T* rootAs() const { return qobject_cast<T*>(root()); }

    SecodeViewController* waitForLock() {
        clock.advance(ReachabilityMonitor::firstReportDelay);
        QDeadlineTimer deadline(20'000);
        while (!rootAs<SecodeViewController>() && !deadline.hasExpired()) {
            QTest::qWait(10);
        }
        return rootAs<SecodeViewController>();
    }
    // Types a code on the lock screen and waits for its answer.
    void type(const QString& code) {
        auto* lock = rootAs<SecodeViewController>();
        QVERIFY(lock);
        lock->verView()->insertText(code);
        QTRY_VERIFY_WITH_TIMEOUT(!lock->isVerifying(), 20'000);
    }
    void unlock() {
        type(correctCode);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        clock.advance(0.99);
        QVERIFY(rootAs<SecodeViewController>());
        clock.advance(0.01);
        QVERIFY(rootAs<UITabBarController>());
    }
    void screenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("TALLY_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            return;
        }
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        QVERIFY(delegate.window()->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
};

} // namespace

// The start road against the real tally-service.
class TestStartRoadE2E : public QObject {
    Q_OBJECT
    QTemporaryDir m_prefs;
    QStringList m_log;
    std::unique_ptr<Service> m_service;

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TALLY_SERVICE_BIN")) {
            QSKIP("TALLY_SERVICE_BIN is not set");
        }
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        Log::setSink([this](const QString& line) { m_log << line; });
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        UserDefaults::setStoragePath(m_prefs.filePath(QStringLiteral("prefs.ini")));
    }
    void cleanupTestCase() { Log::setSink({}); }
    void init() {
        m_log.clear();
        // A fresh service each time: its own wrong-code limit must not carry over.
        m_service = std::make_unique<Service>();
        QVERIFY(m_service->running());
    }
    void cleanup() { m_service.reset(); }

    void correctCodeOpensTheFrameAfterOneSecond() {
        Road road(*m_service);
        QVERIFY(road.rootAs<RootViewController>());
        road.screenshot(QStringLiteral("start-screen"));
        QVERIFY(road.waitForLock());
        road.screenshot(QStringLiteral("lock-screen"));
        road.unlock();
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
        Road road(*m_service);
        SecodeViewController* lock = road.waitForLock();
        QVERIFY(lock);
        QPointer<DigitCodeInputView> first = lock->verView();
        road.type(QStringLiteral("0000"));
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
        Road road(*m_service);
        SecodeViewController* lock = road.waitForLock();
        QVERIFY(lock);
        for (int i = 0; i < 11; ++i) {
            road.type(QStringLiteral("1357"));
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
        Road road(*m_service);
        QVERIFY(road.waitForLock());
        road.unlock();
        QPointer<UITabBarController> first = road.rootAs<UITabBarController>();
        first->setSelectedIndex(3);
        UIApplication::sharedApplication()->enterBackground();
        road.clock.advance(601);
        UIApplication::sharedApplication()->enterForeground();
        QVERIFY(road.rootAs<SecodeViewController>());
        road.unlock();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(road.rootAs<UITabBarController>()->selectedIndex(), 0);
    }

    void backgroundsAreFetchedAtZeroFiveAndTenSeconds() {
        UserDefaults::standard().removeObject(QString::fromLatin1(UserHandler::secodeImageKey));
        Road road(*m_service);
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
