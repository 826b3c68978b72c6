#pragma once
// The one way screens get a picture for a URL: the image cache first, a download on a miss, one download per
// URL however many askers want it, the finished picture stored in the cache, and URLs whose bytes were no
// picture remembered so that they are not asked for again (unless PicwellRetryFailed). Each asker (the
// delegate, matched by identity) hears success, failure and partial images through its delegate operations
// and, when given, its blocks; progress goes out as kPicwellManagerProgressDidUpdateNotification with the
// asker as object and {"progress", "image_url"}.
//
// A memory hit is answered at once, inside the request, so a cell shows a cached picture in the same pass as
// its placeholder. The manager calls out only after letting go of its lock, so an asker may start a new
// request from its answer. An asker that is reused or goes away cancels with cancelForDelegate(); a download
// nobody else waits for is cancelled with it.
//
// Main thread. Not for: the view side (UIImageViewWebCache, UIButtonWebCache), lists of URLs
// (PicwellPrefetcher, KVBatchImageManager).

#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellDownloader.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/net/Error.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using PicwellOptions = unsigned;
// Ask even for a URL that failed to decode before; a failure does not mark it.
inline constexpr PicwellOptions PicwellRetryFailed = 1 << 0;
// The download pauses while a list is dragged.
inline constexpr PicwellOptions PicwellLowPriority = 1 << 1;
// The picture is kept in memory only, not on disk.
inline constexpr PicwellOptions PicwellCacheMemoryOnly = 1 << 2;
// Partial images while the bytes arrive.
inline constexpr PicwellOptions PicwellProgressiveDownload = 1 << 3;

inline constexpr std::string_view kPicwellManagerProgressDidUpdateNotification =
    "PicwellManagerProgressDidUpdateNotification";

class PicwellManager;

// Every operation the asker overrides is called, in the order declared. `userInfo` is the asker's object (a
// null value when it gave none).
class PicwellManagerDelegate {
public:
    virtual ~PicwellManagerDelegate() = default;
    virtual void webImageManagerDidFinishWithImage(PicwellManager& manager, const gfx::ImagePtr& image);
    virtual void webImageManagerDidFinishWithImageForURL(PicwellManager& manager, const gfx::ImagePtr& image,
                                                         const std::string& url);
    virtual void webImageManagerDidFinishWithImageForURLUserInfo(PicwellManager& manager, const gfx::ImagePtr& image,
                                                                 const std::string& url, const base::Value& userInfo);
    // `error` is empty when the bytes were no picture.
    virtual void webImageManagerDidFailWithError(PicwellManager& manager, const std::optional<net::Error>& error);
    virtual void webImageManagerDidFailWithErrorForURL(PicwellManager& manager, const std::optional<net::Error>& error,
                                                       const std::string& url);
    virtual void webImageManagerDidFailWithErrorForURLUserInfo(PicwellManager& manager,
                                                               const std::optional<net::Error>& error,
                                                               const std::string& url, const base::Value& userInfo);
    virtual void webImageManagerDidProgressWithPartialImageForURL(PicwellManager& manager, const gfx::ImagePtr& image,
                                                                  const std::string& url);
    virtual void webImageManagerDidProgressWithPartialImageForURLUserInfo(PicwellManager& manager,
                                                                          const gfx::ImagePtr& image,
                                                                          const std::string& url,
                                                                          const base::Value& userInfo);
};

class PicwellManager : public PWImageCacheDelegate,
                       public PicwellDownloaderDelegate,
                       public std::enable_shared_from_this<PicwellManager> {
public:
    using DelegatePtr = std::shared_ptr<PicwellManagerDelegate>;
    using SuccessBlock = std::function<void(const gfx::ImagePtr& image)>;
    using FailureBlock = std::function<void(const std::optional<net::Error>& error)>;
    using CacheKeyFilter = std::function<std::string(const std::string& url)>;

    // One request of one asker: what the request dictionary holds.
    struct Request {
        DelegatePtr delegate;
        std::string url;
        PicwellOptions options = 0;
        base::Value userInfo;
        SuccessBlock success; // both empty when no success block was given
        FailureBlock failure;
        bool cancelled = false;
    };
    using RequestPtr = std::shared_ptr<Request>;

    static std::shared_ptr<PicwellManager> sharedManager();
    // Puts another manager in the shared place (tests, a host with its own cache).
    static void setSharedManager(std::shared_ptr<PicwellManager> manager);
    // A manager over the cache; without one it uses PWImageCache::sharedImageCache() at every call.
    static std::shared_ptr<PicwellManager> create(std::shared_ptr<PWImageCache> cache = nullptr);
    explicit PicwellManager(std::shared_ptr<PWImageCache> cache = nullptr);
    ~PicwellManager() override;

    // --- Requests. Nothing at all happens for an empty URL, no delegate, or (without PicwellRetryFailed) a
    // URL that failed to decode before.
    void downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options, base::Value userInfo,
                         SuccessBlock success, FailureBlock failure);
    void downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options, base::Value userInfo);
    void downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options, SuccessBlock success,
                         FailureBlock failure);
    void downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options);
    void downloadWithURL(std::string_view url, DelegatePtr delegate);
    void downloadWithURLRetryFailed(std::string_view url, DelegatePtr delegate, bool retryFailed);
    void downloadWithURLRetryFailedLowPriority(std::string_view url, DelegatePtr delegate, bool retryFailed,
                                               bool lowPriority);
    // Drops every request of the asker; it hears nothing more of them.
    void cancelForDelegate(const DelegatePtr& delegate);

    // --- The cache by URL
    // The cache's synchronous lookup (memory, then disk).
    gfx::ImagePtr imageWithURL(std::string_view url);
    std::string cacheKeyForURL(std::string_view url) const;
    void setCacheKeyFilter(CacheKeyFilter filter) { cacheKeyFilter_ = std::move(filter); }
    const CacheKeyFilter& cacheKeyFilter() const { return cacheKeyFilter_; }
    void modifyMemCache(const gfx::ImagePtr& image, std::string_view url);

    // Under the lock: the first asker waiting for the cache with that URL.
    std::optional<size_t> indexOfDelegate(const DelegatePtr& delegate, std::string_view url) const;
    void reportProgressForDelegate(const DelegatePtr& delegate, float progress, std::string_view url);

    // --- State
    std::shared_ptr<PicwellDownloader> downloaderForURL(std::string_view url) const;
    bool isFailedURL(std::string_view url) const { return failedURLs_.contains(std::string(url)); }
    // Askers waiting for the cache and for downloads.
    size_t cacheRequestCount() const;
    size_t downloadRequestCount() const { return downloads_.size(); }

    // --- The cache's and the downloaders' answers
    void imageCacheDidFindImage(PWImageCache& cache, const gfx::ImagePtr& image, const std::string& key,
                                const std::any& userInfo) override;
    void imageCacheDidNotFindImage(PWImageCache& cache, const std::string& key, const std::any& userInfo) override;
    void imageDownloaderDidReceiveData(PicwellDownloader& downloader) override;
    void imageDownloaderDidUpdatePartialImage(PicwellDownloader& downloader, const gfx::ImagePtr& image) override;
    void imageDownloaderDidFinishWithImage(PicwellDownloader& downloader, const gfx::ImagePtr& image) override;
    void imageDownloaderDidFailWithError(PicwellDownloader& downloader,
                                         const std::optional<net::Error>& error) override;

protected:
    struct CacheEntry {
        DelegatePtr delegate;
        std::string url;
        RequestPtr request;
    };
    struct DownloadEntry {
        RequestPtr request;
        DelegatePtr delegate;
        std::shared_ptr<PicwellDownloader> downloader;
    };

    std::shared_ptr<PWImageCache> cache() const;
    static RequestPtr requestOf(const std::any& userInfo);
    // Under the lock: removes the request's cache entry; false when it is gone (cancelled).
    bool takeCacheEntry(const RequestPtr& request);
    // The requests waiting for the downloader, last first, removed from the download list.
    std::vector<RequestPtr> takeDownloadEntries(const PicwellDownloader& downloader);
    // The requests waiting for the downloader, last first, left in the list.
    std::vector<RequestPtr> downloadEntriesOf(const PicwellDownloader& downloader) const;
    void forgetDownloader(const PicwellDownloader& downloader);
    void notifyFinished(const Request& request, const gfx::ImagePtr& image);
    void notifyFailed(const Request& request, const std::optional<net::Error>& error);

private:
    std::shared_ptr<PWImageCache> cache_;
    CacheKeyFilter cacheKeyFilter_;

    std::vector<CacheEntry> cacheEntries_;

    std::vector<DownloadEntry> downloads_;
    std::unordered_map<std::string, std::shared_ptr<PicwellDownloader>> downloaderForURL_;
    std::set<std::string> failedURLs_;
    base::SequenceChecker sequence_;
};
