/*
 * Turns the raw outcome of a transfer into either nothing or an HttpError. check applies the
 * status, media-type and JSON tests to an answer. transportError maps a curl result onto our
 * HttpErrorCode, and failure pairs such a code with its user text from failureText. Every path
 * ends in makeError, which stamps the HttpClient domain.
 */
#include "platform/foundation/HttpAnswer.h"

#include "platform/foundation/CurlLibrary.h"

#include <curl/curl.h>
#include <simdjson.h>

namespace platform {
namespace {

// Also true for an empty body, since the loop never runs; check relies on this to let an empty or
// blank answer pass the JSON test.
bool isJsonWhitespaceOnly(const QByteArray& body) {
    for (const char c : body) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

// Our kind of failure for a curl result: what the user can make of it, not how curl names it.
HttpErrorCode transportErrorCode(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorTimedOut;
    case CURLE_COULDNT_CONNECT:
        return HttpErrorCannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpErrorCannotFindHost;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpErrorBadUrl;
    // The server's certificate was looked at and refused.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return HttpErrorServerCertificateInvalid;
    // The secure connection did not come about for another reason.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return HttpErrorSecureConnectionFailed;
    // A connection that opened and then broke, or sent a garbled or cut-short reply; all of these
    // are reported as a lost connection.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return HttpErrorConnectionLost;
    // Every code not listed above ends as HttpErrorUnknown, which gets the generic text in
    // failureText.
    default:
        break;
    }
    return HttpErrorUnknown;
}

// The "message" of a small JSON envelope; empty for anything else.
QString envelopeMessage(const QByteArray& body) {
    // Larger bodies are not parsed at all, so a big error page costs no parsing and yields no
    // message.
    constexpr qsizetype largestRefusal = 4096;
    if (body.size() > largestRefusal) {
        return {};
    }
    simdjson::dom::parser parser;
    std::string_view message;
    // Invalid JSON, a non-object, a missing key and a non-string value each fail here and give an
    // empty message.
    if (parser.parse(body.constData(), static_cast<size_t>(body.size()))["message"].get(message) !=
        simdjson::SUCCESS) {
        return {};
    }
    // The view points into the parser's buffer, so it is copied into a QString before the parser
    // goes out of scope.
    return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
}

} // namespace

// The one place an HttpError is built; the domain is always HttpClient, and the detail defaults to
// empty.
HttpError HttpAnswer::makeError(int code, const QString& description, const QString& failingUrl,
                                const QString& detail) {
    HttpError error;
    error.domain = QStringLiteral("HttpClient");
    error.code = code;
    error.localizedDescription = description;
    error.failingUrl = failingUrl;
    error.detail = detail;
    return error;
}

HttpError HttpAnswer::failure(int code, const QString& failingUrl, const QString& detail) {
    return makeError(code, failureText(code), failingUrl, detail);
}

// HttpErrorUnknown, HttpErrorUnsupportedMethod, HttpErrorUnacceptableContentType and any HTTP
// status fall through to the generic text at the end.
QString HttpAnswer::failureText(int code) {
    switch (code) {
    case HttpErrorTimedOut:
        return QStringLiteral("连接超时");
    case HttpErrorCannotConnect:
        return QStringLiteral("无法连接服务器");
    case HttpErrorCannotFindHost:
        return QStringLiteral("找不到服务器");
    case HttpErrorConnectionLost:
        return QStringLiteral("网络连接已中断");
    case HttpErrorServerCertificateInvalid:
        return QStringLiteral("服务器证书无效");
    case HttpErrorSecureConnectionFailed:
        return QStringLiteral("无法建立安全连接");
    case HttpErrorBadUrl:
        return QStringLiteral("服务器地址无效");
    case HttpErrorAnswerTooLarge:
        return QStringLiteral("服务器返回的数据过大");
    case HttpErrorInvalidJson:
        return QStringLiteral("服务器返回的数据无法解析");
    default:
        break;
    }
    return QStringLiteral("网络请求失败");
}

// "Application/JSON; charset=utf-8" gives "application/json". A value with no semicolon is taken
// whole, and an empty one stays empty.
QByteArray HttpAnswer::mediaType(const QByteArray& contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray type = semicolon < 0 ? contentType : contentType.left(semicolon);
    return type.trimmed().toLower();
}

// Named statuses come first; any other falls back to its class by hundreds, so 418 gives "client
// error".
QString HttpAnswer::statusPhrase(int status) {
    switch (status) {
    case 100:
        return QStringLiteral("continue");
    case 101:
        return QStringLiteral("switching protocols");
    case 200:
        return QStringLiteral("ok");
    case 201:
        return QStringLiteral("created");
    case 202:
        return QStringLiteral("accepted");
    case 203:
        return QStringLiteral("non-authoritative information");
    case 204:
        return QStringLiteral("no content");
    case 205:
        return QStringLiteral("reset content");
    case 206:
        return QStringLiteral("partial content");
    case 300:
        return QStringLiteral("multiple choices");
    case 301:
        return QStringLiteral("moved permanently");
    case 302:
        return QStringLiteral("found");
    case 303:
        return QStringLiteral("see other");
    case 304:
        return QStringLiteral("not modified");
    case 305:
        return QStringLiteral("use proxy");
    case 307:
        return QStringLiteral("temporary redirect");
    case 308:
        return QStringLiteral("permanent redirect");
    case 400:
        return QStringLiteral("bad request");
    case 401:
        return QStringLiteral("unauthorized");
    case 402:
        return QStringLiteral("payment required");
    case 403:
        return QStringLiteral("forbidden");
    case 404:
        return QStringLiteral("not found");
    case 405:
        return QStringLiteral("method not allowed");
    case 406:
        return QStringLiteral("not acceptable");
    case 407:
        return QStringLiteral("proxy authentication required");
    case 408:
        return QStringLiteral("request timeout");
    case 409:
        return QStringLiteral("conflict");
    case 410:
        return QStringLiteral("gone");
    case 411:
        return QStringLiteral("length required");
    case 412:
        return QStringLiteral("precondition failed");
    case 413:
        return QStringLiteral("payload too large");
    case 414:
        return QStringLiteral("uri too long");
    case 415:
        return QStringLiteral("unsupported media type");
    case 416:
        return QStringLiteral("range not satisfiable");
    case 417:
        return QStringLiteral("expectation failed");
    case 422:
        return QStringLiteral("unprocessable entity");
    case 429:
        return QStringLiteral("too many requests");
    case 500:
        return QStringLiteral("internal server error");
    case 501:
        return QStringLiteral("not implemented");
    case 502:
        return QStringLiteral("bad gateway");
    case 503:
        return QStringLiteral("service unavailable");
    case 504:
        return QStringLiteral("gateway timeout");
    case 505:
        return QStringLiteral("http version not supported");
    default:
        break;
    }
    if (status >= 100 && status < 200) {
        return QStringLiteral("informational");
    }
    if (status >= 200 && status < 300) {
        return QStringLiteral("success");
    }
    if (status >= 300 && status < 400) {
        return QStringLiteral("redirected");
    }
    if (status >= 400 && status < 500) {
        return QStringLiteral("client error");
    }
    // Everything not matched above reads as "server error": the 5xx codes, but also values below
    // 100 or from 600 up.
    return QStringLiteral("server error");
}

std::optional<HttpError> HttpAnswer::check(int status, const QByteArray& contentType, const QByteArray& body,
                                           bool parseJson, const QString& failingUrl, bool anyMediaType) {
    // Worked out once, for both the media-type test and the 503/507 envelope test below.
    const QByteArray type = mediaType(contentType);
    const bool acceptedType = anyMediaType || type == "application/json";
    // Only 200 through 299 pass; a 204 with an empty body then passes the later tests as well.
    const bool acceptedStatus = status >= 200 && status <= 299;
    // The status wins when both tests refuse, so it is tested first here.
    if (!acceptedStatus) {
        // For a 404 the description reads "Request failed: not found (404)", and the code is 404
        // itself, not one of our negative codes.
        HttpError error =
            makeError(status, QStringLiteral("Request failed: %1 (%2)").arg(statusPhrase(status)).arg(status),
                      failingUrl);
        // Only a 503 or 507 answer marked as JSON is searched for the service's message; every
        // other refusal leaves serviceMessage empty.
        if ((status == 503 || status == 507) && type == "application/json") {
            error.serviceMessage = envelopeMessage(body);
        }
        return error;
    }
    // An empty body passes whatever its type, so a bodiless 2xx answer with no Content-Type is
    // still a success.
    if (!acceptedType && !body.isEmpty()) {
        // A missing or blank Content-Type is shown as "(none)", so the message never ends in an
        // empty slot.
        const QString shown = type.isEmpty() ? QStringLiteral("(none)") : QString::fromLatin1(type);
        return makeError(HttpErrorUnacceptableContentType,
                         QStringLiteral("Request failed: unacceptable content-type: %1").arg(shown),
                         failingUrl);
    }
    // Only the syntax is checked; the parsed document is dropped, and the success handler gets the
    // raw body.
    if (parseJson && !isJsonWhitespaceOnly(body)) {
        simdjson::dom::parser parser;
        const auto result = parser.parse(body.constData(), static_cast<size_t>(body.size()));
        if (result.error() != simdjson::SUCCESS) {
            return failure(HttpErrorInvalidJson, failingUrl,
                           QStringLiteral("the answer is not valid JSON: %1")
                               .arg(QString::fromUtf8(simdjson::error_message(result.error()))));
        }
    }
    // Nothing returned means the answer is accepted.
    return std::nullopt;
}

// Curl code 7 with buffer text X gives the detail "curl 7: <curl's text>: X" and the user text of
// HttpErrorCannotConnect.
HttpError HttpAnswer::transportError(int curlCode, const QString& failingUrl, const QString& curlMessage) {
    const auto curl = static_cast<CURLcode>(curlCode);
    QString detail =
        QStringLiteral("curl %1: %2").arg(curlCode).arg(QString::fromUtf8(CurlLibrary::errorText(curl)));
    // A blank error buffer adds nothing, so the detail never ends in a dangling colon.
    if (!curlMessage.trimmed().isEmpty()) {
        detail += QStringLiteral(": ") + curlMessage.trimmed();
    }
    return failure(transportErrorCode(curl), failingUrl, detail);
}

} // namespace platform
