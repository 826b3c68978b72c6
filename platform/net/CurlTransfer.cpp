/*
 * Sets one request on an easy handle and, while the handle runs, turns libcurl's callbacks into
 * the owner's steps. configure() clears what the last transfer left, sets the options and
 * registers the callbacks with this object as their user data. Header lines then fill head_, body
 * bytes count against the cap, and progress calls notice a stop request even when nothing arrives.
 * The status, final URL and length are asked of the handle itself, so the head must be read before
 * the handle is reset or set up for another request.
 */
#include "platform/net/CurlTransfer.h"

#include "platform/base/Text.h"
#include "platform/net/CookieStore.h"
#include "platform/net/CurlHandle.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/TrustSettings.h"

#include <utility>

namespace net {

void CurlTransfer::SlistDeleter::operator()(curl_slist* list) const {
    // A list was made, so the library is there.
    CurlLibrary::get()->slist_free_all(list);
}

// Static functions, as libcurl takes plain C callbacks; nested, so that they reach the transfer's
// private state. The header and body callbacks must return the byte count they were given, as
// libcurl fails the transfer on another value.
struct CurlTransfer::Callbacks {
    // libcurl calls this while it sets up a new TLS connection, before the handshake, so the extra
    // authorities count when the peer's certificate is checked.
    static CURLcode sslContext(CURL*, void* context, void*) {
        TrustSettings::addExtraAuthorities(context);
        return CURLE_OK;
    }
    // libcurl hands over one whole header line at a time, without a terminating null, so the
    // length has to bound the view. A status line starts a new head, a field line adds to it and
    // an empty line ends it.
    static size_t header(char* data, size_t size, size_t count, void* userdata) {
        auto* transfer = static_cast<CurlTransfer*>(userdata);
        const size_t length = size * count;
        transfer->tookBytes_ = true;
        transfer->bytesMoved();
        std::string_view line(data, length);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.remove_suffix(1);
        }
        if (line.starts_with("HTTP/")) {
            transfer->head_.headers.clear(); // an interim or redirect response came first
            return length;
        }
        if (line.empty()) {
            long status = 0;
            transfer->library_->easy_getinfo(transfer->curl_, CURLINFO_RESPONSE_CODE, &status);
            const bool interim = status >= 100 && status < 200;
            // Only a redirect with a Location is followed: a 302 with one is passed over here,
            // while a 304 without one is a final response and reaches headReceived().
            const bool followed = status >= 300 && status < 400 && transfer->head_.header("Location");
            if (!interim && !followed) {
                // A plain body announced past the cap is refused before a byte of it comes.
                curl_off_t announced = -1;
                transfer->library_->easy_getinfo(transfer->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
                const auto coding = transfer->head_.header("Content-Encoding");
                // Content-Length counts the bytes on the wire but the cap counts decoded ones, so
                // a compressed body is left for body() to measure. A HEAD response may announce a
                // length though no body comes, and an unknown length stays -1.
                if (transfer->expectsBody_ && announced > transfer->maxBodyBytes_ &&
                    (!coding || base::text::equalsIgnoringCase(*coding, "identity"))) {
                    transfer->tooLarge_ = true;
                    // A count other than the line's length makes libcurl end the transfer with a
                    // write error; tooLarge_ keeps the real reason.
                    return 0;
                }
                transfer->headReceived();
            }
            return length;
        }
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            transfer->head_.headers.emplace_back(base::text::trim(line.substr(0, colon)),
                                                 base::text::trim(line.substr(colon + 1)));
            if (base::text::equalsIgnoringCase(transfer->head_.headers.back().first, "Set-Cookie")) {
                // Kept for the host of the response that set it (a redirect may have moved on).
                char* current = nullptr;
                // The handle owns this string, so it is used at once and not kept.
                transfer->library_->easy_getinfo(transfer->curl_, CURLINFO_EFFECTIVE_URL, &current);
                if (current) {
                    CookieStore::sharedInstance().setCookieFromHeader(transfer->head_.headers.back().second, current);
                }
            }
        }
        return length;
    }

    static size_t body(char* data, size_t size, size_t count, void* userdata) {
        auto* transfer = static_cast<CurlTransfer*>(userdata);
        const size_t length = size * count;
        if (transfer->stopRequested()) {
            return CURL_WRITEFUNC_ERROR;
        }
        transfer->tookBytes_ = true;
        transfer->bytesMoved();
        // Counted as decoded: a small compressed body may inflate without end.
        transfer->bodyBytes_ += static_cast<int64_t>(length);
        // The chunk that crosses the cap is not delivered, even in part. With a cap of 100 and 60
        // bytes taken, a chunk of 40 passes and one of 41 ends the transfer.
        if (transfer->bodyBytes_ > transfer->maxBodyBytes_) {
            transfer->tooLarge_ = true;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer->bodyReceived(std::span(reinterpret_cast<const uint8_t*>(data), length));
        return length;
    }

    // libcurl also calls this while no data flows, which lets a stalled transfer notice a stop
    // request. A result other than 0 aborts it.
    static int progress(void* clientp, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                        curl_off_t uploadNow) {
        auto* transfer = static_cast<CurlTransfer*>(clientp);
        if (transfer->stopRequested()) {
            return 1;
        }
        // The last counts start at -1, so the first call reports both directions even when they
        // still stand at 0.
        if (uploadNow != transfer->lastUp_) {
            transfer->lastUp_ = uploadNow;
            transfer->bytesMoved();
            transfer->progressed(true, uploadNow, uploadTotal);
        }
        if (downloadNow != transfer->lastDown_) {
            transfer->lastDown_ = downloadNow;
            // Received bytes that reached no callback yet (a compressed body's) move the transfer on; those
            // the callbacks took did so when they came, and a report of them now would stamp them late.
            if (!transfer->tookBytes_) {
                transfer->bytesMoved();
            }
            transfer->progressed(false, downloadNow, downloadTotal);
        }
        // Cleared on each call, changed count or not, so the flag covers just the time since the
        // previous one.
        transfer->tookBytes_ = false;
        return 0;
    }
};

CurlTransfer::CurlTransfer() = default;

CurlTransfer::~CurlTransfer() = default;

void CurlTransfer::configure(CurlHandle& handle, const UrlRequest& request, Options options) {
    curl_ = handle.raw();
    head_ = UrlResponse();
    head_.url = request.url;
    // A reply's usual handful of header lines, taken without growing the list line by line.
    head_.headers.reserve(8);
    headerList_.reset();
    lastUp_ = -1;
    lastDown_ = -1;
    maxBodyBytes_ = request.maxBodyBytes;
    expectsBody_ = request.httpMethod != "HEAD";
    bodyBytes_ = 0;
    tooLarge_ = false;
    // The state above is already cleared, so a transfer without a handle shows an empty head and
    // no old failure. library_ may be null from here on, which is why completeHead() checks curl_
    // before using it.
    if (!curl_) {
        return;
    }
    library_ = CurlLibrary::get();
    const auto setopt = library_->easy_setopt;
    CURL* curl = curl_;
    // Options stay on a handle between transfers: after a HEAD, a leftover CURLOPT_NOBODY would
    // rob the next GET of its body.
    if (!handle.takeFresh()) {
        library_->easy_reset(curl);
    }
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a process with
    // several threads.
    setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setopt(curl, CURLOPT_URL, request.url.c_str());
    setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    if (options.keepPostOnRedirect) {
        setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    }
    if (options.acceptCompressed) {
        setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    }
    // No library time-outs: the owner's own, on base::Clock, ends a stalled transfer.
    setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 0L);
    setopt(curl, CURLOPT_TIMEOUT_MS, 0L);
    setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A cached authority store would outlive a change of the extra authorities.
    setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Callbacks::sslContext);

    const std::string& method = request.httpMethod;
    if (method == "HEAD") {
        setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        setopt(curl, CURLOPT_POST, 1L);
    } else if (method != "GET") {
        // This replaces only the method's name in the request; a body, if there is one, comes from
        // the post fields below. GET needs no option, being the default after a reset.
        setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (method != "GET" && method != "HEAD" && (request.body || method == "POST")) {
        // Never a null pointer: libcurl would read the body from the standard input instead.
        static const char kEmpty[] = "";
        const bool hasBytes = request.body && !request.body->empty();
        // The size is given outright because libcurl would otherwise measure the body as a C
        // string and cut it at its first zero byte.
        setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hasBytes ? request.body->size() : 0));
        setopt(curl, CURLOPT_POSTFIELDS,
               hasBytes ? static_cast<const void*>(request.body->data()) : static_cast<const void*>(kEmpty));
    }

    auto append = [this](const std::string& line) {
        // slist_append usually returns the head it was given, so the old pointer is released
        // first: a plain reset(next) would free the list just extended. On failure it returns null
        // and the list stays as it was, without this line.
        if (curl_slist* next = library_->slist_append(headerList_.get(), line.c_str())) {
            (void)headerList_.release();
            headerList_.reset(next);
        }
    };
    bool ownCookies = false;
    for (const auto& [name, value] : request.headers) {
        append(name + ": " + value);
        ownCookies = ownCookies || base::text::equalsIgnoringCase(name, "Cookie");
    }
    // A header, not CURLOPT_COOKIE: libcurl keeps a Cookie header from the hosts a redirect leads to.
    if (const std::string cookies = CookieStore::sharedInstance().cookieHeaderForURL(request.url);
        !ownCookies && !cookies.empty()) {
        // The store's cookies are added only when the request has no Cookie header of its own, in
        // whatever case it is spelt.
        append("Cookie: " + cookies);
    }
    // Large bodies would otherwise wait for "100 Continue" on a real-time timer.
    append("Expect:");
    // libcurl keeps this pointer rather than a copy, so it is set after the last append, and
    // headerList_ must hold the list until the transfer ends.
    setopt(curl, CURLOPT_HTTPHEADER, headerList_.get());

    setopt(curl, CURLOPT_HEADERFUNCTION, &Callbacks::header);
    setopt(curl, CURLOPT_HEADERDATA, this);
    setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::body);
    setopt(curl, CURLOPT_WRITEDATA, this);
    // Progress calls are off by default; without this, progress() would never run.
    setopt(curl, CURLOPT_NOPROGRESS, 0L);
    setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::progress);
    setopt(curl, CURLOPT_XFERINFODATA, this);
}

void CurlTransfer::configure(CurlHandle& handle, const UrlRequest& request) {
    configure(handle, request, Options());
}

UrlResponse CurlTransfer::responseHead() const {
    UrlResponse head = head_;
    completeHead(head);
    return head;
}

// head_ is left empty, so a second call returns no header fields, though the handle still supplies
// the status and URL.
UrlResponse CurlTransfer::takeResponseHead() {
    UrlResponse head = std::exchange(head_, UrlResponse());
    completeHead(head);
    return head;
}

void CurlTransfer::completeHead(UrlResponse& head) const {
    if (!curl_) {
        return;
    }
    library_->easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &head.status);
    char* effectiveUrl = nullptr;
    library_->easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    if (effectiveUrl) {
        head.url = effectiveUrl;
    }
    curl_off_t length = -1;
    library_->easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A length the server did not announce, as with a chunked body, comes out as -1.
    head.expectedContentLength = length >= 0 ? static_cast<int64_t>(length) : -1;
}

Error CurlTransfer::errorForResult(int curlCode, std::string_view url) {
    return Error::urlError(errorCodeForResult(curlCode), url, describeResult(curlCode));
}

std::string CurlTransfer::describeResult(int curlCode) {
    if (const CurlLibrary* curl = CurlLibrary::get()) {
        return curl->easy_strerror(static_cast<CURLcode>(curlCode));
    }
    return "No HTTP: " + CurlLibrary::failure();
}

Error CurlTransfer::errorForTransfer(int curlCode, std::string_view url) const {
    // Asked first, because libcurl reports a refused body as a plain write error, which
    // errorCodeForResult() would turn into Unknown.
    if (tooLarge_) {
        return Error::urlError(URLErrorCode::DataLengthExceedsMaximum, url,
                               "The reply passes " + std::to_string(maxBodyBytes_) + " bytes.");
    }
    return errorForResult(curlCode, url);
}

// Meant for failures: CURLE_OK has no case and would also come out as Unknown.
URLErrorCode CurlTransfer::errorCodeForResult(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLErrorCode::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLErrorCode::CannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLErrorCode::TimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    // The connection closed before the announced length had arrived.
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLErrorCode::NetworkConnectionLost;
    // These concern trust in the peer's certificate; the next group is for a TLS connection that
    // failed in other ways.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return URLErrorCode::ServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
        return URLErrorCode::SecureConnectionFailed;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLErrorCode::HTTPTooManyRedirects;
    case CURLE_URL_MALFORMAT:
        return URLErrorCode::BadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLErrorCode::UnsupportedURL;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLErrorCode::CannotDecodeContentData;
    case CURLE_WEIRD_SERVER_REPLY:
        return URLErrorCode::BadServerResponse;
    default:
        return URLErrorCode::Unknown;
    }
}

} // namespace net
