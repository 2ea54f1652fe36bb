/*
 * Looks up the client's public address with a GET to the lookup host and reads the answer, a
 * JavaScript assignment, into a map with "cip" and "cname". Both transport handlers go through one
 * finish closure. That closure reports at most once and drops the report when a given context has
 * since been destroyed. The host comes from a process-wide override when one is set, otherwise
 * from the build setting.
 */
#include "kit/services/ClientAddressLookup.h"

#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/JsonDocument.h"

#include <QPointer>
#include <memory>

namespace {

const QString kClientIPPrefix = QStringLiteral("var returnCitySN = ");

QString& clientIPHostOverride() {
    static QString host;
    return host;
}

// Strings pass as they are, and missing or null values become empty. Any other value becomes
// compact JSON, so a numeric cip of 5 reads as "5".
QString jsonText(const platform::JsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isMissing() || value.isNull()) {
        return QString();
    }
    return QString::fromUtf8(value.toCompactJson());
}

} // namespace

namespace ClientAddressLookup {

void queryClientIP(QObject* context, ClientIPBlock completion, double timeoutSeconds) {
    const QPointer<QObject> guard(context);
    // QPointer alone cannot tell a null context from a destroyed one, so only a context that was
    // given and has since been destroyed suppresses the report.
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

std::optional<QMap<QString, QString>> parseClientIPAnswer(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    if (!text.startsWith(kClientIPPrefix)) {
        return std::nullopt;
    }
    QString rest = text.mid(kClientIPPrefix.size());
    rest.chop(1); // the closing semicolon
    // Both keys are set before parsing, so the right prefix followed by broken JSON gives two
    // empty texts rather than nothing.
    QMap<QString, QString> result{{QStringLiteral("cip"), QString()}, {QStringLiteral("cname"), QString()}};
    const platform::JsonDocument document = platform::JsonDocument::parse(rest.toUtf8());
    const platform::JsonValue root = document.root();
    if (document.isValid() && root.isObject()) {
        result[QStringLiteral("cip")] = jsonText(root.value("cip"));
        result[QStringLiteral("cname")] = jsonText(root.value("cname"));
    }
    return result;
}

void setClientIPHostForTesting(const QString& host) {
    clientIPHostOverride() = host;
}

} // namespace ClientAddressLookup
