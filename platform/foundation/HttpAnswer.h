#pragma once

#include "platform/foundation/HttpClient.h"

#include <QByteArray>
#include <optional>

namespace platform {

// Decides what a finished transfer means for the caller: the acceptance rules for an answer, and
// the error a transport failure reports. Pure functions, safe on any thread.
class HttpAnswer {
public:
    // Tests an answer in the agreed order: unacceptable media type with a body, then the status,
    // then (when asked) the body as JSON. Nothing means the success handler gets the body.
    static std::optional<HttpError> check(int status, const QByteArray& contentType, const QByteArray& body,
                                          bool parseJson, const QString& failingUrl,
                                          bool anyMediaType = false);
    // The error for a curl result code (anything but CURLE_OK): a Chinese text for the user by the
    // kind of failure; curl's code, its text and curlMessage (its error buffer) go to the detail.
    static HttpError transportError(int curlCode, const QString& failingUrl,
                                    const QString& curlMessage = QString());
    // A failure of one of our own codes (HttpErrorCode), with the text the user reads for it.
    static HttpError failure(int code, const QString& failingUrl, const QString& detail);
    // What the user reads for one of our own codes; transport failures speak the app's language.
    static QString failureText(int code);
    // The media type of a Content-Type value: before any parameter, trimmed, lower case.
    static QByteArray mediaType(const QByteArray& contentType);
    // English phrase for an HTTP status, in lower case ("internal server error").
    static QString statusPhrase(int status);
    static HttpError makeError(int code, const QString& description, const QString& failingUrl,
                               const QString& detail = QString());
};

} // namespace platform
