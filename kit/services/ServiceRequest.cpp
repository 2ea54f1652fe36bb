#include "kit/services/ServiceRequest.h"

#include "kit/services/SessionGuard.h"
#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/JsonListReader.h"
#include "platform/foundation/Log.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <optional>

using platform::HttpError;
using platform::HttpRequestOptions;
using platform::JsonDocument;
using platform::JsonValue;
using platform::ParameterSet;

namespace {

QMutex baseUrlMutex;
QString testBaseUrl;

// The key whose value never reaches a log.
constexpr std::string_view kSecretKey = "secode";

bool isBlank(const QByteArray& body) {
    for (const char c : body) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

// Whether the text names the key in any case, without a lower-case copy of a large answer.
bool namesSecret(const QByteArray& body) {
    const auto same = [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; };
    return std::search(body.cbegin(), body.cend(), kSecretKey.cbegin(), kSecretKey.cend(), same) !=
           body.cend();
}

// Whether the raw text could carry the key: spelt out, or hidden behind a \u escape.
bool mayNameSecret(const QByteArray& body) {
    return body.contains("\\u") || namesSecret(body);
}

// At most kLoggedBodyBytes of an (already masked) text, cut on a character boundary, with a note
// of what was left out; answerSize is the size of the whole answer.
QString loggedText(const QByteArray& text, qint64 answerSize) {
    if (text.size() <= ServiceRequest::kLoggedBodyBytes) {
        return QString::fromUtf8(text);
    }
    qsizetype cut = std::min<qsizetype>(text.size(), ServiceRequest::kLoggedBodyBytes);
    // Back off to the start of a UTF-8 sequence so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return QString::fromUtf8(text.constData(), cut) +
           QStringLiteral("… (cut after %1 bytes; the answer has %2)").arg(cut).arg(answerSize);
}

// The masked text of a JSON answer for the log, written a little past what the log keeps; nothing
// when the answer is not JSON. The list of a page is not made into one tree with the rest (that
// would take about three times the answer): its elements are masked one by one while they still
// reach the log, and only parsed after that. What comes out is the text a tree of the whole answer
// would give, up to past the log's cut.
struct MaskedAnswer {
    QByteArray text;
    bool carriesSecret = false; // the key is somewhere in the answer, logged or not
};

std::optional<MaskedAnswer> maskedText(const QByteArray& body) {
    using platform::JsonListReader;
    const auto write = [](const JsonValue& value) {
        return value.toCompactJson({kSecretKey}, ServiceRequest::kLoggedBodyBytes + 1);
    };
    const std::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
    QByteArray elements;
    bool elementCut = false;
    bool secretInList = false;
    const JsonListReader::Result result = JsonListReader::read(
        text, AnswerEnvelope::listPath,
        [&](const JsonValue& element) {
            secretInList = secretInList || element.containsKeyAnywhere(kSecretKey);
            if (elements.size() > ServiceRequest::kLoggedBodyBytes || elementCut) {
                return;
            }
            const QByteArray written = write(element);
            elementCut = written.size() > ServiceRequest::kLoggedBodyBytes;
            elements += (elements.isEmpty() ? "" : ",") + written;
        },
        JsonListReader::defaultPieceBytes, JsonListReader::PathEnd::FirstArray);
    switch (result.outcome) {
    case JsonListReader::Outcome::NotJson:
        return std::nullopt;
    case JsonListReader::Outcome::Read: {
        const JsonValue outline = result.outline->root();
        const bool carriesSecret = secretInList || outline.containsKeyAnywhere(kSecretKey);
        if (!result.foundList) {
            return MaskedAnswer{write(outline), carriesSecret};
        }
        if (!elementCut) {
            // The answer with the list's elements as far as the log reaches.
            JsonDocument shown;
            shown.assign({text.substr(0, result.listOpen + 1),
                          std::string_view(elements.constData(), static_cast<std::size_t>(elements.size())),
                          text.substr(result.listClose)});
            if (shown.isValid()) {
                return MaskedAnswer{write(shown.root()), carriesSecret};
            }
        }
        break;
    }
    case JsonListReader::Outcome::Unsplit:
        break;
    }
    const JsonDocument document = JsonDocument::parse(body);
    if (!document.isValid()) {
        return std::nullopt;
    }
    return MaskedAnswer{write(document.root()), document.root().containsKeyAnywhere(kSecretKey)};
}

} // namespace

void ServiceRequest::get(const QString& path, const ParameterSet& parameters, Success success,
                         Failure failure) {
    send("GET", path, parameters, {}, std::move(success), std::move(failure));
}

void ServiceRequest::post(const QString& path, const ParameterSet& parameters, Success success,
                          Failure failure) {
    send("POST", path, parameters, {}, std::move(success), std::move(failure));
}

void ServiceRequest::put(const QString& path, const ParameterSet& parameters, Success success,
                         Failure failure) {
    send("PUT", path, parameters, {}, std::move(success), std::move(failure));
}

void ServiceRequest::del(const QString& path, const ParameterSet& parameters, Success success,
                         Failure failure) {
    send("DELETE", path, parameters, {}, std::move(success), std::move(failure));
}

void ServiceRequest::send(const QByteArray& method, const QString& path, const ParameterSet& parameters,
                          const HttpRequestOptions& options, Success success, Failure failure) {
    const bool parsedAnswer = options.parseJsonAnswer;
    const quint64 session = SessionGuard::currentSession();
    platform::HttpClient::request(
        method, urlForPath(path), parameters, options,
        [success = std::move(success), parsedAnswer, session](const QByteArray& body) {
            platform::Log::write(responseLogLine(body, parsedAnswer));
            const RequestAnswer answer(body);
            if (success) {
                success(answer);
            }
            // After the handler, whose overlay has shown the service's message by now.
            SessionGuard::answerHandled(session, answer.code());
        },
        [failure = std::move(failure)](const HttpError& error) {
            platform::Log::write(QStringLiteral("Error: ") + error.fullDescription());
            if (failure) {
                failure(error);
            }
        });
}

HttpRequestOptions ServiceRequest::livenessOptions() {
    HttpRequestOptions options;
    options.timeoutSeconds = 5;
    return options;
}

HttpRequestOptions ServiceRequest::jsonBodyOptions() {
    HttpRequestOptions options;
    options.jsonBody = true;
    options.parseJsonAnswer = true;
    return options;
}

QString ServiceRequest::urlForPath(const QString& path) {
    return baseUrl() + path;
}

QString ServiceRequest::baseUrl() {
    QMutexLocker lock(&baseUrlMutex);
    return testBaseUrl.isEmpty() ? platform::BuildSettings::baseUrl() : testBaseUrl;
}

void ServiceRequest::setBaseUrlForTesting(const QString& baseUrl) {
    QMutexLocker lock(&baseUrlMutex);
    testBaseUrl = baseUrl;
}

QString ServiceRequest::responseLogLine(const QByteArray& body, bool parsedAnswer) {
    const QString prefix = QStringLiteral("response:");
    // Masked first, then cut: the part left out is never read for the log at all. The masked text
    // is written only a little past the cut, so a large answer costs no copy of itself.
    if (parsedAnswer) {
        if (isBlank(body)) {
            return prefix + QStringLiteral("(null)");
        }
        if (const auto masked = maskedText(body)) {
            return prefix + loggedText(masked->text, body.size());
        }
    } else if (!mayNameSecret(body)) {
        return prefix + loggedText(body, body.size());
    } else if (const auto masked = maskedText(body)) {
        // An answer without the key is logged as it came.
        return prefix + loggedText(masked->carriesSecret ? masked->text : body, body.size());
    }
    // Not JSON: the key cannot be found reliably, so a text that names it is not written at all.
    if (namesSecret(body)) {
        return prefix +
               QStringLiteral("<%1 bytes withheld: the answer is not JSON and names the security code>")
                   .arg(body.size());
    }
    return prefix + loggedText(body, body.size());
}
