/*
 * Every lookup is a null miss and every offered answer is dropped, while the shared slot gets this
 * class from a factory until setShared() puts another cache in its place.
 */
#include "platform/web/UrlCache.h"

#include "platform/base/SharedInstance.h"

namespace web {

CachedUrlResponsePtr UrlCache::cachedResponseForRequest(const net::UrlRequest&) {
    sequence_.check();
    return nullptr;
}

void UrlCache::storeCachedResponse(const CachedUrlResponsePtr&, const net::UrlRequest&) {}

std::shared_ptr<UrlCache> UrlCache::sharedInstance() {
    return base::SharedInstance<UrlCache>::get([] { return std::make_shared<UrlCache>(); });
}

void UrlCache::setShared(std::shared_ptr<UrlCache> cache) {
    base::SharedInstance<UrlCache>::replace(std::move(cache));
}

} // namespace web
