#pragma once

#include "platform/foundation/ParameterSet.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// What a failed request reports. Transport failures carry a negative code of ours (HttpErrorCode);
// a refused HTTP status carries the status itself.
struct HttpError {
    QString domain;               // always "HttpClient"
    int code = 0;                 // HttpErrorCode for transport and answer failures, else the HTTP status
    QString localizedDescription; // what the user reads: "无法连接服务器", "连接超时", ...
    QString failingUrl;           // scheme, host and path of the request (never its query)
    // For the log only, never shown: what the transport or the parser said ("curl 7: Couldn't
    // connect to server: Failed to connect to 127.0.0.1 port 8443: Connection refused").
    QString detail;
    // The service's own message when it refused for lack of room or storage (503, 507) and said
    // why in its envelope: "try again later" is worth more to the user than a status phrase.
    QString serviceMessage;
    // What "Error: %@" logs: domain, code, description, the detail and the failing address.
    QString fullDescription() const;
};

// Our own codes for failures that are not an HTTP status.
enum HttpErrorCode : int {
    HttpErrorUnknown = -1,
    HttpErrorTimedOut = -2,
    HttpErrorCannotConnect = -3,
    HttpErrorCannotFindHost = -4,
    HttpErrorConnectionLost = -5,
    HttpErrorSecureConnectionFailed = -6,
    HttpErrorBadUrl = -7,
    HttpErrorUnsupportedMethod = -8,
    HttpErrorUnacceptableContentType = -9,
    HttpErrorInvalidJson = -10,
    HttpErrorAnswerTooLarge = -11,
    HttpErrorServerCertificateInvalid = -12,
};

struct HttpRequestOptions {
    // The longest silence the request bears, in seconds (5 for the liveness check): the time to
    // connect, and the longest stretch without a byte moving either way. A slow answer that keeps
    // moving is never cut off, however long it takes as a whole. Whole seconds, at least 1.
    double timeoutSeconds = 60;
    bool jsonBody = false; // body = parameters as one compact JSON object, Content-Type application/json
    bool parseJsonAnswer = false; // answer must parse as JSON (empty or whitespace-only body passes)
    // Raw data such as pictures: any media type passes (the status must still be 2xx).
    bool acceptAnyContentType = false;
    // The most bytes this answer may have (0: the client's own cap). The transfer stops as soon as
    // the answer is known to be longer, and the request fails as too large.
    qint64 maxAnswerBytes = 0;
};

// The app's one HTTP client: every request goes through one curl multi handle on one network
// thread, with one cookie store for the whole app. Request bodies are never logged.
class HttpClient {
public:
    // The most any answer may take in memory. The largest real answer, a filter of 100,000 codes,
    // is about 50 MB.
    static constexpr qint64 maxAnswerBytes = 64LL * 1024 * 1024;

    using Success = std::function<void(const QByteArray& body)>;
    using Failure = std::function<void(const HttpError& error)>;
    // Sends method ("GET" "POST" "PUT" "DELETE") to url (text used byte for byte; for GET/DELETE the
    // query is appended by the client), with parameters placed as the conventions say. Exactly one
    // handler runs, exactly once, on the main thread, whatever happened to the sender (no context).
    // Anything but a GET reaches the server at most once: it goes out on a connection of its own,
    // never on a kept-alive one that the server may close just as the request arrives (a change
    // must not be made twice by a silent resend). Call from the main thread.
    static void request(const QByteArray& method, const QString& url, const ParameterSet& parameters,
                        const HttpRequestOptions& options, Success success, Failure failure);
    // Test-only seam: trust this extra CA file in addition to the system store and BuildSettings.
    // An empty path removes it.
    static void setAdditionalTrustedCaFileForTesting(const QString& pemFile);

    // The two headers every request carries (exposed for tests and diagnostics).
    static QByteArray acceptLanguageHeader();
    static QByteArray userAgentHeader();
};

} // namespace platform
