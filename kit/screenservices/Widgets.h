/*
 * Hands each call on unchanged to the stateless namespace or class that does the work, so the
 * single instance holds no state and its calls need no order. Every method but one is const, and
 * queryClientIP is static, so it needs no instance at all.
 */
#pragma once

#include "kit/screenservices/LabelStyling.h"
#include "kit/screenservices/QRCodeImages.h"
#include "kit/services/AppVersion.h"
#include "kit/services/Base64Texts.h"
#include "kit/services/ClientAddressLookup.h"
#include "kit/services/DateArithmetic.h"
#include "kit/services/DateTexts.h"
#include "kit/services/FileSizes.h"
#include "kit/services/Md5Digests.h"
#include "kit/services/TextPatterns.h"

// The app's utility object, the one place screens reach every utility through: stateless, one
// shared instance. Each operation is held by the file named after what it does; this class only
// hands the call on, so a screen (or a test) may also call that file directly.
class Widgets {
public:
    // Returns the one instance; the private constructor keeps any other from being made.
    static Widgets& shareIntance();

    // What screens call.
    QString getCurrentDate3() const { return DateTexts::getCurrentDate3(); }
    QString getCurrentDate4() const { return DateTexts::getCurrentDate4(); }
    QString appVersion() const { return AppVersion::appVersion(); }
    void changeLineSpaceForLabel(platform::UILabel* label, float space) const {
        LabelStyling::changeLineSpaceForLabel(label, space);
    }
    void addUnderlineWithGapToLabel(platform::UILabel* label, const QString& text) const {
        LabelStyling::addUnderlineWithGapToLabel(label, text);
    }

    // What no screen calls: kept so that the utility set stays whole for the screens to come.
    QDateTime nextDateWithMonth(int months) const { return DateArithmetic::nextDateWithMonth(months); }
    // Negative counts step back: -1 gives the day before, at the same clock time.
    QDateTime nextDateWithDay(int days) const { return DateArithmetic::nextDateWithDay(days); }
    // An invalid date gives the empty text; seconds are dropped, not rounded, so 10:59:59 shows as
    // 10:59.
    QString formatterDate(const QDateTime& date) const { return DateTexts::formatterDate(date); }
    // The hour carries no half-day mark, so 01:05:00 and 13:05:00 both end in "01:05:00".
    QString getCurrentDate() const { return DateTexts::getCurrentDate(); }
    QString getCurrentDate2() const { return DateTexts::getCurrentDate2(); }
    // Hour 12 reads as 0, so "2024-03-01 12:30:00" gives half past midnight, while hour 00 or 13
    // gives nothing.
    std::optional<QDateTime> formatterDateStr(const QString& text) const {
        return DateTexts::formatterDateStr(text);
    }
    // 90 seconds gives 1, and minus 90 seconds gives -1.
    qint64 minutIntervalWithBeginDate(const QDateTime& begin, const QDateTime& end) const {
        return DateArithmetic::minutIntervalWithBeginDate(begin, end);
    }
    bool isAllNum(const QString& text) const { return TextPatterns::isAllNum(text); }
    std::optional<QString> MD5(const QString& text) const { return Md5Digests::MD5(text); }
    std::optional<QString> MD5_16(const QString& text) const { return Md5Digests::MD5_16(text); }
    std::optional<QString> MD5_8(const QString& text) const { return Md5Digests::MD5_8(text); }
    // "12.4" gives 12; a version with no leading digits gives 0.
    qint64 appBuild() const { return AppVersion::appBuild(); }
    // A zero or negative timeout becomes 10 seconds, and the completion is skipped when a non-null
    // context has been destroyed.
    static void queryClientIP(QObject* context, ClientAddressLookup::ClientIPBlock completion,
                              double timeoutSeconds = 10) {
        ClientAddressLookup::queryClientIP(context, std::move(completion), timeoutSeconds);
    }
    QString fileSizeAtPath(const QString& path) const { return FileSizes::fileSizeAtPath(path); }
    qint64 fileSizeAtPath2(const QString& path) const { return FileSizes::fileSizeAtPath2(path); }
    std::optional<QString> encodeBase64(const QString& text) const { return Base64Texts::encodeBase64(text); }
    // "QQ==" decodes to "A", while unpadded "QQ" gives nothing.
    std::optional<QString> decodeBase64(const QString& base64) const {
        return Base64Texts::decodeBase64(base64);
    }
    bool isValidateEmail(const QString& text) const { return TextPatterns::isValidateEmail(text); }
    bool isValidateUrlAddress(const QString& text) const { return TextPatterns::isValidateUrlAddress(text); }
    QImage createQRCode(const std::optional<QString>& text, const QSizeF& size) const {
        return QRCodeImages::createQRCode(text, size);
    }
    QImage scaleImage(const QImage& image, const QSizeF& size) const {
        return QRCodeImages::scaleImage(image, size);
    }
    QImage createQRCodeWithTargetStr(const QString& text, double size, const QImage& logoImage) const {
        return QRCodeImages::createQRCodeWithTargetStr(text, size, logoImage);
    }
    QImage createNonInterpolatedUIImageFromCIImage(const QImage& image, double size) const {
        return QRCodeImages::createNonInterpolatedUIImageFromCIImage(image, size);
    }

private:
    Widgets() = default;
};
