#pragma once

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class UILabel;
}

// The app's utilities: date stamps and date arithmetic, the app's version, label line spacing and
// underline, MD5 digests, file sizes, Base64, pattern checks, QR-code images and the client's
// public address. Stateless; screens reach it through shareIntance().
//
// Fixed-format dates are always written and read in the Gregorian calendar with Latin digits,
// whatever the user's locale, in the device's time zone. "Now" is the app's clock.
class Widgets {
public:
    static Widgets& shareIntance();

    // "yyyyMMddHHmmss" on the 24-hour clock, so stamps twelve hours apart differ (export file names).
    QString getCurrentDate3() const;
    // "yyyy-MM-dd" (the export's worksheet name).
    QString getCurrentDate4() const;
    QString appVersion() const;
    // Sets the label's line spacing and sizes it to fit; nothing for a label without text.
    void changeLineSpaceForLabel(platform::UILabel* label, float space) const;
    // Shows text underlined in the label's current text colour; nothing for an empty text.
    void addUnderlineWithGapToLabel(platform::UILabel* label, const QString& text) const;

    QDateTime nextDateWithMonth(int months) const;
    QDateTime nextDateWithDay(int days) const;
    // "yyyy-MM-dd HH:mm".
    QString formatterDate(const QDateTime& date) const;
    // "yyyy-MM-dd hh:mm:ss", hour on the 12-hour clock without a half-day mark.
    QString getCurrentDate() const;
    // "yyyyMMddhhmm", hour on the 12-hour clock.
    QString getCurrentDate2() const;
    // Reads "yyyy-MM-dd hh:mm:ss" (12-hour clock, so 12 is the first hour); nothing when the text
    // does not fit.
    std::optional<QDateTime> formatterDateStr(const QString& text) const;
    // The fixed "yyyy-MM-dd HH:mm:ss" of every date and time sent to the service or written to a
    // file: Gregorian fields, Latin digits, the 24-hour clock, in the device's time zone, whatever
    // the locale. An invalid date, or a year outside 1 to 9999, gives the empty text.
    QString fixedDateTimeString(const QDateTime& date) const;
    // Reads exactly that form and nothing else: ASCII digits, one blank, hours 00 to 23, no leap
    // second, a real calendar day (2024-02-30 is refused). A wall time that the time zone skips
    // (the hour lost when daylight saving starts) names no moment and is refused; one it repeats
    // (the hour when daylight saving ends) reads as its first occurrence, the earlier moment.
    std::optional<QDateTime> fixedDateTimeFromString(const QString& text) const;
    // Whole minutes from begin to end, truncated toward zero.
    qint64 minutIntervalWithBeginDate(const QDateTime& begin, const QDateTime& end) const;
    // Every character an ASCII digit (true for the empty text).
    bool isAllNum(const QString& text) const;

    // MD5 of the UTF-8 bytes (up to the first zero byte): 32 lower-case digits, digits 9 to 24,
    // digits 13 to 20. Nothing for an empty text.
    std::optional<QString> MD5(const QString& text) const;
    std::optional<QString> MD5_16(const QString& text) const;
    std::optional<QString> MD5_8(const QString& text) const;
    // The leading number of the version (the app has no separate build number).
    qint64 appBuild() const;

    // Fetches the client's public address from the lookup service ("/cityjson?ie=utf-8" on the
    // client-address host) without blocking: completion gets {"cip", "cname"}, or nothing when the
    // fetch fails, times out or answers something else. It runs once on the main thread, unless
    // context is gone by then.
    using ClientIPBlock = std::function<void(const std::optional<QMap<QString, QString>>& result)>;
    static void queryClientIP(QObject* context, ClientIPBlock completion, double timeoutSeconds = 10);
    // The lookup's answer text ("var returnCitySN = {...};") read into {"cip", "cname"}; nothing
    // for another beginning. Any input is safe.
    static std::optional<QMap<QString, QString>> parseClientIPAnswer(const QByteArray& body);
    // Test-only seam: look the address up on this scheme and host; an empty text restores the
    // build setting.
    static void setClientIPHostForTesting(const QString& host);

    // Size of what is at path in MB with two decimals ("1.50MB"); "0.00MB" when nothing is there.
    QString fileSizeAtPath(const QString& path) const;
    // Size in whole MB, truncated; 0 when nothing is there.
    qint64 fileSizeAtPath2(const QString& path) const;
    // Standard Base64 of the ASCII text; nothing for text outside ASCII.
    std::optional<QString> encodeBase64(const QString& text) const;
    // Strict: padding required, any character outside the alphabet fails; the bytes must be ASCII.
    std::optional<QString> decodeBase64(const QString& base64) const;
    bool isValidateEmail(const QString& text) const;
    bool isValidateUrlAddress(const QString& text) const;

    // QR code (correction level H) of the text's UTF-8 bytes, scaled sharply to size.width();
    // a null image for a missing text.
    QImage createQRCode(const std::optional<QString>& text, const QSizeF& size) const;
    // Sharp grey-scale scaling of a one-pixel-per-module image by the requested width (in points,
    // rendered at the screen's scale).
    QImage scaleImage(const QImage& image, const QSizeF& size) const;
    // QR code (correction level M) with the logo drawn in the middle, a quarter of the side.
    QImage createQRCodeWithTargetStr(const QString& text, double size, const QImage& logoImage) const;
    // Sharp grey-scale scaling of a one-pixel-per-module image to a side in pixels.
    QImage createNonInterpolatedUIImageFromCIImage(const QImage& image, double size) const;

private:
    Widgets() = default;
    static QDateTime now();
};
