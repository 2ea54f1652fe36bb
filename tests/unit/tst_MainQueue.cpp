/*
 * Tests the main-queue dispatcher against a virtual clock, and also tests the shared notification
 * centre and the user-defaults store. VirtualClock replaces real time: advance() runs each block
 * whose due time is reached, in due order, and Clock::now() reports the virtual time. The
 * notification slots use the one default centre, so each test takes away what it added, either by
 * destroying the owning QObject or through removeObserver. The defaults slot points UserDefaults
 * at a file in a temporary directory and reopens it.
 */
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/VirtualClock.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace platform;

// The dispatcher, the virtual clock, the notification centre and the user-defaults store.
class TestMainQueue : public QObject {
    Q_OBJECT
private slots:
    // The clock starts at 1000, so the blocks fall due at 1001 and 1003, and a block scheduled
    // while running at 1001 falls due at 1002. One advance of 2.5 must run that later-added block
    // too. Each block sees the clock at its own due time, not at the end of the advance.
    void blocksRunInDueOrderAtTheirOwnTime() {
        VirtualClock clock(1000);
        QStringList ran;
        QList<double> at;
        MainQueue::after(3, [&] {
            ran << "c";
            at << Clock::now();
        });
        MainQueue::after(1, [&] {
            ran << "a";
            at << Clock::now();
            MainQueue::after(1, [&] {
                ran << "b";
                at << Clock::now();
            }); // scheduled from inside: due at 1002
        });
        clock.advance(2.5);
        QCOMPARE(ran, QStringList({"a", "b"}));
        clock.advance(0.5);
        QCOMPARE(ran, QStringList({"a", "b", "c"}));
        QCOMPARE(at, QList<double>({1001, 1002, 1003}));
        QCOMPARE(Clock::now(), 1003.0);
    }

    // A block tied to a context object is discarded, not run, once that object is destroyed, while
    // an untied block with the same delay still runs, and no block is left pending.
    void blockWithDestroyedContextIsDropped() {
        VirtualClock clock;
        auto context = std::make_unique<QObject>();
        bool ran = false;
        bool contextFree = false;
        MainQueue::after(300, context.get(), [&] { ran = true; });
        MainQueue::after(300, [&] { contextFree = true; });
        context.reset();
        clock.advance(300);
        QVERIFY(!ran);
        QVERIFY(contextFree);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void observersGoAwayWithTheirOwner() {
        auto& center = NotificationCenter::defaultCenter();
        int calls = 0;
        {
            QObject observer;
            center.addObserver(&observer, "Load_Main_Panel", [&](const Notification&) { ++calls; });
            center.post("Load_Main_Panel");
            center.post("Other");
            QCOMPARE(calls, 1);
        }
        // Destroying the observer object removed its registration, so this post reaches nobody.
        center.post("Load_Main_Panel");
        QCOMPARE(calls, 1);
        QCOMPARE(center.observerCount("Load_Main_Panel"), 0);
    }

    void observerMayRemoveItselfWhileHandling() {
        auto& center = NotificationCenter::defaultCenter();
        QObject a, b;
        int aCalls = 0, bCalls = 0;
        center.addObserver(&a, "N", [&](const Notification&) {
            ++aCalls;
            // An observer that removes itself inside its own handler must not keep b from being
            // called on the same post.
            center.removeObserver(&a);
        });
        center.addObserver(&b, "N", [&](const Notification&) { ++bCalls; });
        center.post("N");
        center.post("N");
        QCOMPARE(aCalls, 1);
        QCOMPARE(bCalls, 2);
        center.removeObserver(&b);
    }

    void defaultsReadZeroFalseNothingAndSurviveReopening() {
        QTemporaryDir dir;
        UserDefaults::setStoragePath(dir.filePath("prefs.ini"));
        auto& d = UserDefaults::standard();
        QCOMPARE(d.integerForKey("TL_COUNT"), 0);
        QCOMPARE(d.boolForKey("TL_MARK"), false);
        QVERIFY(!d.stringForKey("TL_ALERT_HINT"));
        QVERIFY(!d.dataForKey("SECODE_IMAGE"));
        // Five billion exceeds 32 bits, so this checks that integers keep their 64-bit width
        // through the file.
        d.setInteger("TL_COUNT", 5'000'000'000LL);
        d.setBool("TL_MARK", true);
        d.setString("TL_ALERT_HINT", QStringLiteral("提示 = &"));
        d.setData("SECODE_IMAGE", QByteArray("\x00\xff\x10", 3));
        d.synchronize();
        UserDefaults::setStoragePath(dir.filePath("prefs.ini")); // a fresh store over the same file
        auto& again = UserDefaults::standard();
        QCOMPARE(again.integerForKey("TL_COUNT"), 5'000'000'000LL);
        QCOMPARE(again.boolForKey("TL_MARK"), true);
        QCOMPARE(again.stringForKey("TL_ALERT_HINT").value(), QStringLiteral("提示 = &"));
        QCOMPARE(again.dataForKey("SECODE_IMAGE").value(), QByteArray("\x00\xff\x10", 3));
        // Setting nullopt removes the key rather than storing empty data.
        again.setData("SECODE_IMAGE", std::nullopt);
        QVERIFY(!again.contains("SECODE_IMAGE"));
        UserDefaults::setStoragePath(QString());
    }
};

QTEST_GUILESS_MAIN(TestMainQueue)
#include "tst_MainQueue.moc"
