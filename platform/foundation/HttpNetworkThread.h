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

// The one network thread: a curl multi handle that runs every transfer of the app, and a share
// handle that holds the app's one cookie store. Made on first use; stopped when the application
// object goes away (or at exit), dropping transfers still in flight.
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
    void addPending();
    void finishDone();
    void finish(void* easy, int curlCode);

    CURLM* m_multi = nullptr;
    CURLSH* m_share = nullptr;
    std::mutex m_mutex;
    std::deque<std::unique_ptr<HttpTransfer>> m_pending; // guarded by m_mutex
    std::set<void*> m_running;                           // easy handles on the multi; network thread only
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace platform
