#include "platform/net/CurlHandle.h"

#include "platform/base/Log.h"
#include "platform/net/CurlTransfer.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace net {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body collected whole, for get().
class Collector : public CurlTransfer {
public:
    base::Bytes body;

private:
    void bodyReceived(std::span<const uint8_t> chunk) override { body.insert(body.end(), chunk.begin(), chunk.end()); }
};

} // namespace

CurlHandle::CurlHandle() {
    initialiseOnce();
    handle_ = curl_easy_init();
    if (handle_) {
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    }
}

CurlHandle::~CurlHandle() {
    if (handle_) {
        curl_easy_cleanup(handle_);
    }
}

int CurlHandle::perform() {
    return handle_ ? curl_easy_perform(handle_) : CURLE_FAILED_INIT;
}

HttpResponse CurlHandle::get(std::string_view url, double timeoutSeconds) {
    CurlHandle handle;
    UrlRequest request;
    request.url = std::string(url);
    Collector collector;
    collector.configure(handle, request);
    char errorText[CURL_ERROR_SIZE] = {};
    if (handle.valid()) {
        // Here the caller waits on its own thread, with no run loop: libcurl's clock bounds the exchange.
        curl_easy_setopt(handle.raw(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
        curl_easy_setopt(handle.raw(), CURLOPT_ERRORBUFFER, errorText);
    }
    const int code = handle.perform();
    if (handle.valid()) {
        curl_easy_setopt(handle.raw(), CURLOPT_ERRORBUFFER, nullptr);
    }
    HttpResponse response;
    if (code != CURLE_OK) {
        response.error = errorText[0] ? errorText : curl_easy_strerror(static_cast<CURLcode>(code));
        base::log(base::LogLevel::Debug, "GET " + std::string(url) + " failed: " + response.error);
        return response;
    }
    response = collector.responseHead();
    response.body = std::move(collector.body);
    return response;
}

} // namespace net
