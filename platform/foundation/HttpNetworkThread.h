#pragma once

#include "platform/foundation/HttpTransfer.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

typedef void CURLM;
typedef void CURLSH;

namespace platform {

struct CurlLibrary;

// The one network thread: a curl multi handle that runs every transfer of the app, and a share
// handle that holds the app's one cookie store. Made on first use; it loads libcurl and sets up
// TLS itself, off the main thread. Stopped when the application object goes away (or at exit),
// dropping transfers still in flight. When libcurl cannot be loaded every request fails.
class HttpNetworkThread {
public:
    // The running thread, started if needed. Main thread only.
    static HttpNetworkThread& shared();
    // Stops the thread and frees everything it holds; the next shared() starts a fresh one.
    static void shutdown();

    // Queues a transfer; its outcome is handed to the main thread when it ends.
    void start(std::unique_ptr<HttpTransfer> transfer);

    ~HttpNetworkThread();
    HttpNetworkThread(const HttpNetworkThread&) = delete;
    HttpNetworkThread& operator=(const HttpNetworkThread&) = delete;

private:
    HttpNetworkThread();
    void run();
    void wake();
    static void failUnavailable(std::unique_ptr<HttpTransfer> transfer);
    void addPending();
    void finishDone();
    void finish(void* easy, int curlCode);

    // Set by the network thread before m_wakeable; curl state is the network thread's own.
    const CurlLibrary* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    CURLSH* m_share = nullptr;
    std::mutex m_mutex;
    std::deque<std::unique_ptr<HttpTransfer>> m_pending; // guarded by m_mutex
    bool m_wakeable = false;    // guarded by m_mutex: the multi handle exists and may be woken
    bool m_unavailable = false; // guarded by m_mutex: libcurl could not be loaded
    std::set<void*> m_running;  // easy handles on the multi; network thread only
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace platform
