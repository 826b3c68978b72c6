#pragma once
// Fetches one resource of a page (a document or an external script): the shared UrlCache first (unless the
// request ignores it), then the network through a UrlConnection for http and https; local files for file URLs; an empty
// document for "about:blank". Any other scheme fails as unsupported. The answer always arrives later on the main run
// loop, never inside start().
//
// An HTTP error status is an answer, not a failure: the page shows what the server sent. The request's time-out
// counts on base::Clock from the last byte that moved.
//
// Main thread only. Dropping the loader or cancel() ends it without a callback.

#include "platform/base/PassKey.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/net/Error.h"
#include "platform/net/UrlRequest.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace net {
class UrlConnection;
}

namespace web {

class PageLoader : public std::enable_shared_from_this<PageLoader> {
public:
    struct Loaded {
        std::string url; // where the answer came from, after redirects
        net::UrlResponse response;
        std::string mimeType;
        std::string textEncodingName;
        base::Bytes data;
    };
    struct Handlers {
        std::function<void(Loaded loaded)> loaded;
        std::function<void(const net::Error& error)> failed;
    };

    static std::shared_ptr<PageLoader> start(net::UrlRequest request, Handlers handlers);
    ~PageLoader();
    PageLoader(const PageLoader&) = delete;
    PageLoader& operator=(const PageLoader&) = delete;

    void cancel();

    // "text/html; charset=GBK" -> {"text/html", "GBK"}, the type in lower case.
    static std::pair<std::string, std::string> splitContentType(std::string_view contentType);

    PageLoader(base::PassKey<PageLoader>, net::UrlRequest request, Handlers handlers);

private:
    void begin();
    void deliver(Loaded loaded);
    void fail(net::Error error);

    net::UrlRequest request_;
    Handlers handlers_;
    std::shared_ptr<net::UrlConnection> connection_;
    base::DelayedCall pending_;
    bool done_ = false;
    base::SequenceChecker sequence_;
};

} // namespace web
