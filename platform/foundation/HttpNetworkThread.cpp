#include "platform/foundation/HttpNetworkThread.h"

#include "platform/foundation/HttpAnswer.h"
#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/MainQueue.h"

#include <QCoreApplication>
#include <curl/curl.h>

namespace platform {
namespace {

std::mutex instanceMutex;
std::unique_ptr<HttpNetworkThread> instance;
bool postRoutineInstalled = false;

void stopWithApplication() {
    HttpNetworkThread::shutdown();
    std::lock_guard<std::mutex> lock(instanceMutex);
    postRoutineInstalled = false;
}

// Stops the thread at exit when no application object did it first.
struct ExitGuard {
    ~ExitGuard() { HttpNetworkThread::shutdown(); }
} exitGuard;

// Room for the answer behind its last byte, so the JSON reader can read it where it lies.
constexpr qsizetype kPadding = JsonDocument::padding;

// Makes room for `length` bytes and the padding in one allocation, so a large answer is neither
// copied while it grows nor kept twice.
void reserveFor(QByteArray& bytes, qint64 length) {
    if (bytes.data_ptr().freeSpaceAtEnd() + bytes.size() < length + kPadding) {
        bytes.reserve(static_cast<qsizetype>(length) + kPadding);
    }
}

size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<HttpTransfer*>(user);
    const size_t bytes = size * count;
    if (!transfer->sized) {
        // The first bytes of the body: the headers are in, so a declared length is known. One
        // past the cap ends the transfer before anything is kept.
        transfer->sized = true;
        curl_off_t declared = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared > transfer->maxAnswerBytes) {
            transfer->tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (declared > 0) {
            reserveFor(transfer->received, declared);
        }
    }
    if (transfer->received.size() + static_cast<qint64>(bytes) > transfer->maxAnswerBytes) {
        transfer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR; // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer->received.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

void deliver(std::unique_ptr<HttpTransfer> transfer, std::optional<HttpError> error) {
    // The handlers and the body travel to the main thread; nothing else of the transfer does.
    MainQueue::async([success = std::move(transfer->success), failure = std::move(transfer->failure),
                      body = std::move(transfer->received), error = std::move(error)] {
        if (error) {
            if (failure) {
                failure(*error);
            }
        } else if (success) {
            success(body);
        }
    });
}

} // namespace

HttpNetworkThread& HttpNetworkThread::shared() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance) {
        instance.reset(new HttpNetworkThread);
    }
    if (!postRoutineInstalled && QCoreApplication::instance()) {
        qAddPostRoutine(stopWithApplication);
        postRoutineInstalled = true;
    }
    return *instance;
}

void HttpNetworkThread::shutdown() {
    std::unique_ptr<HttpNetworkThread> old;
    {
        std::lock_guard<std::mutex> lock(instanceMutex);
        old = std::move(instance);
    }
    old.reset();
}

HttpNetworkThread::HttpNetworkThread() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_share = curl_share_init();
    // Every transfer runs on this one thread, so the share needs no lock callbacks.
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    m_thread = std::thread([this] { run(); });
}

HttpNetworkThread::~HttpNetworkThread() {
    m_stop.store(true);
    curl_multi_wakeup(m_multi);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Transfers still in flight are dropped: the main loop that would run their handlers is ending.
    for (CURL* easy : m_running) {
        HttpTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        curl_multi_remove_handle(m_multi, easy);
        curl_easy_cleanup(easy);
        delete transfer;
    }
    m_running.clear();
    m_pending.clear();
    curl_multi_cleanup(m_multi);
    curl_share_cleanup(m_share);
    curl_global_cleanup();
}

void HttpNetworkThread::start(std::unique_ptr<HttpTransfer> transfer) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(transfer));
    }
    curl_multi_wakeup(m_multi);
}

void HttpNetworkThread::run() {
    while (!m_stop.load()) {
        addPending();
        int running = 0;
        curl_multi_perform(m_multi, &running);
        finishDone();
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

void HttpNetworkThread::addPending() {
    std::deque<std::unique_ptr<HttpTransfer>> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_pending);
    }
    for (auto& owned : batch) {
        HttpTransfer* t = owned.get();
        CURL* easy = curl_easy_init();
        if (!easy) {
            deliver(std::move(owned), HttpAnswer::failure(HttpErrorUnknown, t->failingUrl,
                                                          QStringLiteral("curl_easy_init failed")));
            continue;
        }
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
        t->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, t->url.constData());
        // The path goes out as written: the service answers at "//auth/...".
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
        // The service is reached over HTTPS only; nothing else (file:, plain http:) is ever fetched.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The time-out is the longest silence, not the whole transfer: a connection that does not
        // come up in time, or a transfer that moves no byte for that long, fails; a large answer
        // that keeps coming completes.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, t->silenceSeconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, t->silenceSeconds);
        // Curl sends a request again, once, when a kept-alive connection closes before the answer.
        // Only a GET may arrive twice; anything else gets a connection of its own.
        if (t->freshConnection) {
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // cookie engine on, in memory only
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!t->caBlob.isEmpty()) {
            // Added to the system store, which curl still loads.
            curl_blob blob{t->caBlob.data(), static_cast<size_t>(t->caBlob.size()), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
        curl_easy_setopt(easy, CURLOPT_USERAGENT, t->userAgent.constData());
        curl_slist* headers = nullptr;
        for (const QByteArray& line : t->headers) {
            headers = curl_slist_append(headers, line.constData());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receive);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
        // Curl's own account of a failure (host, port, the TLS reason) goes to the log.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->curlMessage);
        if (t->hasBody) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.constData());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        if (t->method != "GET" && t->method != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t->method.constData());
        }
        t->headerList = headers;
        owned.release(); // owned by the handle (CURLOPT_PRIVATE) from here on
        m_running.insert(easy);
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
            finish(easy, CURLE_FAILED_INIT);
        }
    }
}

void HttpNetworkThread::finishDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            finish(message->easy_handle, message->data.result);
        }
    }
}

void HttpNetworkThread::finish(void* handle, int curlCode) {
    CURL* easy = handle;
    HttpTransfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    std::unique_ptr<HttpTransfer> transfer(raw);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* contentType = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    const QByteArray type = contentType ? QByteArray(contentType) : QByteArray();
    curl_multi_remove_handle(m_multi, easy);
    curl_easy_cleanup(easy);
    m_running.erase(easy);

    std::optional<HttpError> error;
    if (transfer->tooLarge) {
        error =
            HttpAnswer::failure(HttpErrorAnswerTooLarge, transfer->failingUrl,
                                QStringLiteral("the answer passed %1 bytes").arg(transfer->maxAnswerBytes));
    } else if (curlCode != CURLE_OK) {
        error = HttpAnswer::transportError(curlCode, transfer->failingUrl,
                                           QString::fromUtf8(transfer->curlMessage));
    } else {
        // The answer is read where it lies: the JSON reader needs its padding behind the last byte.
        if (!transfer->received.isEmpty()) {
            reserveFor(transfer->received, transfer->received.size());
        }
        error =
            HttpAnswer::check(static_cast<int>(status), type, transfer->received, transfer->parseJsonAnswer,
                              transfer->failingUrl, transfer->acceptAnyContentType);
    }
    deliver(std::move(transfer), std::move(error));
}

} // namespace platform
