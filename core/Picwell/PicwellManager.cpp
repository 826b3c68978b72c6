/*
 * Answers picture requests by URL, first from the picture cache and then from the network, where
 * requests for the same URL share one running downloader. downloadWithURL puts a request into
 * cacheEntries_; the cache's answer takes it out, and a miss moves it to downloads_ beside its
 * downloader, which downloaderForURL_ finds by URL. When the download ends, its entries are taken
 * out together and their requests are answered. These containers have no lock and rely on the work
 * staying on the main thread. The manager hands itself out as a delegate, so a shared_ptr must own
 * it.
 */
#include "core/Picwell/PicwellManager.h"

#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedInstance.h"

#include <algorithm>

void PicwellManagerDelegate::webImageManagerDidFinishWithImage(PicwellManager&, const gfx::ImagePtr&) {}
void PicwellManagerDelegate::webImageManagerDidFinishWithImageForURL(PicwellManager&, const gfx::ImagePtr&,
                                                                     const std::string&) {}
void PicwellManagerDelegate::webImageManagerDidFinishWithImageForURLUserInfo(PicwellManager&, const gfx::ImagePtr&,
                                                                             const std::string&, const base::Value&) {}
void PicwellManagerDelegate::webImageManagerDidFailWithError(PicwellManager&, const std::optional<net::Error>&) {}
void PicwellManagerDelegate::webImageManagerDidFailWithErrorForURL(PicwellManager&, const std::optional<net::Error>&,
                                                                   const std::string&) {}
void PicwellManagerDelegate::webImageManagerDidFailWithErrorForURLUserInfo(PicwellManager&,
                                                                           const std::optional<net::Error>&,
                                                                           const std::string&, const base::Value&) {}
void PicwellManagerDelegate::webImageManagerDidProgressWithPartialImageForURL(PicwellManager&, const gfx::ImagePtr&,
                                                                              const std::string&) {}
void PicwellManagerDelegate::webImageManagerDidProgressWithPartialImageForURLUserInfo(PicwellManager&,
                                                                                      const gfx::ImagePtr&,
                                                                                      const std::string&,
                                                                                      const base::Value&) {}

std::shared_ptr<PicwellManager> PicwellManager::sharedManager() {
    return base::SharedInstance<PicwellManager>::get([] { return create(); });
}

void PicwellManager::setSharedManager(std::shared_ptr<PicwellManager> manager) {
    base::SharedInstance<PicwellManager>::replace(std::move(manager));
}

std::shared_ptr<PicwellManager> PicwellManager::create(std::shared_ptr<PWImageCache> cache) {
    return std::make_shared<PicwellManager>(std::move(cache));
}

PicwellManager::PicwellManager(std::shared_ptr<PWImageCache> cache) : cache_(std::move(cache)) {}

// A downloader can outlive the manager, for example while a decode holds it, so each one is
// detached and its connection stopped here.
PicwellManager::~PicwellManager() {
    for (auto& [url, downloader] : downloaderForURL_) {
        downloader->setDelegate({});
        downloader->cancel();
    }
}

// Without a cache of its own the manager looks the shared one up on each call, so a cache set
// later by setSharedImageCache() takes effect at once.
std::shared_ptr<PWImageCache> PicwellManager::cache() const {
    return cache_ ? cache_ : PWImageCache::sharedImageCache();
}

// --- Requests -------------------------------------------------------------------------------------------------

void PicwellManager::downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options,
                                     base::Value userInfo, SuccessBlock success, FailureBlock failure) {
    sequence_.check();
    base::assertMainThread();
    // A success block alone is not enough: notifyFinished and notifyFailed dereference the
    // delegate without testing it.
    if (url.empty() || !delegate) {
        return;
    }
    // This test comes before the cache is asked, so a URL on the failed list is turned away even
    // if a picture for it has since been stored.
    if (!(options & PicwellRetryFailed) && isFailedURL(url)) {
        return; // no callback at all: the bytes of this URL were no picture
    }
    // The list entry, the cache query and later the download entry share this one object, so a
    // cancelled flag set through one of them is seen by the others.
    auto request = std::make_shared<Request>();
    request->delegate = delegate;
    request->url = std::string(url);
    request->options = options;
    request->userInfo = std::move(userInfo);
    // A failure block is kept only together with a success block; given alone, it is not called.
    if (success) {
        request->success = std::move(success);
        request->failure = std::move(failure);
    }
    // The entry must be in the list before the query: a memory hit calls imageCacheDidFindImage
    // inside it, and that method answers only requests it finds here. The delegate is moved away
    // by this line, so the parameter must not be used below.
    cacheEntries_.push_back(CacheEntry{std::move(delegate), request->url, request});
    // A memory hit answers inside this call.
    cache()->queryDiskCacheForKey(cacheKeyForURL(url), shared_from_this(), std::any(request));
}

void PicwellManager::downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options,
                                     base::Value userInfo) {
    sequence_.check();
    downloadWithURL(url, std::move(delegate), options, std::move(userInfo), nullptr, nullptr);
}

void PicwellManager::downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options,
                                     SuccessBlock success, FailureBlock failure) {
    sequence_.check();
    downloadWithURL(url, std::move(delegate), options, base::Value(), std::move(success), std::move(failure));
}

void PicwellManager::downloadWithURL(std::string_view url, DelegatePtr delegate, PicwellOptions options) {
    sequence_.check();
    downloadWithURL(url, std::move(delegate), options, base::Value(), nullptr, nullptr);
}

void PicwellManager::downloadWithURL(std::string_view url, DelegatePtr delegate) {
    sequence_.check();
    downloadWithURL(url, std::move(delegate), 0);
}

void PicwellManager::downloadWithURLRetryFailed(std::string_view url, DelegatePtr delegate, bool retryFailed) {
    sequence_.check();
    downloadWithURL(url, std::move(delegate), retryFailed ? PicwellRetryFailed : 0);
}

void PicwellManager::downloadWithURLRetryFailedLowPriority(std::string_view url, DelegatePtr delegate, bool retryFailed,
                                                           bool lowPriority) {
    sequence_.check();
    // The flags are bits and can be joined: both arguments true give a request that passes the
    // failed list and downloads at low priority.
    downloadWithURL(url, std::move(delegate),
                    (retryFailed ? PicwellRetryFailed : 0) | (lowPriority ? PicwellLowPriority : 0));
}

// Withdraws the delegate's requests from both stages, those waiting for the cache and those
// waiting for a download, and then stops the downloaders that nobody else waits for.
void PicwellManager::cancelForDelegate(const DelegatePtr& delegate) {
    sequence_.check();
    base::assertMainThread();
    if (!delegate) {
        return;
    }
    // The cache query itself is not stopped. Its answer arrives later, finds no entry in
    // takeCacheEntry and ends there, without a callback or a new download.
    std::erase_if(cacheEntries_, [&](const CacheEntry& entry) {
        if (entry.delegate != delegate) {
            return false;
        }
        entry.request->cancelled = true;
        return true;
    });
    // Holds the downloaders while their entries go, so that they can be examined afterwards. A
    // delegate that asked twice for one URL puts the same downloader here twice; the second round
    // is harmless, as cancel() returns when the connection is gone and forgetDownloader finds
    // nothing.
    std::vector<std::shared_ptr<PicwellDownloader>> left;
    std::erase_if(downloads_, [&](const DownloadEntry& entry) {
        if (entry.delegate != delegate) {
            return false;
        }
        entry.request->cancelled = true;
        left.push_back(entry.downloader);
        return true;
    });
    for (const auto& downloader : left) {
        // Looks at the entries that remain after the removal. If two delegates wait for one URL,
        // the first to cancel leaves the download running for the other, and the second to cancel
        // stops it.
        const bool stillWanted = std::any_of(downloads_.begin(), downloads_.end(), [&](const DownloadEntry& entry) {
            return entry.downloader == downloader;
        });
        if (!stillWanted) {
            downloader->cancel();
            // cancel() does nothing once the bytes are in and the picture is being decoded. Taking
            // the delegate off keeps that late picture from coming back to the manager, so it is
            // neither stored nor reported.
            downloader->setDelegate({});
            // Without this, the next request for the URL would join the stopped downloader and
            // wait for an answer that does not come.
            forgetDownloader(*downloader);
        }
    }
}

// --- The cache by URL -----------------------------------------------------------------------------------------

gfx::ImagePtr PicwellManager::imageWithURL(std::string_view url) {
    sequence_.check();
    // imageFromKey() looks on disk by default, so on a memory miss this call reads and decodes the
    // file before it returns.
    return cache()->imageFromKey(cacheKeyForURL(url));
}

// Lookups, stores and changes all take their key from here and so agree, provided the filter gives
// the same key for the same URL each time. The key serves the cache only: two URLs filtered to one
// key share a stored picture, but they are downloaded separately, since downloaderForURL_ goes by
// the URL.
std::string PicwellManager::cacheKeyForURL(std::string_view url) const {
    return cacheKeyFilter_ ? cacheKeyFilter_(std::string(url)) : std::string(url);
}

void PicwellManager::modifyMemCache(const gfx::ImagePtr& image, std::string_view url) {
    sequence_.check();
    cache()->modifyImage(image, cacheKeyForURL(url));
}

// Gives the oldest matching entry, as the list grows at the end and one delegate may wait for the
// same URL more than once. Only requests still waiting for the cache are found, not those already
// downloading.
std::optional<size_t> PicwellManager::indexOfDelegate(const DelegatePtr& delegate, std::string_view url) const {
    for (size_t index = 0; index < cacheEntries_.size(); ++index) {
        if (cacheEntries_[index].delegate == delegate && cacheEntries_[index].url == url) {
            return index;
        }
    }
    return std::nullopt;
}

void PicwellManager::reportProgressForDelegate(const DelegatePtr& delegate, float progress, std::string_view url) {
    sequence_.check();
    base::Value info;
    info.set("progress", base::Value(static_cast<double>(progress)));
    info.set("image_url", base::Value(url));
    // The delegate is posted as the notification's object, so an observer can tell whose request
    // the progress belongs to.
    base::NotificationCenter::defaultCenter().post(kPicwellManagerProgressDidUpdateNotification, delegate,
                                                   std::move(info));
}

std::shared_ptr<PicwellDownloader> PicwellManager::downloaderForURL(std::string_view url) const {
    auto found = downloaderForURL_.find(std::string(url));
    return found == downloaderForURL_.end() ? nullptr : found->second;
}

size_t PicwellManager::cacheRequestCount() const {
    return cacheEntries_.size();
}

// --- Bookkeeping ----------------------------------------------------------------------------------------------

PicwellManager::RequestPtr PicwellManager::requestOf(const std::any& userInfo) {
    // The pointer form of any_cast gives nullptr for an empty or differently typed value instead
    // of throwing. The type must match exactly, so whoever stores a request in an any has to store
    // a RequestPtr.
    const auto* request = std::any_cast<RequestPtr>(&userInfo);
    return request ? *request : nullptr;
}

// Decides whether an answer of the cache still counts: true once for a listed request, false after
// a cancel or a first answer. Entries are matched by the request object, not by URL or delegate,
// so two equal requests of one delegate are answered separately.
bool PicwellManager::takeCacheEntry(const RequestPtr& request) {
    sequence_.check();
    if (!request) {
        return false;
    }
    auto found = std::find_if(cacheEntries_.begin(), cacheEntries_.end(),
                              [&](const CacheEntry& entry) { return entry.request == request; });
    if (found == cacheEntries_.end()) {
        return false;
    }
    cacheEntries_.erase(found);
    return true;
}

// Returns the requests newest first: entries made in the order A, B, C come back as C, B, A. The
// result is a copy, so a loop over it survives a delegate that starts or cancels requests and
// thereby changes downloads_.
std::vector<PicwellManager::RequestPtr> PicwellManager::downloadEntriesOf(const PicwellDownloader& downloader) const {
    std::vector<RequestPtr> requests;
    for (auto entry = downloads_.rbegin(); entry != downloads_.rend(); ++entry) {
        if (entry->downloader.get() == &downloader) {
            requests.push_back(entry->request);
        }
    }
    return requests;
}

// Collects the requests before erasing their entries. The entries hold references to the
// downloader, so the caller must be sure that something else keeps it alive.
std::vector<PicwellManager::RequestPtr> PicwellManager::takeDownloadEntries(const PicwellDownloader& downloader) {
    sequence_.check();
    std::vector<RequestPtr> requests = downloadEntriesOf(downloader);
    std::erase_if(downloads_, [&](const DownloadEntry& entry) { return entry.downloader.get() == &downloader; });
    return requests;
}

void PicwellManager::forgetDownloader(const PicwellDownloader& downloader) {
    sequence_.check();
    auto found = downloaderForURL_.find(downloader.url());
    // The URL alone does not decide: an old downloader that ends late must not remove a newer one
    // registered under the same URL.
    if (found != downloaderForURL_.end() && found->second.get() == &downloader) {
        downloaderForURL_.erase(found);
    }
}

// Makes the three delegate calls from the least detail to the most, then runs the block. The
// default versions are empty, so a delegate that overrides one of them hears the picture once, and
// one that overrides two hears it twice.
void PicwellManager::notifyFinished(const Request& request, const gfx::ImagePtr& image) {
    sequence_.check();
    PicwellManagerDelegate& delegate = *request.delegate;
    delegate.webImageManagerDidFinishWithImage(*this, image);
    delegate.webImageManagerDidFinishWithImageForURL(*this, image, request.url);
    delegate.webImageManagerDidFinishWithImageForURLUserInfo(*this, image, request.url, request.userInfo);
    if (request.success) {
        request.success(image);
    }
}

// The counterpart of notifyFinished for failures. An absent error is passed on as it is and means
// that the bytes arrived but were no picture.
void PicwellManager::notifyFailed(const Request& request, const std::optional<net::Error>& error) {
    sequence_.check();
    PicwellManagerDelegate& delegate = *request.delegate;
    delegate.webImageManagerDidFailWithError(*this, error);
    delegate.webImageManagerDidFailWithErrorForURL(*this, error, request.url);
    delegate.webImageManagerDidFailWithErrorForURLUserInfo(*this, error, request.url, request.userInfo);
    if (request.failure) {
        request.failure(error);
    }
}

// --- Answers of the cache -------------------------------------------------------------------------------------

void PicwellManager::imageCacheDidFindImage(PWImageCache&, const gfx::ImagePtr& image, const std::string&,
                                            const std::any& userInfo) {
    sequence_.check();
    base::assertMainThread();
    const RequestPtr request = requestOf(userInfo);
    if (!takeCacheEntry(request)) {
        return; // cancelled meanwhile
    }
    // The delegate may release the manager from its callback; this reference keeps it alive until
    // the method ends.
    auto self = shared_from_this();
    // A cache hit has no download to report on, so observers get the full 1.0 here, ahead of the
    // picture.
    reportProgressForDelegate(request->delegate, 1.0f, request->url);
    notifyFinished(*request, image);
}

void PicwellManager::imageCacheDidNotFindImage(PWImageCache&, const std::string&, const std::any& userInfo) {
    sequence_.check();
    base::assertMainThread();
    const RequestPtr request = requestOf(userInfo);
    // A request cancelled during the cache query stops here, before it could start a download.
    if (!takeCacheEntry(request)) {
        return;
    }
    auto self = shared_from_this();
    const bool lowPriority = (request->options & PicwellLowPriority) != 0;
    std::shared_ptr<PicwellDownloader> downloader = downloaderForURL(request->url);
    if (downloader) {
        downloader->setLowPriority(lowPriority);
        reportProgressForDelegate(
            request->delegate, downloader->totalReceivedLength() / downloader->expectedContentLength(), request->url);
    } else {
        reportProgressForDelegate(request->delegate, 0.0f, request->url);
        // The downloader gets only a weak reference to the manager, so the two do not keep each
        // other alive. The request goes along as userInfo: it marks the creator, whose options are
        // read when the download ends.
        downloader = PicwellDownloader::downloaderWithURL(request->url, std::weak_ptr<PicwellDownloaderDelegate>(self),
                                                          std::any(request), lowPriority);
        downloaderForURL_[request->url] = downloader;
    }
    // The switch is only ever turned on here: one asker that wants partial images turns them on
    // for the shared download, and a later one without the option leaves them on.
    if (request->options & PicwellProgressiveDownload) {
        downloader->setProgressive(true);
    }
    // Whether the downloader is new or was already running, the request now waits here for its
    // end, and the entry keeps the downloader alive.
    downloads_.push_back(DownloadEntry{request, request->delegate, downloader});
}

// --- Answers of the downloaders -------------------------------------------------------------------------------

void PicwellManager::imageDownloaderDidReceiveData(PicwellDownloader& downloader) {
    sequence_.check();
    auto self = shared_from_this();
    const float progress = downloader.totalReceivedLength() / downloader.expectedContentLength();
    for (const RequestPtr& request : downloadEntriesOf(downloader)) {
        // The loop runs over a copy. An observer that cancels another delegate during this
        // notification removes it from downloads_ but not from the copy, so the flag is what stops
        // its progress.
        if (!request->cancelled) {
            reportProgressForDelegate(request->delegate, progress, request->url);
        }
    }
}

void PicwellManager::imageDownloaderDidUpdatePartialImage(PicwellDownloader& downloader, const gfx::ImagePtr& image) {
    sequence_.check();
    auto self = shared_from_this();
    // Partial images go to all requests of the download, including those that did not ask for
    // them.
    for (const RequestPtr& request : downloadEntriesOf(downloader)) {
        if (request->cancelled) {
            continue;
        }
        request->delegate->webImageManagerDidProgressWithPartialImageForURL(*this, image, downloader.url());
        request->delegate->webImageManagerDidProgressWithPartialImageForURLUserInfo(*this, image, downloader.url(),
                                                                                    request->userInfo);
    }
}

void PicwellManager::imageDownloaderDidFinishWithImage(PicwellDownloader& downloader, const gfx::ImagePtr& image) {
    sequence_.check();
    auto self = shared_from_this();
    // The options of the request that created the downloader decide for those that joined it. If
    // the creator asked for memory only, no file is written, whatever the others chose. This holds
    // even when the creator itself has been cancelled since.
    const RequestPtr creator = requestOf(downloader.userInfo());
    const PicwellOptions options = creator ? creator->options : 0;
    // Takes the entries out before the first callback, so that requests made from an answer do not
    // mix with the ones being answered.
    const std::vector<RequestPtr> requests = takeDownloadEntries(downloader);
    // The cache and the failed list first, so that an asker that asks again from its answer finds them.
    if (image) {
        cache()->storeImage(image, downloader.imageData(), cacheKeyForURL(downloader.url()),
                            !(options & PicwellCacheMemoryOnly));
    } else if (!(options & PicwellRetryFailed)) {
        // Only bytes that arrive and are no picture put a URL on the failed list; a transport or
        // HTTP failure goes through imageDownloaderDidFailWithError, which leaves the list alone.
        failedURLs_.insert(downloader.url());
    }
    // The finished downloader has to leave the map before the answers, or a request made from one
    // of them would join it and wait in vain.
    forgetDownloader(downloader);
    for (const RequestPtr& request : requests) {
        if (request->cancelled) {
            continue;
        }
        if (image) {
            notifyFinished(*request, image);
        } else {
            notifyFailed(*request, std::nullopt);
        }
    }
}

void PicwellManager::imageDownloaderDidFailWithError(PicwellDownloader& downloader,
                                                     const std::optional<net::Error>& error) {
    sequence_.check();
    auto self = shared_from_this();
    // The image-failure log reads "url" and "total_length".
    base::Value info = error && error->userInfo().isDictionary() ? error->userInfo() : base::Value(base::Dictionary());
    info.set("url", base::Value(downloader.url()));
    // This is the length the server announced, not the number of bytes received; it is 0 when none
    // was announced.
    info.set("total_length", base::Value(static_cast<int64_t>(downloader.expectedContentLength())));
    // Domain and code are carried over, so a 404 is still 404 for the delegate; without an error
    // they become an empty domain and 0. Requests failing here therefore get an error object,
    // unlike those whose bytes were no picture.
    const net::Error failure(error ? error->domain() : std::string(), error ? error->code() : 0, std::move(info));
    const std::vector<RequestPtr> requests = takeDownloadEntries(downloader);
    // The downloader is forgotten before the callbacks, so a delegate that asks again from its
    // failure starts a new download.
    forgetDownloader(downloader);
    for (const RequestPtr& request : requests) {
        if (!request->cancelled) {
            notifyFailed(*request, failure);
        }
    }
}
