#include "platform/foundation/CurlLibrary.h"

#include "platform/foundation/Log.h"

#include <dlfcn.h>
#include <mutex>

namespace platform {
namespace {

// The name the program loader would look for: libcurl's interface version 4.
constexpr const char* libraryName = "libcurl.so.4";

template <typename Function> bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

const CurlLibrary* loadLibrary() {
    void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        Log::write(QStringLiteral("HttpClient: cannot load %1: %2")
                       .arg(QLatin1String(libraryName), QString::fromLocal8Bit(why ? why : "")));
        return nullptr;
    }
    // Kept for the rest of the run: curl's global state lives in it.
    static CurlLibrary curl;
    const bool complete = resolve(handle, "curl_global_init", curl.global_init) &&
                          resolve(handle, "curl_global_cleanup", curl.global_cleanup) &&
                          resolve(handle, "curl_easy_init", curl.easy_init) &&
                          resolve(handle, "curl_easy_setopt", curl.easy_setopt) &&
                          resolve(handle, "curl_easy_getinfo", curl.easy_getinfo) &&
                          resolve(handle, "curl_easy_cleanup", curl.easy_cleanup) &&
                          resolve(handle, "curl_easy_strerror", curl.easy_strerror) &&
                          resolve(handle, "curl_multi_init", curl.multi_init) &&
                          resolve(handle, "curl_multi_add_handle", curl.multi_add_handle) &&
                          resolve(handle, "curl_multi_remove_handle", curl.multi_remove_handle) &&
                          resolve(handle, "curl_multi_perform", curl.multi_perform) &&
                          resolve(handle, "curl_multi_poll", curl.multi_poll) &&
                          resolve(handle, "curl_multi_wakeup", curl.multi_wakeup) &&
                          resolve(handle, "curl_multi_info_read", curl.multi_info_read) &&
                          resolve(handle, "curl_multi_cleanup", curl.multi_cleanup) &&
                          resolve(handle, "curl_share_init", curl.share_init) &&
                          resolve(handle, "curl_share_setopt", curl.share_setopt) &&
                          resolve(handle, "curl_share_cleanup", curl.share_cleanup) &&
                          resolve(handle, "curl_slist_append", curl.slist_append) &&
                          resolve(handle, "curl_slist_free_all", curl.slist_free_all);
    if (!complete) {
        Log::write(QStringLiteral("HttpClient: %1 lacks a function the client needs")
                       .arg(QLatin1String(libraryName)));
        return nullptr;
    }
    return &curl;
}

} // namespace

const CurlLibrary* CurlLibrary::get() {
    static std::once_flag once;
    static const CurlLibrary* library = nullptr;
    std::call_once(once, [] { library = loadLibrary(); });
    return library;
}

const char* CurlLibrary::errorText(CURLcode code) {
    const CurlLibrary* curl = get();
    return curl ? curl->easy_strerror(code) : "curl error";
}

} // namespace platform
