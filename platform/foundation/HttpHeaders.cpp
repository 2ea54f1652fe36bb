/*
 * Builds the Accept-Language and User-Agent header values from the system's locale and machine,
 * reducing every piece to printable ASCII with asciiOnly first. The User-Agent is built once and
 * kept; the language list is read from QLocale on every call.
 */
#include "platform/foundation/HttpHeaders.h"

#include "platform/foundation/BuildSettings.h"

#include <QFile>
#include <QLocale>
#include <QSysInfo>

namespace platform {
namespace {

// The app shows itself at the phone layout's scale, whatever the desktop's pixel ratio.
constexpr double kScreenScale = 2.0;

QString machineModel() {
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    QString model;
    if (file.open(QIODevice::ReadOnly)) {
        // Reads at most 256 bytes and collapses whitespace, so a trailing newline from the file is
        // dropped.
        model = QString::fromUtf8(file.read(256)).simplified();
    }
    if (model.isEmpty()) {
        model = QStringLiteral("PC");
    }
    return model;
}

// ASCII without the characters that would end or split the parenthesised comment of the header.
QString commentSafe(const QString& text) {
    QString out = QString::fromLatin1(HttpHeaders::asciiOnly(text));
    out.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(';')).remove(QLatin1Char('\\'));
    return out.simplified();
}

} // namespace

QByteArray HttpHeaders::asciiOnly(const QString& text) {
    // NFKD splits accented letters into a letter and a mark, so "é" keeps its "e". The mark is
    // dropped, like every other non-printable or non-ASCII unit.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QByteArray out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out.append(static_cast<char>(u));
        }
    }
    return out;
}

QByteArray HttpHeaders::acceptLanguage(const QStringList& languages) {
    QStringList parts;
    for (int i = 0; i < languages.size() && parts.size() < 6; ++i) {
        QByteArray tag = asciiOnly(languages.at(i)).trimmed();
        // The POSIX locale names no language; its texts are English.
        if (tag == "C" || tag == "POSIX") {
            tag = "en";
        }
        // Skipped tags take no weight step, since q follows the count of parts kept, not the list
        // index.
        if (tag.isEmpty() || tag.contains(',') || tag.contains(';')) {
            continue;
        }
        // Weights step down by tenths and print with one significant digit, so ["zh-CN", "en"]
        // gives "zh-CN;q=1, en;q=0.9". Six tags at most are kept, so the lowest weight is 0.5.
        const double q = 1.0 - 0.1 * static_cast<double>(parts.size());
        parts << QString::asprintf("%s;q=%0.1g", tag.constData(), q);
    }
    return parts.join(QStringLiteral(", ")).toLatin1();
}

QByteArray HttpHeaders::acceptLanguage() {
    return acceptLanguage(QLocale::system().uiLanguages());
}

QByteArray HttpHeaders::userAgent(const QString& name, const QString& version, const QString& model,
                                  const QString& system, double scale) {
    const QString text = QStringLiteral("%1/%2 (%3; %4; Scale/%5)")
                             .arg(commentSafe(name), commentSafe(version), commentSafe(model),
                                  commentSafe(system), QString::asprintf("%0.2f", scale));
    return text.toLatin1();
}

QByteArray HttpHeaders::userAgent() {
    // A function-local static, built on first use and shared by every later call.
    static const QByteArray value = [] {
        const QString system = QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
        return userAgent(QStringLiteral("TallyDeployPhone"), BuildSettings::appVersion(), machineModel(),
                         system, kScreenScale);
    }();
    return value;
}

} // namespace platform
