/*
 * Tests the date texts of DateTexts and the minute difference of DateArithmetic. The current
 * moment comes from a VirtualClock installed in MainQueue, so each case fixes "now". The default
 * locale is changed per case, and one test changes the TZ variable; both are restored afterwards.
 * Each format is checked under four locales with the same expected ASCII text, and each parser is
 * checked against texts it must refuse.
 */
#include "kit/services/DateArithmetic.h"
#include "kit/services/DateTexts.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>
#include <ctime>

using namespace platform;

namespace {
// Builds a wall-clock moment in the local zone, the form DateTexts is expected to read and write.
QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}
} // namespace

// Date texts under any locale and time zone, and minute intervals.
class TestDateTexts : public QObject {
    Q_OBJECT

private slots:
    // Keeps log lines off stderr; dateStamps still captures them through a sink.
    void initTestCase() { Log::setEchoToStderr(false); }
    // Undoes what a test may have changed, so the next test starts with the C locale and no
    // virtual clock.
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        MainQueue::install(nullptr);
    }

    // In each row, date3 is a 24-hour stamp with seconds and date4 is the day alone. date is a
    // twelve-hour text without a half-day mark, and date2 is the same twelve-hour moment to the
    // minute. At 00:30 the twelve-hour hour is 12; at 13:05:09 it is 01.
    void dateStamps_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("date3");
        QTest::addColumn<QString>("date4");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("date2");
        for (const char* locale : {"ar_SA", "th_TH", "fa_IR", "zh_CN"}) {
            QTest::addRow("%s 00:30", locale) << locale << at(2024, 3, 2, 0, 30, 0) << "20240302003000"
                                              << "2024-03-02"
                                              << "2024-03-02 12:30:00"
                                              << "202403021230";
            QTest::addRow("%s 09:07:05", locale) << locale << at(2024, 3, 2, 9, 7, 5) << "20240302090705"
                                                 << "2024-03-02"
                                                 << "2024-03-02 09:07:05"
                                                 << "202403020907";
            QTest::addRow("%s 13:05:09", locale) << locale << at(2024, 3, 2, 13, 5, 9) << "20240302130509"
                                                 << "2024-03-02"
                                                 << "2024-03-02 01:05:09"
                                                 << "202403020105";
        }
    }
    void dateStamps() {
        QFETCH(QString, locale);
        QFETCH(QDateTime, now);
        QFETCH(QString, date3);
        QFETCH(QString, date4);
        QFETCH(QString, date);
        QFETCH(QString, date2);
        QLocale::setDefault(QLocale(locale));
        // The clock starts at the row's moment, so every getter below sees the same now.
        VirtualClock clock(double(now.toSecsSinceEpoch()));
        MainQueue::install(&clock);
        QStringList lines;
        Log::setSink([&](const QString& line) { lines << line; });
        QCOMPARE(DateTexts::getCurrentDate3(), date3);
        QCOMPARE(DateTexts::getCurrentDate4(), date4);
        QCOMPARE(DateTexts::getCurrentDate(), date);
        QCOMPARE(DateTexts::getCurrentDate2(), date2);
        Log::setSink({});
        // The first line logged while the getters ran carries date3 after two blanks.
        QCOMPARE(lines.first(), QStringLiteral("currentTimeString =  ") + date3);
        // formatterDate writes the day and a 24-hour HH:mm taken from date3: for 13:05:09 that is
        // "2024-03-02 13:05".
        QCOMPARE(DateTexts::formatterDate(now),
                 date4 + QLatin1Char(' ') + date3.mid(8, 2) + QLatin1Char(':') + date3.mid(10, 2));
        // Twelve-hour text without a half-day mark reads back as the first half of the day.
        const QDateTime readBack = now.time().hour() >= 12 ? now.addSecs(-12 * 3600) : now;
        QCOMPARE(DateTexts::formatterDateStr(date), std::optional(readBack));
    }

    // date3 is 24-hour, so 01:05:09 and 13:05:09 give different stamps even though their
    // twelve-hour texts match.
    void exportsTwelveHoursApartGetDifferentNames() {
        VirtualClock clock(double(at(2024, 3, 2, 1, 5, 9).toSecsSinceEpoch()));
        MainQueue::install(&clock);
        const QString morning = DateTexts::getCurrentDate3();
        clock.advance(12 * 3600);
        QVERIFY(DateTexts::getCurrentDate3() != morning);
    }

    // formatterDateStr accepts only hours 1 to 12, ASCII digits, seconds present and nothing after
    // them.
    void formatterDateStrRefusesMisfits_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("24-hour") << "2024-03-02 13:05:09";
        QTest::newRow("hour 0") << "2024-03-02 00:05:09";
        QTest::newRow("30 February") << "2024-02-30 01:05:09";
        QTest::newRow("no seconds") << "2024-03-02 01:05";
        QTest::newRow("arabic digits") << "٢٠٢٤-03-02 01:05:09";
        QTest::newRow("trailing line break") << "2024-03-02 01:05:09\n";
        QTest::newRow("empty") << "";
    }
    void formatterDateStrRefusesMisfits() {
        QFETCH(QString, text);
        QVERIFY(!DateTexts::formatterDateStr(text).has_value());
    }

    // fixedDateTimeString is 24-hour with seconds; the rows span midnight, the afternoon, the
    // year's last second and a leap day.
    void fixedDateTimeIgnoresTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        for (const char* locale : {"ar_SA", "th_TH", "fa_IR", "zh_CN"}) {
            QTest::addRow("%s midnight", locale)
                << locale << at(2024, 1, 1, 0, 0, 0) << "2024-01-01 00:00:00";
            QTest::addRow("%s afternoon", locale)
                << locale << at(2024, 3, 2, 13, 5, 9) << "2024-03-02 13:05:09";
            QTest::addRow("%s last second", locale)
                << locale << at(2024, 12, 31, 23, 59, 59) << "2024-12-31 23:59:59";
            QTest::addRow("%s leap day", locale)
                << locale << at(2024, 2, 29, 9, 7, 5) << "2024-02-29 09:07:05";
        }
    }
    void fixedDateTimeIgnoresTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(DateTexts::fixedDateTimeString(moment), text);
        QCOMPARE(DateTexts::fixedDateTimeString(moment.toUTC()),
                 text); // written in local time, whatever zone the moment is given in
        // Reading the text back gives the same local moment.
        QCOMPARE(DateTexts::fixedDateTimeFromString(text), std::optional(moment));
    }

    // Only the exact "yyyy-MM-dd HH:mm:ss" shape with ASCII digits and a real date and time
    // passes. Anything more, less or different is refused, including year 0, hour 24 and second
    // 60.
    void fixedDateTimeRefusesMisfits_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("30 February") << "2024-02-30 10:00:00";
        QTest::newRow("29 February, common year") << "2023-02-29 10:00:00";
        QTest::newRow("month 13") << "2024-13-01 10:00:00";
        QTest::newRow("day 0") << "2024-03-00 10:00:00";
        QTest::newRow("year 0") << "0000-03-02 10:00:00";
        QTest::newRow("hour 24") << "2024-03-02 24:00:00";
        QTest::newRow("minute 60") << "2024-03-02 23:60:00";
        QTest::newRow("leap second") << "2024-03-02 23:59:60";
        QTest::newRow("no seconds") << "2024-03-02 13:05";
        QTest::newRow("milliseconds") << "2024-03-02 13:05:09.000";
        QTest::newRow("one-digit month") << "2024-3-02 13:05:09";
        QTest::newRow("ISO T") << "2024-03-02T13:05:09";
        QTest::newRow("two blanks") << "2024-03-02  13:05:09";
        QTest::newRow("leading blank") << " 2024-03-02 13:05:09";
        QTest::newRow("trailing line break") << "2024-03-02 13:05:09\n";
        QTest::newRow("half-day mark") << "2024-03-02 01:05:09 PM";
        QTest::newRow("arabic-indic digits") << QStringLiteral("٢٠٢٤-٠٣-٠٢ ١٣:٠٥:٠٩");
        QTest::newRow("persian digits") << QStringLiteral("۲۰۲۴-۰۳-۰۲ ۱۳:۰۵:۰۹");
        QTest::newRow("thai digits") << QStringLiteral("๒๐๒๔-03-02 13:05:09");
        QTest::newRow("full-width digits") << QStringLiteral("２０２４-03-02 13:05:09");
        QTest::newRow("empty") << "";
    }
    void fixedDateTimeRefusesMisfits() {
        QFETCH(QString, text);
        QVERIFY(!DateTexts::fixedDateTimeFromString(text).has_value());
    }

    // Rows with an invalid utc expect the text to be refused; the others give the UTC moment the
    // text must read to and be written back from. A skipped local time does not exist and is
    // refused. A repeated one takes its first occurrence: 02:30 in Berlin on 27 October is 00:30
    // UTC.
    void fixedDateTimeAcrossDaylightSaving_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc"); // invalid: refused
        const auto utc = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        QTest::newRow("Berlin, hour skipped")
            << QByteArray("Europe/Berlin") << "2024-03-31 02:30:00" << QDateTime();
        QTest::newRow("Berlin, first hour after the skip")
            << QByteArray("Europe/Berlin") << "2024-03-31 03:00:00" << utc(2024, 3, 31, 1, 0);
        QTest::newRow("Berlin, hour repeated: the first one")
            << QByteArray("Europe/Berlin") << "2024-10-27 02:30:00" << utc(2024, 10, 27, 0, 30);
        QTest::newRow("Santiago, midnight skipped")
            << QByteArray("America/Santiago") << "2024-09-08 00:00:00" << QDateTime();
        QTest::newRow("Santiago, the day goes on at one")
            << QByteArray("America/Santiago") << "2024-09-08 01:00:00" << utc(2024, 9, 8, 4, 0);
    }
    void fixedDateTimeAcrossDaylightSaving() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        // TZ is saved, and tzset is called so the C library takes up the new zone; both reading
        // and writing happen under it.
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // Local times are turned into moments under the zone they were read in.
        const auto read = DateTexts::fixedDateTimeFromString(text);
        const std::optional<QDateTime> readUtc = read ? std::optional(read->toUTC()) : std::nullopt;
        const QString written = utc.isValid() ? DateTexts::fixedDateTimeString(utc) : QString();
        // The zone is restored before any QCOMPARE, because a failing comparison returns from the
        // function and would leave the zone set for later tests.
        if (savedZone.isNull()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", savedZone);
        }
        tzset();
        // For a refused row, only the refusal is checked.
        if (!utc.isValid()) {
            QVERIFY(!readUtc.has_value());
            return;
        }
        QCOMPARE(readUtc, std::optional(utc));
        QCOMPARE(written, text);
    }

    // Whole minutes are cut toward zero: 119 s gives 1, -119 s gives -1 and 59 s gives 0.
    void minuteIntervals_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("119 s") << 119 << qint64(1);
        QTest::newRow("-119 s") << -119 << qint64(-1);
        QTest::newRow("59 s") << 59 << qint64(0);
    }
    void minuteIntervals() {
        QFETCH(int, seconds);
        QFETCH(qint64, minutes);
        const QDateTime begin = at(2024, 3, 2, 10, 0, 0);
        QCOMPARE(DateArithmetic::minutIntervalWithBeginDate(begin, begin.addSecs(seconds)), minutes);
    }
};

QTEST_MAIN(TestDateTexts)
#include "tst_DateTexts.moc"
