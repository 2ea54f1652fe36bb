#include "app/RootViewController.h"
#include "app/StartPictureCache.h"
#include "platform/uikit/UIImageView.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

using namespace platform;

// The start picture kept between launches: what comes back is what was kept, only for the same
// picture file and screen, and a damaged entry is never shown.
class TestStartPictureCache : public QObject {
    Q_OBJECT

    const QSize screen{375, 667};
    const QByteArray source = QByteArrayLiteral("the bytes of a picture file");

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
    QImage noise() const {
        QImage image(screen, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, 0xff000000u | QRandomGenerator::global()->generate());
            }
        }
        return image;
    }
    static QImage startScreenPicture() {
        auto start = std::make_unique<RootViewController>();
        auto* view = start->view()->findChild<UIImageView*>(QStringLiteral("rootBackgroundImageView"));
        return view ? view->image() : QImage();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { clear(); }
    void cleanupTestCase() { clear(); }

    void keptPictureComesBackAsItWas() {
        const QImage picture = noise();
        QVERIFY(StartPictureCache::load(source, screen).isNull());
        StartPictureCache::store(source, screen, picture);
        const QImage kept = StartPictureCache::load(source, screen);
        QCOMPARE(kept.format(), picture.format());
        QCOMPARE(kept, picture);
    }

    void otherPictureOrScreenFindsNothing() {
        StartPictureCache::store(source, screen, noise());
        QVERIFY(StartPictureCache::load(source + "!", screen).isNull());
        QVERIFY(StartPictureCache::load(source, QSize(390, 844)).isNull());
        // A new entry takes the place of the old one.
        const QImage other = noise();
        StartPictureCache::store(source, QSize(390, 844), other);
        QCOMPARE(entries().size(), 1);
        QCOMPARE(StartPictureCache::load(source, QSize(390, 844)), other);
        QVERIFY(StartPictureCache::load(source, screen).isNull());
    }

    void damagedEntryIsNotShown_data() {
        QTest::addColumn<int>("keep");  // bytes of the entry left, -1 for all
        QTest::addColumn<int>("spoil"); // byte set to 0xff, -1 for none
        QTest::newRow("empty") << 0 << -1;
        QTest::newRow("header only") << 20 << -1;
        QTest::newRow("cut short") << 20 + 4 * 375 * 600 << -1;
        QTest::newRow("foreign") << -1 << 0;
        QTest::newRow("absurd width") << -1 << 7;
        QTest::newRow("unknown format") << -1 << 16;
    }
    void damagedEntryIsNotShown() {
        QFETCH(int, keep);
        QFETCH(int, spoil);
        StartPictureCache::store(source, screen, noise());
        QCOMPARE(entries().size(), 1);
        QFile file(cacheFolder().filePath(entries().first()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        if (keep >= 0) {
            bytes.truncate(keep);
        }
        if (spoil >= 0) {
            bytes[spoil] = char(0xff);
        }
        QVERIFY(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
        file.close();
        QVERIFY(StartPictureCache::load(source, screen).isNull());
    }

    // The start screen shows the same pixels whether it made the picture or found it kept.
    void startScreenShowsTheSamePictureFromTheCache() {
        const QImage made = startScreenPicture();
        QVERIFY(!made.isNull());
        QCOMPARE(entries().size(), 1);
        const QImage found = startScreenPicture();
        QCOMPARE(found.size(), made.size());
        QCOMPARE(found.convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestStartPictureCache)
#include "tst_StartPictureCache.moc"
