/*
 * Tests UserHandler: preference values stored through UserDefaults, the background image address
 * built from the screen size, and the timed task that fetches the lock screen background three
 * times and stores it. Also tests ImageDownloader's memory cache and its refusal of oversized
 * pictures. init points UserDefaults at a fresh file for each test and clears the image cache. A
 * Log sink copies every line into m_log, so tests can wait for the task's log messages. Scripted
 * HTTPS servers are trusted through TestPki, and VirtualClock drives the task's timers.
 */
#include "kit/services/UserHandler.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ImageDownloader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UIScreen.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// Encodes a solid-colour image as a JPEG at quality 90 entirely in memory; it serves both as a
// valid server answer and as a previously stored background.
QByteArray jpegBytes(const QSize& size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The presence of this variable marks the child run, and its value is the preference file the
// child writes.
const QString childEnv = QStringLiteral("TALLY_PREFERENCES_CHILD");

// Reads the stored background under UserHandler::secodeImageKey; the optional is empty when
// nothing has been written.
std::optional<QByteArray> storedBackground() {
    return UserDefaults::standard().dataForKey(QString::fromLatin1(UserHandler::secodeImageKey));
}

} // namespace

// The preference keys and the refresh of the lock screen's background.
class TestUserHandler : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Filled by the sink set in initTestCase and cleared before every test, so counts of log lines
    // cover one test only.
    QStringList m_log;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        Log::setEchoToStderr(false);
        Log::setSink([this](const QString& line) { m_log << line; });
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    void init() {
        // The static counter gives each test its own file (prefs-1.ini, prefs-2.ini, ...), so no
        // stored value carries over between tests.
        static int n = 0;
        UserDefaults::setStoragePath(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++n)));
        // Clearing the cache keeps an earlier test's download from answering a later one.
        ImageDownloader::sharedDownloader().clearMemoryCache();
        m_log.clear();
    }

    void cleanupTestCase() {
        Log::setSink({});
        UserDefaults::setStoragePath(QString());
        UserHandler::setImageHostForTesting(QString());
    }

    void unwrittenKeysReadAsNothing() {
        UserHandler& h = UserHandler::shareIntance();
        QCOMPARE(h.getTallyCount(), 0);
        QCOMPARE(h.getTallyMark(), false);
        QCOMPARE(h.getTallyHint(), 0);
        QVERIFY(!h.getAlertHint().has_value());
        // shareIntance hands back the same object on each call.
        QCOMPARE(&h, &UserHandler::shareIntance());
    }

    // Run by preferencesSurviveANewProcess in a child process; does nothing on its own.
    void childWritesPreferences() {
        const QString path = qEnvironmentVariable(qPrintable(childEnv));
        if (path.isEmpty()) {
            QSKIP("runs only as the child of preferencesSurviveANewProcess");
        }
        UserDefaults::setStoragePath(path);
        UserHandler& h = UserHandler::shareIntance();
        // 9,000,000,000 does not fit in 32 bits, so the count only survives if it is kept as a
        // 64-bit value.
        h.cacheTallyCount(9'000'000'000LL);
        h.cacheTallyMark(true);
        h.cacheTallyHint(-7);
        h.cacheAlertHint(QStringLiteral("到期请续费 & 联系客服"));
    }

    void preferencesSurviveANewProcess() {
        const QString path = m_dir.filePath(QStringLiteral("child.ini"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(childEnv, path);
        child.setProcessEnvironment(env);
        // Runs this same test binary, restricted to childWritesPreferences, so the values are
        // written by another process.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWritesPreferences")});
        QVERIFY(child.waitForFinished(30'000));
        QCOMPARE(child.exitCode(), 0);
        // Reading the child's file here proves the values reached the disk and were not just held
        // in memory.
        UserDefaults::setStoragePath(path);
        UserHandler& h = UserHandler::shareIntance();
        QCOMPARE(h.getTallyCount(), 9'000'000'000LL);
        QCOMPARE(h.getTallyMark(), true);
        QCOMPARE(h.getTallyHint(), -7);
        QCOMPARE(h.getAlertHint(), std::optional<QString>(QStringLiteral("到期请续费 & 联系客服")));
    }

    void addressFollowsTheScreen_data() {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QString>("path");
        QTest::newRow("phone of 390 x 844") << QSizeF(390, 844) << QStringLiteral("/390/844/");
        // Sizes are cut toward zero, not rounded: 375.9 becomes 375 and 667.5 becomes 667.
        QTest::newRow("fractions cut toward zero") << QSizeF(375.9, 667.5) << QStringLiteral("/375/667/");
    }
    void addressFollowsTheScreen() {
        QFETCH(QSizeF, screen);
        QFETCH(QString, path);
        // The real screen size is saved so it can be restored after the loop.
        const QSizeF saved = UIScreen::mainScreen().bounds().size();
        UIScreen::mainScreen().setSize(screen);
        UserHandler::setImageHostForTesting(QStringLiteral("https://images.localhost"));
        const QRegularExpression shape(
            QStringLiteral("^https://images\\.localhost(/\\d+/\\d+/)\\?random=(\\d+)$"));
        // 200 draws check that the random query value always lands within 0..999.
        for (int i = 0; i < 200; ++i) {
            const QRegularExpressionMatch m = shape.match(UserHandler::backgroundImageURL());
            QVERIFY(m.hasMatch());
            QCOMPARE(m.captured(1), path);
            const int random = m.captured(2).toInt();
            QVERIFY(random >= 0 && random <= 999);
        }
        UIScreen::mainScreen().setSize(saved);
    }

    void threeFetchesAtZeroFiveAndTenSeconds() {
        ScriptedServer server;
        QVERIFY(server.isListening());
        server.setDefaultAnswer(
            ScriptedAnswer::make(200, "image/jpeg", jpegBytes(QSize(375, 667), Qt::blue)));
        // localhostBaseUrl ends with a slash, so chopping it lets the handler's own "/375/667/..."
        // path follow.
        UserHandler::setImageHostForTesting(server.localhostBaseUrl().chopped(1));
        // The clock exists before the task starts, so the task's delays run on virtual time.
        VirtualClock clock;
        UserHandler::shareIntance().updateBackgroundImageTask();
        QTRY_COMPARE(server.requestCount(), 1);
        QTRY_VERIFY(m_log.contains(QStringLiteral("图片更新成功_ONE")));
        // At 4.9 s no second fetch has happened; the second one is due at exactly 5 s and the
        // third at 10 s.
        clock.advance(4.9);
        QCOMPARE(server.requestCount(), 1);
        clock.advance(0.1);
        QTRY_VERIFY(m_log.contains(QStringLiteral("图片更新成功_TWO")));
        clock.advance(5);
        QTRY_VERIFY(m_log.contains(QStringLiteral("图片更新成功_THREE")));
        QCOMPARE(server.requestCount(), 3);
        const QRegularExpression path(QStringLiteral("^/375/667/\\?random=\\d{1,3}$"));
        for (const auto& request : server.requests()) {
            QVERIFY2(path.match(QString::fromLatin1(request.target)).hasMatch(), request.target.constData());
        }
        // What was stored is a picture.
        QVERIFY(storedBackground().has_value());
        // The stored bytes must decode as an image, not merely be present.
        QVERIFY(!ImageDownloader::decodeImage(*storedBackground()).isNull());
    }

    void badAnswersNeverReplaceTheStoredBackground_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("error page with 200")
            << ScriptedAnswer::make(200, "text/html", "<html><body>Service unavailable</body></html>");
        QTest::newRow("picture with 500")
            << ScriptedAnswer::make(500, "image/jpeg", jpegBytes(QSize(8, 8), Qt::red));
        QTest::newRow("bytes that are no picture")
            << ScriptedAnswer::make(200, "image/jpeg", "not a jpeg at all");
        QTest::newRow("empty body") << ScriptedAnswer::make(200, "image/jpeg", "");
        QTest::newRow("dropped connection") << ScriptedAnswer::drop();
    }
    void badAnswersNeverReplaceTheStoredBackground() {
        QFETCH(ScriptedAnswer, answer);
        // A known earlier background is stored first, so any overwrite by a bad answer would show.
        const QByteArray earlier = jpegBytes(QSize(10, 10), Qt::green);
        UserDefaults::standard().setData(QString::fromLatin1(UserHandler::secodeImageKey), earlier);
        ScriptedServer server;
        server.setDefaultAnswer(answer);
        UserHandler::setImageHostForTesting(server.localhostBaseUrl().chopped(1));
        VirtualClock clock;
        UserHandler::shareIntance().updateBackgroundImageTask();
        // A single 10-second jump makes all three fetches due.
        clock.advance(10);
        QTRY_COMPARE(server.requestCount(), 3);
        // The first and third fetch report their failure; the second stays quiet.
        QTRY_COMPARE(m_log.count(QStringLiteral("load image failed")), 2);
        // Gives a late store the chance to happen before the comparison.
        QTest::qWait(50);
        QCOMPARE(storedBackground(), std::optional<QByteArray>(earlier));
    }

    void picturesAreKeptInMemoryOnly() {
        ScriptedServer server;
        // The header says PNG while the body holds JPEG bytes, and the download still decodes.
        server.setDefaultAnswer(ScriptedAnswer::make(200, "image/png", jpegBytes(QSize(40, 30), Qt::yellow)));
        const QString url = server.localhostBaseUrl() + QStringLiteral("40/30/?random=1");
        ImageDownloader& downloader = ImageDownloader::sharedDownloader();
        QList<QSize> sizes;
        auto collect = [&](const QImage& image, const QString& error) {
            QVERIFY(error.isEmpty());
            sizes << image.size();
        };
        downloader.downloadImage(url, collect);
        QTRY_COMPARE(sizes.size(), 1);
        downloader.downloadImage(url, collect);
        QTRY_COMPARE(sizes.size(), 2);
        // The second download of the same address is served from memory, so the server sees only
        // one request.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(sizes, QList<QSize>({QSize(40, 30), QSize(40, 30)}));
        QCOMPARE(downloader.memoryCacheCount(), 1);
        // A failed download is not cached and reports why.
        server.setDefaultAnswer(ScriptedAnswer::make(404, "text/html", "<h1>gone</h1>"));
        QString failure;
        // Appending "0" makes a different address, so the cache cannot answer it.
        downloader.downloadImage(url + QStringLiteral("0"), [&](const QImage& image, const QString& error) {
            QVERIFY(image.isNull());
            failure = error;
        });
        QTRY_VERIFY(!failure.isEmpty());
        QCOMPARE(downloader.memoryCacheCount(), 1);
    }

    void hugePicturesAreRefusedBeforeDecoding() {
        // A small PNG whose header claims more pixels than any screen needs.
        QImage big(7000, 7000, QImage::Format_Mono);
        big.fill(0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        big.save(&buffer, "PNG");
        QVERIFY(bytes.size() < ImageDownloader::maxBytes);
        QVERIFY(ImageDownloader::decodeImage(bytes).isNull());
        QVERIFY(!ImageDownloader::decodeImage(jpegBytes(QSize(750, 1334), Qt::white)).isNull());
    }
};

QTEST_MAIN(TestUserHandler)
#include "tst_UserHandler.moc"
