#pragma once
// An HTTP request as every HTTP client of the process describes it, and the head of its response: plain
// values, copied freely. CurlTransfer turns a request into a libcurl transfer; UrlConnection streams one; the
// HTTP engine's requests and responses extend them.

#include "platform/base/Value.h"
#include "platform/net/HttpResponse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

struct UrlRequest {
    std::string url;
    std::string httpMethod = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent for methods other than GET and HEAD; a POST without one sends an empty body.
    std::optional<base::Bytes> body;
    // Seconds without a byte moving, on base::Clock, before the transfer fails with TimedOut.
    double timeoutInterval = 60.0;
    // The web layer's shared URL cache is neither asked nor offered the answer (a reload past the cache).
    bool ignoresSharedCache = false;
};

// The head of the last response (after redirects): status and headers, with an empty body and no error.
struct UrlResponse : HttpResponse {
    std::string url; // where the response came from
    // The announced Content-Length; -1 when none was announced.
    int64_t expectedContentLength = -1;
};

} // namespace net
