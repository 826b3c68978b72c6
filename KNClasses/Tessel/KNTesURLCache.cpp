/*
 * Answers requests for the client's own style sheets and script from cached data or the app
 * bundle, and decides for which hosts loads are cached. A request is matched by the end of its
 * URL; cached data is preferred, and the bundled file steps in when there is none, together with a
 * refresh of the cache. The night mode of the signed-in member picks the skin sheet. The host list
 * is read from the server's settings on first use and shared between threads, so it is touched
 * only under hostListLock_.
 */
#include "KNClasses/Tessel/KNTesURLCache.h"

#include "KLBaseLibs/KLServerKVSource.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Json.h"
#include "platform/net/HostMatch.h"

#include <algorithm>

namespace {

constexpr std::string_view kTesURLCacheSkinSheet = "min.client.skin.css";
constexpr std::string_view kTesURLCacheNightSheet = "min.client.skin.night.css";

// Holds views only: ending points into the caller's URL, so a row must not outlive that string.
struct KNTesURLCacheResource {
    std::string_view ending;
    std::string_view bundleFile;
    std::string_view mimeType;
};

// The rows are tried in this order.
std::optional<KNTesURLCacheResource> knTesURLCacheResourceFor(std::string_view url, bool night) {
    if (url.ends_with(kTesURLCacheSkinSheet) || url.ends_with(kTesURLCacheNightSheet)) {
        return KNTesURLCacheResource{url, night ? kTesURLCacheNightSheet : kTesURLCacheSkinSheet, "text/css"};
    }
    if (url.ends_with("min.client.kelvor.css")) {
        return KNTesURLCacheResource{url, "min.client.kelvor.css", "text/css"};
    }
    if (url.ends_with("qm.min.client.kelvor.js")) {
        return KNTesURLCacheResource{url, "qm.min.client.kelvor.js", "application/x-javascript"};
    }
    return std::nullopt;
}

std::string knTesURLCacheReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains the pattern
    // isn't replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

web::CachedUrlResponsePtr knTesURLCacheResponse(std::string_view url, base::Bytes body, std::string_view mimeType) {
    auto cached = std::make_shared<web::CachedUrlResponse>();
    cached->response.url = std::string(url);
    cached->response.status = 200;
    // The length has to be read before the body is moved into data below.
    cached->response.expectedContentLength = static_cast<int64_t>(body.size());
    cached->response.headers.emplace_back("Content-Type", std::string(mimeType));
    cached->mimeType = std::string(mimeType);
    cached->data = std::move(body);
    return cached;
}

} // namespace

KNTesURLCache::KNTesURLCache(uint64_t memoryCapacity, uint64_t diskCapacity,
                             std::optional<std::filesystem::path> diskPath)
    : TesselURLCache(memoryCapacity, diskCapacity, std::move(diskPath)),
      defalutHostWhiteList_{std::string(TesselURLAction::kProductWebDomain), "kelvor.net", "kelvorimg.com"} {}

std::vector<std::string> KNTesURLCache::getHostWhiteList() {
    // Returns a copy, so the caller can use the list after the lock is released.
    std::lock_guard lock(hostListLock_);
    return hostWhiteListLocked();
}

// The caller must hold hostListLock_, also while it uses the returned reference.
const std::vector<std::string>& KNTesURLCache::hostWhiteListLocked() {
    if (hostWhiteList_) {
        return *hostWhiteList_;
    }
    const auto value = KLServerKVSource::valueForKey(kHostWhiteListKey);
    const base::Value parsed = value ? base::Json::read(*value).value_or(base::Value()) : base::Value();
    // The default list is returned without being stored, so a later call tries the server's value
    // again. Once an array was read it stays for the life of the object; entries that aren't
    // strings are skipped.
    if (!parsed.isArray()) {
        return defalutHostWhiteList_;
    }
    std::vector<std::string> list;
    for (const base::Value& entry : parsed.asArray()) {
        if (const auto text = entry.asString()) {
            list.emplace_back(*text);
        }
    }
    hostWhiteList_ = std::move(list);
    return *hostWhiteList_;
}

bool KNTesURLCache::hostNeedBeCached(std::optional<std::string_view> host) const {
    if (!host) {
        return false;
    }
    // Asked for every load, from any loading thread: the list is looked at under its lock, not copied.
    std::lock_guard lock(hostListLock_);
    // The cast is needed because the first question may still have to read and store the list.
    const auto& list = const_cast<KNTesURLCache*>(this)->hostWhiteListLocked();
    return net::hostInAnyDomain(*host, list);
}

web::CachedUrlResponsePtr KNTesURLCache::specialCacheResponseForURLString(std::string_view urlString) {
    const auto user = KCMainUser::sharedInstance();
    const bool night = user && user->isUINightMode();
    const auto resource = knTesURLCacheResourceFor(urlString, night);
    if (!resource) {
        return nullptr;
    }
    const bool skin = resource->bundleFile == kTesURLCacheSkinSheet || resource->bundleFile == kTesURLCacheNightSheet;
    // At night a request for the day sheet is looked up under the night sheet's name, while the
    // response below keeps the URL the page asked for.
    const std::string lookup =
        night && skin ? knTesURLCacheReplaceAll(std::string(urlString), kTesURLCacheSkinSheet, kTesURLCacheNightSheet)
                      : std::string(urlString);
    if (auto body = getCachedDataByURLString(lookup)) {
        auto cached = knTesURLCacheResponse(urlString, std::move(*body), resource->mimeType);
        keepInMemory(getFileNameForURLString(lookup), cached);
        return cached;
    }
    auto bundled = TesselSettings::shareInstance().getBundleDataWithFullName(resource->bundleFile);
    if (!bundled) {
        return nullptr;
    }
    // The bundled copy answers this request at once; the refresh is for later ones, under the same
    // name the lookup used.
    refreshCacheWithURLString(lookup);
    return knTesURLCacheResponse(urlString, std::move(*bundled), resource->mimeType);
}
