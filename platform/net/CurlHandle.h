#pragma once
// One libcurl easy handle, owned: the connections it opens stay open between the transfers run on it. A
// CurlTransfer sets a request on it; perform() runs that on the calling thread. get() is the small synchronous
// GET that tools such as the network diagnosis use.
//
// A handle is used by one thread at a time. A reused handle (CurlHandle(kReused)) comes from, and goes back to, a
// few idle handles of the process, its options cleared: the network thread's transfers take one each, and making
// and freeing a handle cost about as much as a small call's signing. Not for: connection pooling (the network
// thread's multi handle keeps the connections), asynchronous transfers (the network thread runs handles for the
// engine and the streaming connections).

#include "platform/net/HttpResponse.h"

#include <string_view>
#include <utility>

typedef void CURL;

namespace net {

struct CurlLibrary;

class CurlHandle {
public:
    enum Reused { kReused };

    CurlHandle();
    explicit CurlHandle(Reused);
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    bool valid() const { return handle_ != nullptr; }
    CURL* raw() const { return handle_; }
    // True the first time only, while the handle holds the library's defaults (new, or reset when it went idle):
    // a transfer set on it then needs no reset of its own.
    bool takeFresh() { return std::exchange(fresh_, false); }

    // Runs the transfer set on the handle, on the calling thread: the libcurl result code (0, CURLE_OK, when
    // the exchange completed, whatever its HTTP status). Without a handle (or without libcurl),
    // CURLE_FAILED_INIT.
    int perform();

    // A plain GET that follows redirects; the whole exchange within the time-out (real time: the caller
    // waits for it). Only the last response's headers are kept when redirects or interim responses come first.
    static HttpResponse get(std::string_view url, double timeoutSeconds = 50.0);

private:
    const CurlLibrary* curl_;
    CURL* handle_ = nullptr;
    bool reused_ = false;
    bool fresh_ = true;
};

} // namespace net
