#include "platform/foundation/HttpNetworkThread.h"

#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/HttpAnswer.h"
#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/MainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <chrono>
#include <condition_variable>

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

// The first request of a launch is made before the first frame. Loading libcurl and setting up
// TLS right then, even off the main thread, would hold the program loader's lock and share the
// processor while the main thread loads and paints that frame. So the network thread starts on
// them once the first frame is painted; at once in a program that paints nothing, and after
// longestWait at the latest, whatever the main thread is doing.
class LoadingGate : public QObject {
public:
    static LoadingGate& shared() {
        static LoadingGate gate;
        return gate;
    }
    // Main thread.
    void openAfterFirstFrame() {
        std::call_once(m_watch, [this] {
            auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
            if (app) {
                app->installEventFilter(this);
            } else {
                open();
            }
        });
    }
    // Network thread: returns once the gate is open, the wait is over, or `stop` says so.
    void wait(const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, longestWait, [&] { return m_open || stop.load(); });
    }
    void wakeWaiters() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: once this paint and the rest of its frame are done.
            QMetaObject::invokeMethod(
                this, [this] { open(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr std::chrono::milliseconds longestWait{200};
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    std::once_flag m_watch;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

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
    const CurlLibrary& curl = *CurlLibrary::get();
    const size_t bytes = size * count;
    if (!transfer->sized) {
        // The first bytes of the body: the headers are in, so a declared length is known. One
        // past the cap ends the transfer before anything is kept.
        transfer->sized = true;
        curl_off_t declared = -1;
        curl.easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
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
        LoadingGate::shared().openAfterFirstFrame();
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

HttpNetworkThread::HttpNetworkThread() : m_thread([this] { run(); }) {}

HttpNetworkThread::~HttpNetworkThread() {
    m_stop.store(true);
    wake();
    LoadingGate::shared().wakeWaiters();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Transfers never handed to curl are dropped with the thread.
    m_pending.clear();
}

void HttpNetworkThread::wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_wakeable) {
        m_curl->multi_wakeup(m_multi);
    }
}

void HttpNetworkThread::start(std::unique_ptr<HttpTransfer> transfer) {
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_unavailable) {
            m_pending.push_back(std::move(transfer));
            queued = true;
        }
    }
    if (!queued) {
        failUnavailable(std::move(transfer));
        return;
    }
    // Before curl is up there is nothing to wake: the thread takes the queue once it is.
    wake();
}

void HttpNetworkThread::failUnavailable(std::unique_ptr<HttpTransfer> transfer) {
    const QString url = transfer->failingUrl;
    deliver(
        std::move(transfer),
        HttpAnswer::failure(HttpErrorUnknown, url, QStringLiteral("libcurl could not be loaded or set up")));
}

void HttpNetworkThread::run() {
    // Loading libcurl and setting up TLS happen here, beside the main thread, once the first
    // frame is out: the start-up does not wait for them.
    LoadingGate::shared().wait(m_stop);
    if (m_stop.load()) {
        return;
    }
    m_curl = CurlLibrary::get();
    if (!m_curl || m_curl->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::deque<std::unique_ptr<HttpTransfer>> refused;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_unavailable = true;
            refused.swap(m_pending);
        }
        for (auto& transfer : refused) {
            failUnavailable(std::move(transfer));
        }
        m_curl = nullptr;
        return;
    }
    m_share = m_curl->share_init();
    // Every transfer runs on this one thread, so the share needs no lock callbacks.
    m_curl->share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    m_multi = m_curl->multi_init();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wakeable = true;
    }
    while (!m_stop.load()) {
        addPending();
        int running = 0;
        m_curl->multi_perform(m_multi, &running);
        finishDone();
        m_curl->multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers still in flight are dropped: the main loop that would run their handlers is ending.
    for (CURL* easy : m_running) {
        HttpTransfer* transfer = nullptr;
        m_curl->easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        m_curl->multi_remove_handle(m_multi, easy);
        m_curl->easy_cleanup(easy);
        delete transfer;
    }
    m_running.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wakeable = false;
    }
    m_curl->multi_cleanup(m_multi);
    m_curl->share_cleanup(m_share);
    m_curl->global_cleanup();
}

void HttpNetworkThread::addPending() {
    std::deque<std::unique_ptr<HttpTransfer>> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_pending);
    }
    for (auto& owned : batch) {
        HttpTransfer* t = owned.get();
        CURL* easy = m_curl->easy_init();
        if (!easy) {
            deliver(std::move(owned), HttpAnswer::failure(HttpErrorUnknown, t->failingUrl,
                                                          QStringLiteral("curl_easy_init failed")));
            continue;
        }
        m_curl->easy_setopt(easy, CURLOPT_PRIVATE, t);
        t->easy = easy;
        m_curl->easy_setopt(easy, CURLOPT_URL, t->url.constData());
        // The path goes out as written: the service answers at "//auth/...".
        m_curl->easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
        // The service is reached over HTTPS only; nothing else (file:, plain http:) is ever fetched.
        m_curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        m_curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        m_curl->easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        m_curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The time-out is the longest silence, not the whole transfer: a connection that does not
        // come up in time, or a transfer that moves no byte for that long, fails; a large answer
        // that keeps coming completes.
        m_curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, t->silenceSeconds);
        m_curl->easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        m_curl->easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, t->silenceSeconds);
        // Curl sends a request again, once, when a kept-alive connection closes before the answer.
        // Only a GET may arrive twice; anything else gets a connection of its own.
        if (t->freshConnection) {
            m_curl->easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        }
        m_curl->easy_setopt(easy, CURLOPT_SHARE, m_share);
        m_curl->easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // cookie engine on, in memory only
        m_curl->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        m_curl->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!t->caBlob.isEmpty()) {
            // Added to the system store, which curl still loads.
            curl_blob blob{t->caBlob.data(), static_cast<size_t>(t->caBlob.size()), CURL_BLOB_COPY};
            m_curl->easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
        m_curl->easy_setopt(easy, CURLOPT_USERAGENT, t->userAgent.constData());
        curl_slist* headers = nullptr;
        for (const QByteArray& line : t->headers) {
            headers = m_curl->slist_append(headers, line.constData());
        }
        m_curl->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        m_curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receive);
        m_curl->easy_setopt(easy, CURLOPT_WRITEDATA, t);
        // Curl's own account of a failure (host, port, the TLS reason) goes to the log.
        m_curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, t->curlMessage);
        if (t->hasBody) {
            m_curl->easy_setopt(easy, CURLOPT_POST, 1L);
            m_curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
            m_curl->easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.constData());
        } else {
            m_curl->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        if (t->method != "GET" && t->method != "POST") {
            m_curl->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t->method.constData());
        }
        t->headerList = headers;
        owned.release(); // owned by the handle (CURLOPT_PRIVATE) from here on
        m_running.insert(easy);
        if (m_curl->multi_add_handle(m_multi, easy) != CURLM_OK) {
            finish(easy, CURLE_FAILED_INIT);
        }
    }
}

void HttpNetworkThread::finishDone() {
    int left = 0;
    while (CURLMsg* message = m_curl->multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            finish(message->easy_handle, message->data.result);
        }
    }
}

void HttpNetworkThread::finish(void* handle, int curlCode) {
    CURL* easy = handle;
    HttpTransfer* raw = nullptr;
    m_curl->easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    std::unique_ptr<HttpTransfer> transfer(raw);
    long status = 0;
    m_curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* contentType = nullptr;
    m_curl->easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    const QByteArray type = contentType ? QByteArray(contentType) : QByteArray();
    m_curl->multi_remove_handle(m_multi, easy);
    m_curl->easy_cleanup(easy);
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
