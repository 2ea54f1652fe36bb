#pragma once

#include <curl/curl.h>

namespace platform {

// The libcurl functions the network thread calls, looked up in libcurl when it is first needed
// instead of at program start. libcurl brings some thirty libraries with it (TLS, compression,
// name and proxy look-ups); loading and relocating them cost the start-up more than its first
// frame does, and the first frame needs none of them. The network thread loads it when it starts.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;

    // The library, loaded on the first call (from any thread; later calls wait for the first);
    // nullptr when it cannot be loaded or lacks a function, which is logged once.
    static const CurlLibrary* get();
    // curl's own text for a result code; a plain "curl error N" when the library is not loaded.
    static const char* errorText(CURLcode code);
};

} // namespace platform
