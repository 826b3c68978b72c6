/*
 * Counts down a batch of picture requests and reports when the count reaches 0. Starting a batch
 * sets the count and asks for each picture; the cache and downloader callbacks then pass the
 * result to the request's own delegate first and lower the count by one after it. The batch
 * delegate is thus told from within the callback that brings the count to 0.
 */
#include "core/Picwell/KVBatchImageManager.h"

#include "platform/base/MainThread.h"

std::shared_ptr<KVBatchImageManager> KVBatchImageManager::create(std::shared_ptr<PWImageCache> cache) {
    return std::make_shared<KVBatchImageManager>(std::move(cache));
}

void KVBatchImageManager::downloadWithURLs(const std::vector<std::string>& urls,
                                           const std::vector<DelegatePtr>& delegates) {
    sequence_.check();
    if (urls.empty() || urls.size() != delegates.size()) {
        return;
    }
    // The count comes before the first request, since a picture in the memory cache can be
    // answered inside the loop: for three URLs it goes 3, 2, 1, 0. Set afterwards, it would
    // overwrite answers already counted.
    setTotalNum(static_cast<int32_t>(urls.size()));
    for (size_t index = 0; index < urls.size(); ++index) {
        downloadWithURL(urls[index], delegates[index]);
    }
}

void KVBatchImageManager::setTotalNum(int32_t count) {
    sequence_.check();
    base::assertMainThread();
    totalNum_ = count;
    if (count == 0) {
        if (auto delegate = batchDelegate_.lock()) {
            delegate->loadAllImage();
        }
    }
}

void KVBatchImageManager::imageCacheDidFindImage(PWImageCache&, const gfx::ImagePtr& image, const std::string&,
                                                 const std::any& userInfo) {
    sequence_.check();
    const RequestPtr request = requestOf(userInfo);
    if (!takeCacheEntry(request)) {
        return;
    }
    // A delegate may drop the last outside reference to this manager, so it is kept alive until
    // the count is done.
    auto self = shared_from_this();
    request->delegate->webImageManagerDidFinishWithImage(*this, image);
    request->delegate->webImageManagerDidFinishWithImageForURL(*this, image, request->url);
    answered();
}

void KVBatchImageManager::imageDownloaderDidFinishWithImage(PicwellDownloader& downloader, const gfx::ImagePtr& image) {
    sequence_.check();
    base::assertMainThread();
    auto self = shared_from_this();
    const std::vector<RequestPtr> requests = takeDownloadEntries(downloader);
    if (image) {
        // Stored before the delegates are told, so one that asks the cache straight away can find
        // the picture in memory.
        cache()->storeImage(image, downloader.imageData(), downloader.url(), true);
    }
    forgetDownloader(downloader);
    for (const RequestPtr& request : requests) {
        if (request->cancelled) {
            continue;
        }
        // A finish without an image is answered as a failure that carries no error.
        if (image) {
            request->delegate->webImageManagerDidFinishWithImage(*this, image);
            request->delegate->webImageManagerDidFinishWithImageForURL(*this, image, request->url);
        } else {
            request->delegate->webImageManagerDidFailWithError(*this, std::nullopt);
            request->delegate->webImageManagerDidFailWithErrorForURL(*this, std::nullopt, request->url);
        }
        answered();
    }
}

void KVBatchImageManager::imageDownloaderDidFailWithError(PicwellDownloader& downloader,
                                                          const std::optional<net::Error>& error) {
    sequence_.check();
    auto self = shared_from_this();
    const std::vector<RequestPtr> requests = takeDownloadEntries(downloader);
    forgetDownloader(downloader);
    for (const RequestPtr& request : requests) {
        if (request->cancelled) {
            continue;
        }
        request->delegate->webImageManagerDidFailWithError(*this, error);
        request->delegate->webImageManagerDidFailWithErrorForURL(*this, error, request->url);
        answered();
    }
}
