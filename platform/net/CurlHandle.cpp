#include "platform/net/CurlHandle.h"

#include "platform/base/Log.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace net {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collectBody(char* data, size_t size, size_t count, void* context) {
    auto* response = static_cast<HttpResponse*>(context);
    const size_t length = size * count;
    response->body.insert(response->body.end(), reinterpret_cast<uint8_t*>(data),
                          reinterpret_cast<uint8_t*>(data) + length);
    return length;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

size_t collectHeader(char* data, size_t size, size_t count, void* context) {
    auto* response = static_cast<HttpResponse*>(context);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        response->headers.clear(); // a new response begins: keep only the last one's headers
        return length;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        response->headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                       std::string(trimmed(line.substr(colon + 1))));
    }
    return length;
}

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

void CurlHandle::setUrl(std::string_view url) {
    if (handle_) {
        curl_easy_setopt(handle_, CURLOPT_URL, std::string(url).c_str());
    }
}

void CurlHandle::setTimeout(double seconds) {
    if (handle_) {
        curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(seconds * 1000));
    }
}

void CurlHandle::setFollowRedirects(bool follow) {
    if (handle_) {
        curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    }
}

HttpResponse CurlHandle::perform() {
    HttpResponse response;
    if (!handle_) {
        response.error = "no curl handle";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &response);
    const CURLcode code = curl_easy_perform(handle_);
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        response.error = errorText[0] ? errorText : curl_easy_strerror(code);
        response.status = 0;
        return response;
    }
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

HttpResponse CurlHandle::get(std::string_view url, double timeoutSeconds) {
    CurlHandle handle;
    handle.setUrl(url);
    handle.setTimeout(timeoutSeconds);
    handle.setFollowRedirects(true);
    HttpResponse response = handle.perform();
    if (!response.error.empty()) {
        base::log(base::LogLevel::Debug, "GET " + std::string(url) + " failed: " + response.error);
    }
    return response;
}

} // namespace net
