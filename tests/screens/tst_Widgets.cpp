#include "kit/screenservices/Widgets.h"
#include "kit/services/MD5Encryption.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/media/QRCode.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>
#include <ctime>
#include <memory>

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {
QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}
} // namespace

// The utilities: date stamps under any locale, digests, Base64, patterns, file sizes, QR codes and
// the client-address lookup.
class TestWidgets : public QObject {
    Q_OBJECT
    Widgets& w = Widgets::shareIntance();

private slots:
    void initTestCase() { Log::setEchoToStderr(false); }
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        MainQueue::install(nullptr);
    }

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
        VirtualClock clock(double(now.toSecsSinceEpoch()));
        MainQueue::install(&clock);
        QStringList lines;
        Log::setSink([&](const QString& line) { lines << line; });
        QCOMPARE(w.getCurrentDate3(), date3);
        QCOMPARE(w.getCurrentDate4(), date4);
        QCOMPARE(w.getCurrentDate(), date);
        QCOMPARE(w.getCurrentDate2(), date2);
        Log::setSink({});
        QCOMPARE(lines.first(), QStringLiteral("currentTimeString =  ") + date3);
        QCOMPARE(w.formatterDate(now),
                 date4 + QLatin1Char(' ') + date3.mid(8, 2) + QLatin1Char(':') + date3.mid(10, 2));
        // Twelve-hour text without a half-day mark reads back as the first half of the day.
        const QDateTime readBack = now.time().hour() >= 12 ? now.addSecs(-12 * 3600) : now;
        QCOMPARE(w.formatterDateStr(date), std::optional(readBack));
    }

    void exportsTwelveHoursApartGetDifferentNames() {
        VirtualClock clock(double(at(2024, 3, 2, 1, 5, 9).toSecsSinceEpoch()));
        MainQueue::install(&clock);
        const QString morning = w.getCurrentDate3();
        clock.advance(12 * 3600);
        QVERIFY(w.getCurrentDate3() != morning);
    }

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
        QVERIFY(!w.formatterDateStr(text).has_value());
    }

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
        QCOMPARE(w.fixedDateTimeString(moment), text);
        QCOMPARE(w.fixedDateTimeString(moment.toUTC()),
                 text); // written in local time, whatever zone the moment is given in
        QCOMPARE(w.fixedDateTimeFromString(text), std::optional(moment));
    }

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
        QVERIFY(!w.fixedDateTimeFromString(text).has_value());
    }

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
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // Local times are turned into moments under the zone they were read in.
        const auto read = w.fixedDateTimeFromString(text);
        const std::optional<QDateTime> readUtc = read ? std::optional(read->toUTC()) : std::nullopt;
        const QString written = utc.isValid() ? w.fixedDateTimeString(utc) : QString();
        if (savedZone.isNull()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", savedZone);
        }
        tzset();
        if (!utc.isValid()) {
            QVERIFY(!readUtc.has_value());
            return;
        }
        QCOMPARE(readUtc, std::optional(utc));
        QCOMPARE(written, text);
    }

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
        QCOMPARE(w.minutIntervalWithBeginDate(begin, begin.addSecs(seconds)), minutes);
    }

    void allNum_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("digits") << "0123456789" << true;
        QTest::newRow("12a") << "12a" << false;
        QTest::newRow("full-width") << "１２" << false;
    }
    void allNum() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(w.isAllNum(text), expected);
    }

    void md5Forms() {
        QCOMPARE(w.MD5("abc"), std::optional<QString>("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(w.MD5_16("abc"), std::optional<QString>("3cd24fb0d6963f7d"));
        QCOMPARE(w.MD5_8("abc"), std::optional<QString>("4fb0d696"));
        QVERIFY(!w.MD5("").has_value());
        QVERIFY(!w.MD5_8(QString()).has_value());
        QCOMPARE(w.MD5(QString::fromUtf8("ab\0cd", 5)), w.MD5("ab")); // a zero byte ends the text
        QCOMPARE(MD5Encryption::md5EncryptStr(QStringLiteral("abc"), 16, false),
                 std::optional<QString>("3CD24FB0D6963F7D"));
        QCOMPARE(MD5Encryption::md5EncryptStr(QStringLiteral("abc"), 32, true),
                 std::optional<QString>("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(MD5Encryption::md5EncryptStr(QString(), 32, true),
                 std::optional<QString>("d41d8cd98f00b204e9800998ecf8427e"));
        QVERIFY(!MD5Encryption::md5EncryptStr(std::nullopt, 32, true).has_value());
    }

    void base64_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("padded") << "aGVsbG8=" << true << "hello";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("missing padding") << "aGVsbG8" << false << "";
        QTest::newRow("line break") << "aGVs\nbG8=" << false << "";
        QTest::newRow("space") << "aGVs bG8=" << false << "";
        QTest::newRow("url alphabet") << "a-_b" << false << "";
        QTest::newRow("not ASCII bytes") << "/w==" << false << "";
    }
    void base64() {
        QFETCH(QString, encoded);
        QFETCH(bool, valid);
        QFETCH(QString, decoded);
        const auto result = w.decodeBase64(encoded);
        QCOMPARE(result.has_value(), valid);
        if (valid) {
            QCOMPARE(*result, decoded);
            QCOMPARE(w.encodeBase64(decoded), std::optional(encoded));
        }
    }
    void base64EncodeRefusesNonAscii() { QVERIFY(!w.encodeBase64(QStringLiteral("授权码")).has_value()); }

    void patterns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("url");
        QTest::newRow("email") << "a.b+c@example.com" << true << false;
        QTest::newRow("email, long tld") << "a@example.company" << false << false;
        QTest::newRow("email with trailing text") << "a@example.com x" << false << false;
        QTest::newRow("https") << "https://example.com/a?b=c" << false << true;
        QTest::newRow("ftp with port") << "ftp://files.example.org:21/x" << false << true;
        QTest::newRow("www") << "www.example.cn" << false << true;
        QTest::newRow("no scheme nor www") << "example.com" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    }
    void patterns() {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, url);
        QCOMPARE(w.isValidateEmail(text), email);
        QCOMPARE(w.isValidateUrlAddress(text), url);
    }

    void fileSizes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.bin");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1572864, 'x'));
        f.close();
        QCOMPARE(w.fileSizeAtPath(path), QStringLiteral("1.50MB"));
        QCOMPARE(w.fileSizeAtPath2(path), qint64(1));
        QCOMPARE(w.fileSizeAtPath(dir.filePath("none")), QStringLiteral("0.00MB"));
        QCOMPARE(w.fileSizeAtPath2(dir.filePath("none")), qint64(0));
    }

    void qrCodeMatrixRoundTripsThroughTheImage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");
        // Byte-mode capacities at level H: version 1 holds 7 bytes, version 2 holds 14.
        QTest::newRow("7 bytes") << "ABCDEFG" << 1;
        QTest::newRow("8 bytes") << "ABCDEFGH" << 2;
        QTest::newRow("chinese, 6 bytes") << "授权" << 1;
        QTest::newRow("chinese, 9 bytes") << "授权码" << 2;
    }
    void qrCodeMatrixRoundTripsThroughTheImage() {
        QFETCH(QString, text);
        QFETCH(int, version);
        const QRCode::Matrix m = QRCode::encode(text.toUtf8(), QRCode::CorrectionLevel::H);
        QCOMPARE(m.version, version);
        QCOMPARE(m.width, 17 + 4 * version);
        // Finder pattern corners are dark.
        QVERIFY(m.isDark(0, 0) && m.isDark(m.width - 1, 0) && m.isDark(0, m.width - 1));
        const QImage image = w.createQRCode(text, QSizeF(100, 100));
        const int side = m.width + 2; // one quiet module each side
        const double k = std::min(100.0 / side, 100.0 / side) * 2.0;
        QCOMPARE(image.width(), int(std::ceil(side * float(100.0 / side) * 2.0)));
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        for (int y = 0; y < m.width; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const int px = int((x + 1 + 0.5) * k);
                const int py = int((y + 1 + 0.5) * k);
                QCOMPARE(qGray(image.pixel(px, py)) < 128, m.isDark(x, y));
            }
        }
        QVERIFY(w.createQRCode(std::nullopt, QSizeF(100, 100)).isNull());
    }

    void qrCodeWithLogo() {
        QImage logo(10, 10, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        const QImage image = w.createQRCodeWithTargetStr("https://example.com", 200, logo);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() <= 200 && image.width() > 150);
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        QCOMPARE(middle, QColor(Qt::red));
    }

    void clientIPAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("cip");
        QTest::addColumn<QString>("cname");
        QTest::newRow("usual") << QByteArray(
                                      "var returnCitySN = {\"cip\": \"1.2.3.4\", \"cname\": \"本机\"};")
                               << true << "1.2.3.4"
                               << "本机";
        QTest::newRow("other beginning") << QByteArray("<html>") << false << ""
                                         << "";
        QTest::newRow("prefix only") << QByteArray("var returnCitySN = ") << true << ""
                                     << "";
        QTest::newRow("not an object") << QByteArray("var returnCitySN = [1];") << true << ""
                                       << "";
        QTest::newRow("broken JSON") << QByteArray("var returnCitySN = {\"cip\":;") << true << ""
                                     << "";
        QTest::newRow("missing keys") << QByteArray("var returnCitySN = {};") << true << ""
                                      << "";
        QTest::newRow("number cip") << QByteArray("var returnCitySN = {\"cip\":5};") << true << "5"
                                    << "";
        QTest::newRow("bad UTF-8") << QByteArray("var returnCitySN = {\"cname\":\"\xff\"};") << true << ""
                                   << "\xef\xbf\xbd";
        QTest::newRow("empty") << QByteArray() << false << ""
                               << "";
    }
    void clientIPAnswer() {
        QFETCH(QByteArray, body);
        QFETCH(bool, present);
        QFETCH(QString, cip);
        QFETCH(QString, cname);
        const auto result = Widgets::parseClientIPAnswer(body);
        QCOMPARE(result.has_value(), present);
        if (present) {
            QCOMPARE(result->value("cip"), cip);
            QCOMPARE(result->value("cname"), cname);
            QCOMPARE(result->size(), 2);
        }
    }

    void clientIPLookupAnswersAsynchronously_data() {
        QTest::addColumn<int>("kind"); // 0 answer, 1 server error, 2 stall past the time-out
        QTest::addColumn<bool>("present");
        QTest::newRow("answer") << 0 << true;
        QTest::newRow("server error") << 1 << false;
        QTest::newRow("stall") << 2 << false;
    }
    void clientIPLookupAnswersAsynchronously() {
        QFETCH(int, kind);
        QFETCH(bool, present);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        ScriptedServer server;
        QVERIFY(server.isListening());
        if (kind == 0) {
            server.enqueue(
                ScriptedAnswer::make(200, "application/javascript; charset=utf-8",
                                     "var returnCitySN = {\"cip\": \"127.0.0.1\", \"cname\": \"本机\"};"));
        } else if (kind == 1) {
            server.enqueue(ScriptedAnswer::make(500, "text/html", "<html>"));
        } else {
            server.enqueue(ScriptedAnswer::stall());
        }
        QString base = server.baseUrl();
        base.chop(1);
        Widgets::setClientIPHostForTesting(base);
        int calls = 0;
        std::optional<QMap<QString, QString>> result;
        QObject context;
        Widgets::queryClientIP(
            &context,
            [&](const auto& r) {
                ++calls;
                result = r;
            },
            1);
        QCOMPARE(calls, 0); // never answers on the caller's turn
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QCOMPARE(result.has_value(), present);
        if (present) {
            QCOMPARE(result->value("cname"), QStringLiteral("本机"));
        }
        QCOMPARE(server.lastRequest().target, QByteArray("/cityjson?ie=utf-8"));
        Widgets::setClientIPHostForTesting(QString());
    }

    void lineSpacingAndUnderline() {
        UILabel label(QRectF(0, 0, 200, 20));
        label.setNumberOfLines(0);
        w.changeLineSpaceForLabel(&label, 10);
        QCOMPARE(label.frame().height(), 20.0); // no text: unchanged
        label.setText(QStringLiteral("第一行\n第二行"));
        w.changeLineSpaceForLabel(&label, 10);
        QCOMPARE(label.lineSpacing(), 10.0);
        const double oneLine = QFontMetricsF(label.font()).height();
        QCOMPARE(label.frame().height(), std::ceil(2 * oneLine + 10));
        w.addUnderlineWithGapToLabel(&label, QStringLiteral("复制"));
        QVERIFY(label.isUnderlined());
        QCOMPARE(label.text(), QStringLiteral("复制"));
    }

    void versionAndBuild() {
        QCOMPARE(w.appVersion(), QStringLiteral("1.0.0"));
        QCOMPARE(w.appBuild(), qint64(1));
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_Widgets.moc"
