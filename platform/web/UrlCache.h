#pragma once
// The process-wide URL cache that web views consult: before a GET goes to the network the shared cache may
// answer it, and every complete answer of the network is offered to it. The default cache keeps nothing; the
// application installs its own subclass (the hybrid pages' cache) with setShared().
//
// An answer is shared and never changed once made, so a cache hands out the very object it keeps and a hit
// copies no bytes.
//
// Asked on the main thread. Not for: how or where a cache stores what it keeps.

#include "platform/base/Value.h"
#include "platform/net/UrlRequest.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string>

namespace web {

struct CachedUrlResponse {
    net::UrlResponse response;
    base::Bytes data;
    std::string mimeType;         // "text/html", without parameters
    std::string textEncodingName; // the charset the response named, or empty
};
using CachedUrlResponsePtr = std::shared_ptr<const CachedUrlResponse>;

class UrlCache {
public:
    virtual ~UrlCache() = default;

    // The stored answer to the request, or nothing to go to the network.
    virtual CachedUrlResponsePtr cachedResponseForRequest(const net::UrlRequest& request);
    // A complete answer of the network to the request; the cache keeps it or not.
    virtual void storeCachedResponse(const CachedUrlResponsePtr& response, const net::UrlRequest& request);

    // The installed cache; a cache that keeps nothing until one is set. Thread-safe.
    static std::shared_ptr<UrlCache> sharedInstance();
    static void setShared(std::shared_ptr<UrlCache> cache);

private:
    base::SequenceChecker sequence_;
};

} // namespace web
