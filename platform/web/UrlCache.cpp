#include "platform/web/UrlCache.h"

#include "platform/base/NoDestructor.h"

#include <mutex>

namespace web {

namespace {

std::mutex& sharedLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<UrlCache>& sharedCache() {
    static base::NoDestructor<std::shared_ptr<UrlCache>> cache;
    return *cache;
}

} // namespace

CachedUrlResponsePtr UrlCache::cachedResponseForRequest(const net::UrlRequest&) {
    return nullptr;
}

void UrlCache::storeCachedResponse(const CachedUrlResponsePtr&, const net::UrlRequest&) {}

std::shared_ptr<UrlCache> UrlCache::shared() {
    std::lock_guard guard(sharedLock());
    auto& cache = sharedCache();
    if (!cache) {
        cache = std::make_shared<UrlCache>();
    }
    return cache;
}

void UrlCache::setShared(std::shared_ptr<UrlCache> cache) {
    std::lock_guard guard(sharedLock());
    sharedCache() = std::move(cache);
}

} // namespace web
