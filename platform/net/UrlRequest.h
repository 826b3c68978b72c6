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

// The most body bytes, as decoded, that each kind of reply may bring: far above anything the network sends
// of its kind, far below what would exhaust the device's memory.
struct ReplyCaps {
    static constexpr int64_t kApi = int64_t(16) << 20;      // JSON replies of the API hosts
    static constexpr int64_t kPage = int64_t(16) << 20;     // documents and scripts of web pages
    static constexpr int64_t kPicture = int64_t(32) << 20;  // pictures, animated ones included
    static constexpr int64_t kVoice = int64_t(8) << 20;     // voice messages, feed audio
    static constexpr int64_t kDownload = int64_t(64) << 20; // packages and other files
};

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
    // The most body bytes taken, counted as they arrive, decoded: a body that passes it (or announces more)
    // ends the transfer with DataLengthExceedsMaximum, and nothing past it is kept.
    int64_t maxBodyBytes = ReplyCaps::kDownload;
};

// The head of the last response (after redirects): status and headers, with an empty body and no error.
struct UrlResponse : HttpResponse {
    std::string url; // where the response came from
    // The announced Content-Length; -1 when none was announced.
    int64_t expectedContentLength = -1;
};

} // namespace net
