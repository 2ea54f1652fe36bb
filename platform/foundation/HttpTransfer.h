#pragma once

#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// One request on its way through the network thread: what to send, what came back, and the two
// handlers. The handlers are only moved, never called, off the main thread.
struct HttpTransfer {
    // What to send (filled on the main thread before the transfer is handed over).
    QByteArray method;
    QByteArray url;     // full URL with the query, byte for byte
    QString failingUrl; // the URL without its query, for error reports
    QByteArray body;    // form or JSON body; unused for GET and DELETE
    bool hasBody = false;
    QList<QByteArray> headers; // "Name: value" lines, plus the empty ones that remove curl's own
    QByteArray userAgent;
    QByteArray caBlob;            // extra trusted CAs (PEM), empty when there are none
    long silenceSeconds = 60;     // connect time-out, and the longest stretch without progress
    bool freshConnection = false; // never on a reused connection, so never resent by curl
    bool parseJsonAnswer = false;
    bool acceptAnyContentType = false;
    qint64 maxAnswerBytes = HttpClient::maxAnswerBytes;
    HttpClient::Success success;
    HttpClient::Failure failure;

    // What came back (filled on the network thread).
    QByteArray received; // with room for the JSON reader's padding behind the last byte
    bool tooLarge = false;
    bool sized = false;                     // the room for a declared length was made
    void* easy = nullptr;                   // the curl handle running this transfer (network thread only)
    char curlMessage[CURL_ERROR_SIZE] = {}; // curl's text for a failure, for the log

    // The header list given to curl; it must live as long as the easy handle.
    curl_slist* headerList = nullptr;

    HttpTransfer() = default;
    ~HttpTransfer() {
        if (headerList) {
            CurlLibrary::get()->slist_free_all(headerList);
        }
    }
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
};

} // namespace platform
