#include "kit/screenservices/Widgets.h"

#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UIScreen.h"
#include "platform/media/QRCode.h"
#include "platform/uikit/UILabel.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <memory>

using platform::Log;
using platform::QRCode;

namespace {

constexpr double kBytesPerMB = 1048576.0;
const QString kClientIPPrefix = QStringLiteral("var returnCitySN = ");

QString& clientIPHostOverride() {
    static QString host;
    return host;
}

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
QString four(int n) {
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}
int hour12(int hour) {
    return hour % 12 == 0 ? 12 : hour % 12;
}

// Fixed formats are written by hand: Gregorian fields, Latin digits, no locale involved.
QString ymd(const QDate& d, const QString& separator) {
    return four(d.year()) + separator + two(d.month()) + separator + two(d.day());
}

QString hms(const QTime& t, int hour) {
    return two(hour) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
}

// The six fields of "yyyy-MM-dd HH:mm:ss" in ASCII digits, nothing when the text has another form.
std::optional<std::array<int, 6>> fixedFields(const QString& text) {
    // \z, not $: a trailing line break is not part of the form.
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    std::array<int, 6> fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i] = m.capturedView(int(i) + 1).toInt();
    }
    return fields;
}

// The moment a local wall time names. Every offset in force around that day is tried, so a time
// the zone skips gives nothing and a time it repeats gives its first occurrence, whatever the Qt
// version's own rule for such times.
std::optional<QDateTime> localMoment(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    std::optional<QDateTime> earliest;
    for (const qint64 probe : {wall - 86400, wall, wall + 86400}) {
        const int offset = QDateTime::fromSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc();
        const QDateTime candidate = QDateTime::fromSecsSinceEpoch(wall - offset, Qt::LocalTime);
        if (candidate.date() == date && candidate.time() == time && (!earliest || candidate < *earliest)) {
            earliest = candidate;
        }
    }
    return earliest;
}

void logCurrentTime(const QString& text) {
    Log::write(QStringLiteral("currentTimeString =  ") + text);
}

bool matchesWhole(const QString& pattern, const QString& text) {
    // The pattern must cover the whole text, as a predicate match does; \d takes any decimal digit.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

QString jsonText(const platform::JsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isMissing() || value.isNull()) {
        return QString();
    }
    return QString::fromUtf8(value.toCompactJson());
}

qint64 sizeAt(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() ? info.size() : 0;
}

} // namespace

Widgets& Widgets::shareIntance() {
    static Widgets instance; // made once, thread-safe
    return instance;
}

QDateTime Widgets::now() {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(platform::Clock::now() * 1000.0)), Qt::LocalTime);
}

QString Widgets::getCurrentDate3() const {
    const QDateTime t = now();
    const QString text =
        ymd(t.date(), QString()) + two(t.time().hour()) + two(t.time().minute()) + two(t.time().second());
    logCurrentTime(text);
    return text;
}

QString Widgets::getCurrentDate4() const {
    const QString text = ymd(now().date(), QStringLiteral("-"));
    logCurrentTime(text);
    return text;
}

QString Widgets::appVersion() const {
    return platform::BuildSettings::appVersion();
}

void Widgets::changeLineSpaceForLabel(platform::UILabel* label, float space) const {
    if (!label || label->text().isEmpty()) {
        return;
    }
    label->setLineSpacing(double(space));
    label->sizeToFit();
}

void Widgets::addUnderlineWithGapToLabel(platform::UILabel* label, const QString& text) const {
    if (!label || text.isEmpty()) {
        return;
    }
    label->setText(text);
    label->setUnderline(true);
    // The underline keeps the colour the text has now, whatever colour the text gets later.
    label->setUnderlineColor(label->textColor());
}

QDateTime Widgets::nextDateWithMonth(int months) const {
    return now().addMonths(months);
}

QDateTime Widgets::nextDateWithDay(int days) const {
    return now().addDays(days);
}

QString Widgets::formatterDate(const QDateTime& date) const {
    if (!date.isValid()) {
        return QString();
    }
    const QDateTime t = date.toLocalTime();
    return ymd(t.date(), QStringLiteral("-")) + QLatin1Char(' ') + two(t.time().hour()) + QLatin1Char(':') +
           two(t.time().minute());
}

QString Widgets::getCurrentDate() const {
    const QDateTime t = now();
    const QString text =
        ymd(t.date(), QStringLiteral("-")) + QLatin1Char(' ') + hms(t.time(), hour12(t.time().hour()));
    logCurrentTime(text);
    return text;
}

QString Widgets::getCurrentDate2() const {
    const QDateTime t = now();
    const QString text = ymd(t.date(), QString()) + two(hour12(t.time().hour())) + two(t.time().minute());
    logCurrentTime(text);
    return text;
}

std::optional<QDateTime> Widgets::formatterDateStr(const QString& text) const {
    const auto f = fixedFields(text);
    // The 12-hour clock has no hour 0; 12 is the first hour of the day.
    if (!f || (*f)[3] < 1 || (*f)[3] > 12) {
        return std::nullopt;
    }
    return localMoment(QDate((*f)[0], (*f)[1], (*f)[2]), QTime((*f)[3] % 12, (*f)[4], (*f)[5]));
}

QString Widgets::fixedDateTimeString(const QDateTime& date) const {
    if (!date.isValid()) {
        return QString();
    }
    const QDateTime t = date.toLocalTime();
    if (t.date().year() < 1 || t.date().year() > 9999) {
        return QString(); // four digits cannot hold it, and the reader would refuse it
    }
    return ymd(t.date(), QStringLiteral("-")) + QLatin1Char(' ') + hms(t.time(), t.time().hour());
}

std::optional<QDateTime> Widgets::fixedDateTimeFromString(const QString& text) const {
    const auto f = fixedFields(text);
    if (!f) {
        return std::nullopt;
    }
    return localMoment(QDate((*f)[0], (*f)[1], (*f)[2]), QTime((*f)[3], (*f)[4], (*f)[5]));
}

qint64 Widgets::minutIntervalWithBeginDate(const QDateTime& begin, const QDateTime& end) const {
    const double seconds = double(begin.msecsTo(end)) / 1000.0;
    return qint64(std::trunc(seconds / 60.0));
}

bool Widgets::isAllNum(const QString& text) const {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

std::optional<QString> Widgets::MD5(const QString& text) const {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QByteArray bytes = text.toUtf8();
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
        bytes.truncate(zero);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::optional<QString> Widgets::MD5_16(const QString& text) const {
    const auto full = MD5(text);
    return full ? std::optional<QString>(full->mid(8, 16)) : std::nullopt;
}

std::optional<QString> Widgets::MD5_8(const QString& text) const {
    const auto half = MD5_16(text);
    return half ? std::optional<QString>(half->mid(4, 8)) : std::nullopt;
}

qint64 Widgets::appBuild() const {
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?[0-9]+)"));
    const QRegularExpressionMatch m = leading.match(appVersion());
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

void Widgets::queryClientIP(QObject* context, ClientIPBlock completion, double timeoutSeconds) {
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // One report even if a handler and a misbehaving transport both fire.
    auto done = std::make_shared<bool>(false);
    auto finish = [guard, hasContext, done, completion](const std::optional<QMap<QString, QString>>& result) {
        if (*done) {
            return;
        }
        *done = true;
        if ((hasContext && !guard) || !completion) {
            return;
        }
        completion(result);
    };
    platform::HttpRequestOptions options;
    options.timeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds : 10;
    options.acceptAnyContentType = true;
    const QString host =
        clientIPHostOverride().isEmpty() ? platform::BuildSettings::clientIpHost() : clientIPHostOverride();
    platform::ParameterSet parameters;
    parameters.setText(QStringLiteral("ie"), QStringLiteral("utf-8"));
    platform::HttpClient::request(
        "GET", host + QStringLiteral("/cityjson"), parameters, options,
        [finish](const QByteArray& body) { finish(parseClientIPAnswer(body)); },
        [finish](const platform::HttpError&) { finish(std::nullopt); });
}

std::optional<QMap<QString, QString>> Widgets::parseClientIPAnswer(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    if (!text.startsWith(kClientIPPrefix)) {
        return std::nullopt;
    }
    QString rest = text.mid(kClientIPPrefix.size());
    rest.chop(1); // the closing semicolon
    QMap<QString, QString> result{{QStringLiteral("cip"), QString()}, {QStringLiteral("cname"), QString()}};
    const platform::JsonDocument document = platform::JsonDocument::parse(rest.toUtf8());
    const platform::JsonValue root = document.root();
    if (document.isValid() && root.isObject()) {
        result[QStringLiteral("cip")] = jsonText(root.value("cip"));
        result[QStringLiteral("cname")] = jsonText(root.value("cname"));
    }
    return result;
}

void Widgets::setClientIPHostForTesting(const QString& host) {
    clientIPHostOverride() = host;
}

QString Widgets::fileSizeAtPath(const QString& path) const {
    return QString::asprintf("%.2fMB", double(sizeAt(path)) / kBytesPerMB);
}

qint64 Widgets::fileSizeAtPath2(const QString& path) const {
    return qint64(double(sizeAt(path)) / kBytesPerMB);
}

std::optional<QString> Widgets::encodeBase64(const QString& text) const {
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            return std::nullopt;
        }
    }
    const QString result = QString::fromLatin1(text.toLatin1().toBase64());
    Log::write(QStringLiteral("encodeResult:") + result);
    return result;
}

std::optional<QString> Widgets::decodeBase64(const QString& base64) const {
    static const QRegularExpression strict(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    if (!strict.match(base64).hasMatch()) {
        return std::nullopt;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    for (const char c : *decoded) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            return std::nullopt;
        }
    }
    const QString result = QString::fromLatin1(*decoded);
    Log::write(QStringLiteral("decodeResult:") + result);
    return result;
}

bool Widgets::isValidateEmail(const QString& text) const {
    return matchesWhole(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"), text);
}

bool Widgets::isValidateUrlAddress(const QString& text) const {
    return matchesWhole(
        QStringLiteral(
            "((http[s]{0,1}|ftp)://[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/"
            "[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)"
            "|(www.[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)"),
        text);
}

QImage Widgets::createQRCode(const std::optional<QString>& text, const QSizeF& size) const {
    if (!text) {
        return QImage();
    }
    const QRCode::Matrix matrix = QRCode::encode(text->toUtf8(), QRCode::CorrectionLevel::H);
    return scaleImage(QRCode::image(matrix, 1), size);
}

QImage Widgets::scaleImage(const QImage& image, const QSizeF& size) const {
    if (image.isNull() || !(size.width() > 0) || !std::isfinite(size.width())) {
        return QImage();
    }
    const double screenScale = platform::UIScreen::mainScreen().scale();
    // Only the requested width counts, as for the phone's own scaling.
    const float k =
        std::min(float(size.width()) / float(image.width()), float(size.width()) / float(image.height()));
    const double factor = double(k) * screenScale;
    const double w = std::ceil(image.width() * factor);
    const double h = std::ceil(image.height() * factor);
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        return QImage();
    }
    QImage out(int(w), int(h), QImage::Format_Grayscale8);
    out.fill(255);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(factor, factor);
    p.drawImage(QPointF(0, 0), image);
    p.end();
    out.setDevicePixelRatio(screenScale);
    return out;
}

QImage Widgets::createQRCodeWithTargetStr(const QString& text, double size, const QImage& logoImage) const {
    const QRCode::Matrix matrix = QRCode::encode(text.toUtf8(), QRCode::CorrectionLevel::M);
    const QImage code = createNonInterpolatedUIImageFromCIImage(QRCode::image(matrix, 1), size);
    if (code.isNull()) {
        return QImage();
    }
    QImage result(code.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.drawImage(QPointF(0, 0), code);
    const double w = code.width();
    const double h = code.height();
    const double l = w / 4;
    if (!logoImage.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF((w - l) / 2, (h - l) / 2, l, l), logoImage);
    }
    p.end();
    return result;
}

QImage Widgets::createNonInterpolatedUIImageFromCIImage(const QImage& image, double size) const {
    if (image.isNull() || !(size > 0) || !std::isfinite(size)) {
        return QImage();
    }
    const double k = std::min(size / image.width(), size / image.height());
    const int w = int(image.width() * k);
    const int h = int(image.height() * k);
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        return QImage();
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    out.fill(255);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(k, k);
    p.drawImage(QPointF(0, 0), image);
    p.end();
    return out;
}
