#pragma once
// The libcurl side of one HTTP transfer, the same for every HTTP client of the process (the engine and the
// streaming connections on the network thread, the synchronous GET): the request set on an easy
// handle, the response head read from its header lines, the body and the progress handed to the owner, and a
// failed libcurl result turned into a URL-loading error.
//
// The owner derives from it, overrides the steps it needs, calls configure() and then runs the handle its own
// way (CurlHandle::perform, or NetworkThread's multi handle). The steps run on the thread that runs the handle.
//
//     class Download : public net::CurlTransfer {
//         void bodyReceived(std::span<const uint8_t> chunk) override { ... }
//     };
//     Download download;
//     download.configure(handle, request);
//     const int result = handle.perform();
//     ... result == 0 ? download.responseHead() : net::CurlTransfer::errorForResult(result, request.url) ...
//
// What every transfer does: the body bounded by the request's maxBodyBytes (decoded); redirects followed; no
// library time-outs (the owner's IdleTimeout on base::Clock
// ends a stalled transfer); the peer's TLS certificate and host name verified; the cookies of
// CookieStore::sharedInstance() for the URL; no "Expect: 100-continue" wait, which runs on a real-time timer.
//
// The transfer object, the request and its body must outlive the transfer: libcurl keeps pointers to them.
// Not for: running the handle, threads, queues, time-outs.

#include "platform/net/Error.h"
#include "platform/net/UrlRequest.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

typedef void CURL;
struct curl_slist;

namespace net {

class CurlHandle;
struct CurlLibrary;

class CurlTransfer {
public:
    struct Options {
        // Every encoding libcurl can inflate is accepted; the body arrives inflated.
        bool acceptCompressed = false;
        // A POST redirected with 301, 302 or 303 is sent again as a POST with its body.
        bool keepPostOnRedirect = false;
    };

    CurlTransfer();
    virtual ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Resets the handle (its connections stay open) and sets the request on it, with this object receiving
    // its header lines, body and progress. Methods other than GET and HEAD send the body when there is one; a
    // POST without one sends an empty body.
    void configure(CurlHandle& handle, const UrlRequest& request, Options options);
    void configure(CurlHandle& handle, const UrlRequest& request);

    // The head of the latest response: its header fields as they arrived, and the status, the URL it came
    // from (after redirects) and the announced length as the handle reports them now. The transfer's thread.
    UrlResponse responseHead() const;
    // The same once the transfer has ended, its header fields moved out rather than copied.
    UrlResponse takeResponseHead();

    // The URL-loading error of a failed libcurl result (a CURLcode) for the URL.
    static Error errorForResult(int curlCode, std::string_view url);
    // libcurl's words for a result; without libcurl, why it could not be opened.
    static std::string describeResult(int curlCode);
    // The same for this transfer: DataLengthExceedsMaximum when its body passed the request's cap.
    Error errorForTransfer(int curlCode, std::string_view url) const;
    // The body passed (or announced more than) the request's maxBodyBytes; the transfer stopped there.
    bool bodyTooLarge() const { return tooLarge_; }
    // The kURLErrorDomain code of a libcurl result.
    static URLErrorCode errorCodeForResult(int curlCode);

protected:
    // True once the owner gives the transfer up: it stops at its next callback.
    virtual bool stopRequested() const { return false; }
    // A header line, body bytes or progress in either direction: the transfer is alive.
    virtual void bytesMoved() {}
    // The head of the final response is complete (not an interim one, nor a redirect being followed); its
    // body comes next.
    virtual void headReceived() {}
    // The next bytes of the body.
    virtual void bodyReceived(std::span<const uint8_t> chunk) = 0;
    // Bytes sent (upload) or received so far, of `total` (0 while unknown); called when the count changes.
    virtual void progressed(bool /*upload*/, int64_t /*now*/, int64_t /*total*/) {}

private:
    // libcurl's callbacks, which hand on to the steps above.
    struct Callbacks;
    // Sets what the handle reports on the head.
    void completeHead(UrlResponse& head) const;
    struct SlistDeleter {
        void operator()(curl_slist* list) const;
    };

    const CurlLibrary* library_ = nullptr;
    CURL* curl_ = nullptr;
    std::unique_ptr<curl_slist, SlistDeleter> headerList_;
    // The URL asked for and the fields of the head being read (cleared when a new response begins).
    UrlResponse head_;
    int64_t lastUp_ = -1;
    int64_t lastDown_ = -1;
    // Bytes the header or body callbacks took since the last progress report: they were counted as they came.
    bool tookBytes_ = false;
    int64_t maxBodyBytes_ = 0;
    bool expectsBody_ = true; // not a HEAD request
    int64_t bodyBytes_ = 0;
    bool tooLarge_ = false;
};

} // namespace net
