/*
 * Loads libcurl at run time, fills a table of its functions and initialises the library through
 * that same table. The caller gets either a table whose global_init succeeded or an error: the
 * loader's own when the load failed, or one carrying libcurl's words when the initialisation did.
 */
#include "platform/net/CurlLibrary.h"

namespace net {

namespace {

// The ABI name of the libcurl whose headers we build with.
constexpr const char* kSoname = "libcurl.so.4";

} // namespace

base::Result<CurlLibrary> CurlLibrary::open() {
    auto opened = base::SharedLibrary::load<CurlLibrary>(
        kSoname, "libcurl4-openssl-dev", [](base::SharedLibrary& lib, CurlLibrary& curl) {
            // Each field takes its type from curl.h but its address from the name in the string,
            // and the compiler cannot check one against the other. A wrong name here would call a
            // function through another's signature.
            lib.bind(curl.global_init, "curl_global_init");
            lib.bind(curl.easy_init, "curl_easy_init");
            lib.bind(curl.easy_cleanup, "curl_easy_cleanup");
            lib.bind(curl.easy_reset, "curl_easy_reset");
            lib.bind(curl.easy_setopt, "curl_easy_setopt");
            lib.bind(curl.easy_getinfo, "curl_easy_getinfo");
            lib.bind(curl.easy_perform, "curl_easy_perform");
            lib.bind(curl.easy_strerror, "curl_easy_strerror");
            lib.bind(curl.slist_append, "curl_slist_append");
            lib.bind(curl.slist_free_all, "curl_slist_free_all");
            lib.bind(curl.multi_init, "curl_multi_init");
            lib.bind(curl.multi_cleanup, "curl_multi_cleanup");
            lib.bind(curl.multi_add_handle, "curl_multi_add_handle");
            lib.bind(curl.multi_remove_handle, "curl_multi_remove_handle");
            lib.bind(curl.multi_perform, "curl_multi_perform");
            lib.bind(curl.multi_info_read, "curl_multi_info_read");
            lib.bind(curl.multi_poll, "curl_multi_poll");
            lib.bind(curl.multi_wakeup, "curl_multi_wakeup");
            lib.bind(curl.url, "curl_url");
            lib.bind(curl.url_cleanup, "curl_url_cleanup");
            lib.bind(curl.url_get, "curl_url_get");
            lib.bind(curl.url_set, "curl_url_set");
            lib.bind(curl.free, "curl_free");
            lib.bind(curl.getdate, "curl_getdate");
        });
    // A failed load leaves no table to use, so this return must come before the first call through
    // it.
    if (!opened) {
        return opened;
    }
    const CurlLibrary& curl = *opened;
    // Once, before any handle is made.
    if (const CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        // The code becomes text here, while the table is at hand; the error's own code is just 0.
        return base::fail(base::kLibraryDomain, 0,
                          std::string(kSoname) + " did not initialise: " + curl.easy_strerror(code));
    }
    return opened;
}

} // namespace net
