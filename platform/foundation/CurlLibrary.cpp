/*
 * Fills a CurlLibrary table by looking up each libcurl function by name in a library handle that
 * LazyLibrary opens once. get hands out that table, and errorText relies on it, falling back to a
 * fixed text when libcurl cannot be loaded.
 */
#include "platform/foundation/CurlLibrary.h"

#include "platform/foundation/LazyLibrary.h"

namespace platform {
namespace {

// Resolves the names one by one, and && stops at the first that fails, so the table counts as
// filled only when every pointer was found.
bool fill(void* library, CurlLibrary& curl) {
    auto resolve = [library](const char* name, auto& function) {
        return LazyLibrary::resolve(library, name, function);
    };
    return resolve("curl_global_init", curl.global_init) &&
           resolve("curl_global_cleanup", curl.global_cleanup) && resolve("curl_easy_init", curl.easy_init) &&
           resolve("curl_easy_setopt", curl.easy_setopt) && resolve("curl_easy_getinfo", curl.easy_getinfo) &&
           resolve("curl_easy_cleanup", curl.easy_cleanup) &&
           resolve("curl_easy_strerror", curl.easy_strerror) && resolve("curl_multi_init", curl.multi_init) &&
           resolve("curl_multi_add_handle", curl.multi_add_handle) &&
           resolve("curl_multi_remove_handle", curl.multi_remove_handle) &&
           resolve("curl_multi_perform", curl.multi_perform) && resolve("curl_multi_poll", curl.multi_poll) &&
           resolve("curl_multi_wakeup", curl.multi_wakeup) &&
           resolve("curl_multi_info_read", curl.multi_info_read) &&
           resolve("curl_multi_cleanup", curl.multi_cleanup) && resolve("curl_share_init", curl.share_init) &&
           resolve("curl_share_setopt", curl.share_setopt) &&
           resolve("curl_share_cleanup", curl.share_cleanup) &&
           resolve("curl_slist_append", curl.slist_append) &&
           resolve("curl_slist_free_all", curl.slist_free_all);
}

} // namespace

const CurlLibrary* CurlLibrary::get() {
    // libcurl's interface version 4, the name the program loader would look for.
    return LazyLibrary::table<CurlLibrary>("libcurl.so.4", fill);
}

// Goes through get, so the first call may be the one that loads the library.
const char* CurlLibrary::errorText(CURLcode code) {
    const CurlLibrary* curl = get();
    return curl ? curl->easy_strerror(code) : "curl error";
}

} // namespace platform
