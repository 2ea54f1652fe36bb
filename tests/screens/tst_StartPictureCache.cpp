#include "app/RootViewController.h"
#include "app/StartPictureCache.h"
#include "platform/uikit/UIImageView.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>
#include <memory>

using namespace platform;

// The start picture kept between launches: what comes back is what was kept, only for the same
// picture file, screen and scale; a few screens keep their own; a damaged or changed entry is never
// shown; the start screen keeps its picture only once it has been painted.
class TestStartPictureCache : public QObject {
    Q_OBJECT

    const StartPictureCache::Key key{QByteArrayLiteral("the bytes of a picture file"), QSize(375, 667), 1};

    static QDir cacheFolder() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    }
    static QStringList entries() {
        return cacheFolder().entryList({QStringLiteral("start-picture-*")}, QDir::Files);
    }
    static void clear() {
        for (const QString& name : entries()) {
            cacheFolder().remove(name);
        }
    }
    static QImage noise(const QSize& size) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, 0xff000000u | QRandomGenerator::global()->generate());
            }
        }
        return image;
    }
    static StartPictureCache::Key withSize(StartPictureCache::Key key, const QSize& size) {
        key.size = size;
        return key;
    }
    static QImage startScreenPicture(bool show) {
        auto start = std::make_unique<RootViewController>();
        if (show) {
            start->view()->show();
            if (!QTest::qWaitForWindowExposed(start->view())) {
                return {};
            }
            StartPictureCache::waitForStores();
        }
        auto* view = start->view()->findChild<UIImageView*>(QStringLiteral("rootBackgroundImageView"));
        return view ? view->image() : QImage();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { clear(); }
    void cleanupTestCase() { clear(); }

    void keptPictureComesBackAsItWas() {
        const QImage picture = noise(key.pixels());
        QVERIFY(StartPictureCache::load(key).isNull());
        StartPictureCache::store(key, picture);
        const QImage kept = StartPictureCache::load(key);
        QCOMPARE(kept.format(), picture.format());
        QCOMPARE(kept, picture);
    }

    void otherKeyFindsNothing_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("other picture file") << key.source + "!" << key.size << key.scale;
        QTest::newRow("other screen") << key.source << QSize(390, 844) << key.scale;
        QTest::newRow("other scale") << key.source << key.size << qreal(2);
    }
    void otherKeyFindsNothing() {
        QFETCH(QByteArray, source);
        QFETCH(QSize, size);
        QFETCH(qreal, scale);
        StartPictureCache::store(key, noise(key.pixels()));
        QVERIFY(StartPictureCache::load({source, size, scale}).isNull());
        QVERIFY(!StartPictureCache::load(key).isNull());
    }

    // A window that moves between screens finds each of them kept; the oldest go beyond the bound.
    void severalScreensAreKeptWithinBound() {
        const QList<QSize> sizes = {{375, 667}, {390, 844}, {414, 896}, {320, 568}};
        QList<QImage> pictures;
        for (const QSize& size : sizes) {
            pictures.append(noise(size));
            StartPictureCache::store(withSize(key, size), pictures.last());
            QTest::qWait(20); // entries are told apart by their time
        }
        QCOMPARE(entries().size(), StartPictureCache::keptEntries);
        QVERIFY(StartPictureCache::load(withSize(key, sizes[0])).isNull());
        for (int i = 1; i < sizes.size(); ++i) {
            QCOMPARE(StartPictureCache::load(withSize(key, sizes[i])), pictures[i]);
        }
    }

    void damagedEntryIsNotShown_data() {
        QTest::addColumn<int>(
            "keep"); // bytes of the entry left, -1 for all; counted from the picture's header
        QTest::addColumn<int>("spoil"); // byte set to 0xff, -1 for none; counted from the picture's header
        QTest::newRow("empty") << -8 << -9;
        QTest::newRow("key cut") << -2 << -9;
        QTest::newRow("picture header only") << 16 << -9;
        QTest::newRow("cut short") << 16 + 4 * 375 * 600 << -9;
        QTest::newRow("foreign") << -1 << -8;
        QTest::newRow("other key text") << -1 << -3;
        QTest::newRow("absurd width") << -1 << 3;
        QTest::newRow("unknown format") << -1 << 12;
    }
    void damagedEntryIsNotShown() {
        QFETCH(int, keep);
        QFETCH(int, spoil);
        StartPictureCache::store(key, noise(key.pixels()));
        QCOMPARE(entries().size(), 1);
        QFile file(cacheFolder().filePath(entries().first()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const int pictureHeader = 8 + int(qFromLittleEndian<quint32>(bytes.constData() + 4));
        if (keep != -1) {
            bytes.truncate(pictureHeader + keep);
        }
        if (spoil != -9) {
            bytes[pictureHeader + spoil] = char(0xff);
        }
        QVERIFY(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
        file.close();
        QVERIFY(StartPictureCache::load(key).isNull());
    }

    // A picture read from the cache is the app's own copy: another program cutting the file while
    // it is shown changes nothing on the screen.
    void entryChangedUnderneathLeavesShownPictureAlone() {
        const QImage picture = noise(key.pixels());
        StartPictureCache::store(key, picture);
        const QImage shown = StartPictureCache::load(key);
        QFile file(cacheFolder().filePath(entries().first()));
        QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(0));
        file.close();
        QCOMPARE(shown, picture);
    }

    // Nothing is written before the first frame; once painted, the start screen keeps its picture,
    // and the next start screen shows the same pixels from the cache.
    void startScreenKeepsItsPictureAfterItsFirstPaint() {
        QVERIFY(!startScreenPicture(false).isNull());
        StartPictureCache::waitForStores();
        QVERIFY(entries().isEmpty());
        const QImage made = startScreenPicture(true);
        QVERIFY(!made.isNull());
        QCOMPARE(entries().size(), 1);
        const QImage found = startScreenPicture(false);
        QCOMPARE(found.size(), made.size());
        QCOMPARE(found.convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestStartPictureCache)
#include "tst_StartPictureCache.moc"
