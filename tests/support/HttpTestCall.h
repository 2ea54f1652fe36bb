#pragma once

#include "platform/foundation/HttpClient.h"

#include <QByteArray>
#include <QString>

namespace tally::testsupport {

// What came back from one request sent through the real client.
struct HttpOutcome {
    int successCalls = 0;
    int failureCalls = 0;
    bool onMainThread = true; // every handler call ran on the main thread
    QByteArray body;
    platform::HttpError error;
    bool finished() const { return successCalls + failureCalls > 0; }
};

// Sends one request through platform::HttpClient and spins the event loop until a handler ran
// (or waitMs passed).
class HttpTestCall {
public:
    static HttpOutcome run(const QByteArray& method, const QString& url,
                           const platform::ParameterSet& parameters = {},
                           const platform::HttpRequestOptions& options = {}, int waitMs = 20'000);
};

} // namespace tally::testsupport
