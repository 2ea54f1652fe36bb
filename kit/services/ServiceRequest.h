#pragma once

#include "kit/services/RequestAnswer.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ParameterSet.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The request steps every screen follows to reach the service: the URL is the base URL text and
// the operation path joined as plain text ("https://host/" + "/auth/queryJumpApi" keeps its double
// slash), the parameters travel as the HTTP client places them, and each answer is logged before
// the screen's handler sees it: "response:%@" with the body (every "secode" value masked) or
// "Error: %@" with the failure. Request bodies are never logged.
//
// Exactly one handler runs, exactly once, on the main thread, also when the screen that sent the
// request is gone: screens send through ScreenRequests, which keeps their handlers to their
// lifetime and their newest load. The success handler gets the body parsed once (RequestAnswer);
// after it has run, the answer goes to SessionGuard, which leads back to the lock screen when the
// service has lost the session. AnswerOverlay shows an answer or a failure the way every screen does.
class ServiceRequest {
public:
    using Success = std::function<void(const RequestAnswer& answer)>;
    using Failure = std::function<void(const platform::HttpError& error)>;

    static void get(const QString& path, const platform::ParameterSet& parameters, Success success,
                    Failure failure = {});
    static void post(const QString& path, const platform::ParameterSet& parameters, Success success,
                     Failure failure = {});
    static void put(const QString& path, const platform::ParameterSet& parameters, Success success,
                    Failure failure = {});
    static void del(const QString& path, const platform::ParameterSet& parameters, Success success,
                    Failure failure = {});
    static void send(const QByteArray& method, const QString& path, const platform::ParameterSet& parameters,
                     const platform::HttpRequestOptions& options, Success success, Failure failure = {});

    // The liveness check's options: a 5 s time-out.
    static platform::HttpRequestOptions livenessOptions();
    // The batch delete's options: the parameters as one JSON body, the answer parsed as JSON.
    static platform::HttpRequestOptions jsonBodyOptions();

    // Base URL text followed directly by the path text; nothing inserted, removed or normalised.
    static QString urlForPath(const QString& path);
    static QString baseUrl();
    // Test-only seam: send to another base URL (a server on a free loopback port). Empty restores
    // the built-in one.
    static void setBaseUrlForTesting(const QString& baseUrl);

    // The line logged for a successful answer. The value of every "secode" key, at any depth, is
    // masked; a body that is not JSON but names the key is withheld. With parsedAnswer (the batch
    // delete) the line carries the compact JSON text of the parsed value. A text longer than
    // kLoggedBodyBytes is cut there (after masking) with a note of how much was left out.
    static QString responseLogLine(const QByteArray& body, bool parsedAnswer = false);
    // The most bytes of one answer a log line carries: enough to read, far below a large page.
    static constexpr qint64 kLoggedBodyBytes = 64 * 1024;
};
