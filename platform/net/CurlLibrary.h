#pragma once
// libcurl, opened by the process's first HTTP transfer (or URL or cookie date it parses) instead of at the
// program's start: it brings some 25 libraries of its own, which the loader would otherwise map and relocate
// before the first frame. The table holds the functions the client calls; call them through it, never by
// their bare names (a program that links libcurl itself still works, as the library is the same).
//
//     const net::CurlLibrary* curl = net::CurlLibrary::get();
//     if (!curl) { ... net::CurlLibrary::failure() says why ... }
//     CURL* easy = curl->easy_init();
//
// Not for: holding handles (CurlHandle), or anything but libcurl.

#include "platform/base/SharedLibrary.h"

#include <curl/curl.h>

#include <string>

namespace net {

struct CurlLibrary : base::OpenedLibrary<CurlLibrary> {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_getdate) getdate = nullptr;

    // Opened and initialised by get()'s first caller.
    static base::Result<CurlLibrary> open();
    static constexpr const char* kWithout = "network: no HTTP";
};

} // namespace net
