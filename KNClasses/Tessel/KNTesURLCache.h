#pragma once
// The page cache the application installs: it keeps answers only for the product's own hosts (a white list
// of host suffixes that the server value 59101 can replace) and answers the client's own style sheets and
// script itself, from a downloaded copy when there is one, else from the framework bundle while the current
// copy downloads. The skin style sheet follows the member's night mode.
//
// Thread-safe, like its base.

#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNTesURLCache : public TesselURLCache {
public:
    static constexpr std::string_view kHostWhiteListKey = "59101";

    KNTesURLCache(uint64_t memoryCapacity, uint64_t diskCapacity,
                  std::optional<std::filesystem::path> diskPath = std::nullopt);

    // The server's list once it has been read as a JSON array; the built-in list until then.
    std::vector<std::string> getHostWhiteList();
    const std::vector<std::string>& defalutHostWhiteList() const { return defalutHostWhiteList_; }

    bool hostNeedBeCached(std::optional<std::string_view> host) const override;
    web::CachedUrlResponsePtr specialCacheResponseForURLString(std::string_view urlString) override;

private:
    // The list getHostWhiteList gives, with the lock held.
    const std::vector<std::string>& hostWhiteListLocked();

    std::vector<std::string> defalutHostWhiteList_;
    mutable std::mutex hostListLock_;
    std::optional<std::vector<std::string>> hostWhiteList_;
};
