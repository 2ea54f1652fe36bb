/*
 * Sends one request through the real HTTP client and waits for it, spinning the event loop until
 * either handler has run or waitMs passes. It then returns a snapshot of what the handlers
 * recorded.
 */
#include "tests/support/HttpTestCall.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <memory>

namespace tally::testsupport {

HttpOutcome HttpTestCall::run(const QByteArray& method, const QString& url,
                              const platform::ParameterSet& parameters,
                              const platform::HttpRequestOptions& options, int waitMs) {
    // Shared with the handlers, so a handler that comes after the wait gave up writes nowhere stale.
    auto outcome = std::make_shared<HttpOutcome>();
    auto onMain = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
    platform::HttpClient::request(
        method, url, parameters, options,
        [outcome, onMain](const QByteArray& body) {
            ++outcome->successCalls;
            // Stays true only while every handler call so far ran on the application's main
            // thread; one call elsewhere turns it false for good.
            outcome->onMainThread = outcome->onMainThread && onMain();
            outcome->body = body;
        },
        [outcome, onMain](const platform::HttpError& error) {
            ++outcome->failureCalls;
            outcome->onMainThread = outcome->onMainThread && onMain();
            outcome->error = error;
        });
    (void)QTest::qWaitFor([&] { return outcome->finished(); }, waitMs);
    // Returns a copy. After a timeout, finished() is false and both counts are 0, and a handler
    // that runs later changes only the shared object, not this result.
    return *outcome;
}

} // namespace tally::testsupport
