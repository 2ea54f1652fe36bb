/*
 * Checks a request on the main thread, turns it into an HttpTransfer (address, headers, body,
 * limits, handlers) and hands that to the shared HttpNetworkThread. A request refused here never
 * reaches that thread; its failure handler is posted to the main queue instead. Extra trusted
 * certificates come from the build setting and from a test path guarded by a mutex, and are read
 * from disk for each request.
 */
#include "platform/foundation/HttpClient.h"

#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/HttpAnswer.h"
#include "platform/foundation/HttpHeaders.h"
#include "platform/foundation/HttpNetworkThread.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cmath>

namespace platform {
namespace {

// Guards additionalCaFile, which the test seam writes and every request reads.
QMutex seamMutex;
QString additionalCaFile; // guarded by seamMutex

QByteArray readCaFile(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Only the path is logged: certificates are public, but there is nothing to gain from more.
        Log::write(QStringLiteral("HttpClient: cannot read the trusted CA file %1").arg(path));
        return {};
    }
    QByteArray pem = file.readAll();
    // Each file ends in a newline, so joining two files cannot run the last line of one into the
    // first line of the next.
    if (!pem.endsWith('\n')) {
        pem.append('\n');
    }
    return pem;
}

QByteArray extraTrustedCas() {
    QString seam;
    {
        QMutexLocker lock(&seamMutex);
        // Copied under the lock and read afterwards, so no file is read while the mutex is held.
        seam = additionalCaFile;
    }
    // Either part may be empty; with neither file set, the result is empty.
    return readCaFile(BuildSettings::extraCaFile()) + readCaFile(seam);
}

// The address without its query: what error reports may show.
QString withoutQuery(const QString& url) {
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    return mark < 0 ? url : url.left(mark);
}

// The silence window in whole seconds (the network's low-speed check counts in seconds).
long silenceSeconds(double seconds) {
    // Non-finite, zero or negative values fall back to 60. Others are capped at a day and rounded
    // up, so 2.3 gives 3 and 0.2 gives 1.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 60;
    }
    return static_cast<long>(std::ceil(std::min(seconds, 24.0 * 3600.0)));
}

void failSoon(HttpClient::Failure failure, HttpError error) {
    // Posted rather than called, so the handler runs on the main thread after request has
    // returned.
    MainQueue::async([failure = std::move(failure), error = std::move(error)] {
        if (failure) {
            failure(error);
        }
    });
}

} // namespace

QString HttpError::fullDescription() const {
    QString text = QStringLiteral("%1 error %2: %3").arg(domain).arg(code).arg(localizedDescription);
    if (!detail.isEmpty()) {
        text += QStringLiteral(" [%1]").arg(detail);
    }
    if (!failingUrl.isEmpty()) {
        text += QStringLiteral(" (%1)").arg(failingUrl);
    }
    return text;
}

void HttpClient::request(const QByteArray& method, const QString& url, const ParameterSet& parameters,
                         const HttpRequestOptions& options, Success success, Failure failure) {
    auto transfer = std::make_unique<HttpTransfer>();
    transfer->failingUrl = withoutQuery(url);
    // POST and PUT carry the parameters in the body, and GET and DELETE put them in the query; any
    // other method fails before anything is sent.
    const bool bodyMethod = method == "POST" || method == "PUT";
    if (!bodyMethod && method != "GET" && method != "DELETE") {
        failSoon(
            std::move(failure),
            HttpAnswer::failure(HttpErrorUnsupportedMethod, transfer->failingUrl,
                                QStringLiteral("unsupported method %1").arg(QString::fromLatin1(method))));
        return;
    }
    const QByteArray urlBytes = url.toUtf8();
    // Curl would take a control character or a space as the end of the address or refuse it; we
    // refuse it ourselves so the failure reads the same every time.
    for (const char c : urlBytes) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and up pass, so UTF-8 text in the address is sent as it is.
        if (u <= 0x20 || u == 0x7F) {
            failSoon(std::move(failure),
                     HttpAnswer::failure(HttpErrorBadUrl, transfer->failingUrl,
                                         QStringLiteral("control character or space in the address")));
            return;
        }
    }

    transfer->method = method;
    transfer->url = urlBytes;
    transfer->headers << QByteArrayLiteral("Accept:") << QByteArrayLiteral("Expect:");
    if (bodyMethod) {
        transfer->hasBody = true;
        if (options.jsonBody) {
            transfer->body = parameters.jsonText();
            transfer->headers << QByteArrayLiteral("Content-Type: application/json");
        } else {
            transfer->body = parameters.queryText();
            transfer->headers << QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded");
        }
    } else if (!parameters.isEmpty()) {
        // An empty ParameterSet adds no '?' at all.
        transfer->url += '?' + parameters.queryText();
    }
    const QByteArray languages = HttpHeaders::acceptLanguage();
    if (!languages.isEmpty()) {
        transfer->headers << QByteArrayLiteral("Accept-Language: ") + languages;
    }
    transfer->userAgent = HttpHeaders::userAgent();
    transfer->caBlob = extraTrustedCas();
    transfer->silenceSeconds = silenceSeconds(options.timeoutSeconds);
    transfer->freshConnection = method != "GET";
    transfer->parseJsonAnswer = options.parseJsonAnswer;
    transfer->acceptAnyContentType = options.acceptAnyContentType;
    // A per-request cap can only lower the client's: 0 gives 64 MiB, 1 MB gives 1 MB, and 100 MB
    // is cut to 64 MiB.
    transfer->maxAnswerBytes =
        options.maxAnswerBytes > 0 ? std::min(options.maxAnswerBytes, maxAnswerBytes) : maxAnswerBytes;
    transfer->success = std::move(success);
    transfer->failure = std::move(failure);
    // Ownership of the transfer, handlers included, passes to the network thread here.
    HttpNetworkThread::shared().start(std::move(transfer));
}

void HttpClient::setAdditionalTrustedCaFileForTesting(const QString& pemFile) {
    QMutexLocker lock(&seamMutex);
    additionalCaFile = pemFile;
}

QByteArray HttpClient::acceptLanguageHeader() {
    return HttpHeaders::acceptLanguage();
}

QByteArray HttpClient::userAgentHeader() {
    return HttpHeaders::userAgent();
}

} // namespace platform
