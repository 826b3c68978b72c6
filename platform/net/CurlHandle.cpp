#include "platform/net/CurlHandle.h"

#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/CurlTransfer.h"

#include <mutex>
#include <string>
#include <vector>

namespace net {

namespace {

// The body collected whole, for get().
class Collector : public CurlTransfer {
public:
    base::Bytes body;

private:
    void bodyReceived(std::span<const uint8_t> chunk) override { body.insert(body.end(), chunk.begin(), chunk.end()); }
};

// Idle handles for reuse, their options cleared.
class IdleHandles {
public:
    static IdleHandles& sharedInstance() {
        static base::NoDestructor<IdleHandles> idle; // handles stay until exit, as the network thread does
        // Each test starts with fresh handles, as a new process would.
        static const base::ResetRegistry::Registration reset("net::IdleHandles", [] { idle->clear(); });
        return *idle;
    }
    void clear() {
        std::vector<CURL*> handles;
        {
            std::lock_guard lock(mutex_);
            handles.swap(handles_);
        }
        if (const auto* curl = CurlLibrary::get()) {
            for (CURL* handle : handles) {
                curl->easy_cleanup(handle);
            }
        }
    }
    CURL* take() {
        std::lock_guard lock(mutex_);
        if (handles_.empty()) {
            return nullptr;
        }
        CURL* handle = handles_.back();
        handles_.pop_back();
        return handle;
    }
    // False when enough are idle: the caller frees it.
    bool give(CURL* handle) {
        std::lock_guard lock(mutex_);
        if (handles_.size() >= kMostIdle) {
            return false;
        }
        handles_.push_back(handle);
        return true;
    }

private:
    static constexpr size_t kMostIdle = 8;
    std::mutex mutex_;
    std::vector<CURL*> handles_;
};

} // namespace

CurlHandle::CurlHandle() : curl_(CurlLibrary::get()) {
    if (curl_) {
        handle_ = curl_->easy_init();
    }
    if (handle_) {
        curl_->easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    }
}

CurlHandle::CurlHandle(Reused) : curl_(CurlLibrary::get()), reused_(true) {
    if (curl_) {
        handle_ = IdleHandles::sharedInstance().take();
        if (!handle_) {
            handle_ = curl_->easy_init();
        }
    }
    if (handle_) {
        curl_->easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    }
}

CurlHandle::~CurlHandle() {
    if (!handle_) {
        return;
    }
    if (reused_) {
        // Nothing of this owner's (callbacks, their data, header lists) stays set on it.
        curl_->easy_reset(handle_);
        if (IdleHandles::sharedInstance().give(handle_)) {
            return;
        }
    }
    curl_->easy_cleanup(handle_);
}

int CurlHandle::perform() {
    return handle_ ? curl_->easy_perform(handle_) : CURLE_FAILED_INIT;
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
        handle.curl_->easy_setopt(handle.raw(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
        handle.curl_->easy_setopt(handle.raw(), CURLOPT_ERRORBUFFER, errorText);
    }
    const int code = handle.perform();
    if (handle.valid()) {
        handle.curl_->easy_setopt(handle.raw(), CURLOPT_ERRORBUFFER, nullptr);
    }
    HttpResponse response;
    if (code != CURLE_OK) {
        response.error = errorText[0] ? std::string(errorText) : CurlTransfer::describeResult(code);
        base::log(base::LogLevel::Debug, "GET " + std::string(url) + " failed: " + response.error);
        return response;
    }
    response = collector.takeResponseHead();
    response.body = std::move(collector.body);
    return response;
}

} // namespace net
