#pragma once
// One libcurl easy handle, owned, with the response collected into an HttpResponse. The HTTP engine sets its
// own options on top (method, body, headers) through raw(); get() is the small synchronous GET that tools such
// as the network diagnosis use.
//
// A handle is used by one thread at a time. Not for: connection pooling, asynchronous transfers (the engine
// runs handles on its operation queue).

#include "platform/net/HttpResponse.h"

#include <memory>
#include <string_view>

typedef void CURL;

namespace net {

class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    bool valid() const { return handle_ != nullptr; }
    CURL* raw() const { return handle_; }

    void setUrl(std::string_view url);
    void setTimeout(double seconds);
    void setFollowRedirects(bool follow);

    // Runs the transfer on the calling thread. Only the last response's headers are kept when redirects or
    // interim responses come first.
    HttpResponse perform();

    // A plain GET that follows redirects; the whole exchange within the time-out.
    static HttpResponse get(std::string_view url, double timeoutSeconds = 50.0);

private:
    CURL* handle_ = nullptr;
};

} // namespace net
