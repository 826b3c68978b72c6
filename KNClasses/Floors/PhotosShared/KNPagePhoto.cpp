/*
 * Loads a page's picture from the first source at hand: the picture already held, the file, the
 * page cache, then a download. The loading flag admits one load at a time and is cleared before
 * the completed block runs, so that block may start another load. Blocks have to be set before
 * loading, because a held or cached picture is reported during the call itself.
 */
#include "KNClasses/Floors/PhotosShared/KNPagePhoto.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/Settings/KNNImageDownloadFailLog.h"

#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"

namespace {

gfx::ImagePtr pictureOf(std::span<const uint8_t> bytes) {
    const auto gif = KNGifImage::imageWithData(bytes);
    return gif ? gif->image() : nullptr;
}

} // namespace

std::shared_ptr<KNPagePhoto> KNPagePhoto::photoWithImage(gfx::ImagePtr image) {
    auto photo = std::make_shared<KNPagePhoto>();
    photo->previewImage_ = std::move(image);
    return photo;
}

// Bytes that give no picture leave the photo without any source, so a later load reports a null
// picture and no error.
std::shared_ptr<KNPagePhoto> KNPagePhoto::photoWithData(const base::Bytes& data) {
    return photoWithImage(pictureOf(data));
}

std::shared_ptr<KNPagePhoto> KNPagePhoto::photoWithFilePath(std::filesystem::path path) {
    auto photo = std::make_shared<KNPagePhoto>();
    photo->photoPath_ = std::move(path);
    return photo;
}

std::shared_ptr<KNPagePhoto> KNPagePhoto::photoWithURL(std::string url) {
    auto photo = std::make_shared<KNPagePhoto>();
    // Without a scheme there is nothing to download.
    const size_t scheme = url.find("://");
    // The scheme needs at least one character: "://host" is refused because the separator is at
    // position 0, and an address containing white space is refused too.
    if (scheme != std::string::npos && scheme > 0 && url.find_first_of(" \t\r\n") == std::string::npos) {
        photo->photoUrl_ = std::move(url);
    }
    return photo;
}

// The downloader can be held elsewhere through downloader(), so its delegate is cleared as well as
// the download cancelled.
KNPagePhoto::~KNPagePhoto() {
    if (downloader_) {
        downloader_->cancel();
        downloader_->setDelegate({});
    }
}

void KNPagePhoto::loadPreviewImageAndNotify(bool notify) {
    sequence_.check();
    // The repeated call is dropped together with its notify value; the running load reports to
    // whichever block is set when it ends.
    if (isPreviewImageLoading_) {
        return;
    }
    isPreviewImageLoading_ = true;
    if (previewImage_) {
        imageLoadingComplete();
        return;
    }
    if (photoPath_) {
        loadImageFromFileAsync();
        return;
    }
    if (photoUrl_) {
        const auto cache = TesselURLCache::sharedURLCache();
        if (const auto cached = cache ? cache->getCachedDataByURLString(*photoUrl_) : std::nullopt) {
            previewImage_ = pictureOf(*cached);
            imageLoadingComplete();
            return;
        }
        // The weak reference exists only because the factories create the photo with make_shared.
        // The loading flag now stays set until the download finishes or fails, or the photo is
        // unloaded.
        downloader_ = PicwellDownloader::downloaderWithURL(*photoUrl_, weak_from_this());
        return;
    }
    previewImage_ = nullptr;
    // Only a photo without a source gets here, and only here does notify count: true reports a
    // null picture without an error, false ends the load silently.
    if (notify) {
        imageLoadingComplete();
    } else {
        isPreviewImageLoading_ = false;
    }
}

// The path and the address survive, so those photos can be loaded again once new blocks are set; a
// photo made from memory has nothing left to load.
void KNPagePhoto::unloadPrevieImage() {
    sequence_.check();
    if (downloader_) {
        downloader_->cancel();
        downloader_->setDelegate({});
        downloader_.reset();
    }
    isPreviewImageLoading_ = false;
    progressBlock_ = nullptr;
    completedBlock_ = nullptr;
    previewImage_ = nullptr;
}

void KNPagePhoto::loadImageFromFileAsync() {
    sequence_.check();
    const auto bytes = base::AtomicFile::read(*photoPath_);
    previewImage_ = bytes ? pictureOf(*bytes) : nullptr;
    std::weak_ptr<KNPagePhoto> weak = weak_from_this();
    // The loading flag remains set until this turn runs, so another load request in between is
    // ignored. A photo destroyed by then reports nothing.
    base::mainQueue().async([weak] {
        if (const auto photo = weak.lock()) {
            photo->imageLoadingComplete();
        }
    });
}

void KNPagePhoto::imageLoadingComplete() {
    sequence_.check();
    isPreviewImageLoading_ = false;
    if (completedBlock_) {
        // A copy: the block may install the next one.
        const CompletedBlock block = completedBlock_;
        block(previewImage_, std::nullopt);
    }
}

// A download starts only when no picture is held, so the block receives null along with the error.
void KNPagePhoto::fail(const std::optional<net::Error>& error) {
    sequence_.check();
    isPreviewImageLoading_ = false;
    if (completedBlock_) {
        const CompletedBlock block = completedBlock_;
        block(previewImage_, error);
    }
}

void KNPagePhoto::imageDownloaderDidReceiveData(PicwellDownloader& downloader) {
    sequence_.check();
    if (progressBlock_) {
        // An unannounced length gives no fraction between 0 and 1; the page shows what it gets.
        progressBlock_(double(downloader.totalReceivedLength() / downloader.expectedContentLength()));
    }
}

void KNPagePhoto::imageDownloaderDidFinish(PicwellDownloader& downloader) {
    sequence_.check();
    // The bytes are taken before the reference is dropped, since that may destroy the downloader.
    // Dropping it before the block runs also keeps a download started by the block from being
    // cleared.
    const base::Bytes bytes = downloader.imageData();
    downloader_.reset();
    if (bytes.empty()) {
        // A finished download without a picture is a failure, not silence: the page would spin for ever.
        fail(net::Error::urlError(net::URLErrorCode::CannotDecodeContentData, photoUrl_.value_or(""),
                                  "the picture arrived empty"));
        return;
    }
    previewImage_ = pictureOf(bytes);
    if (const auto cache = TesselURLCache::sharedURLCache(); cache && photoUrl_) {
        cache->saveData(bytes, *photoUrl_);
    }
    imageLoadingComplete();
}

void KNPagePhoto::imageDownloaderDidFailWithError(PicwellDownloader& downloader,
                                                  const std::optional<net::Error>& error) {
    sequence_.check();
    // The count is read while the downloader surely exists; the reset below may destroy it.
    const double received = downloader.totalReceivedLength();
    downloader_.reset();
    fail(error);
    if (error) {
        KNNImageDownloadFailLog::sharedInstance().addLogWithError(*error, photoUrl_.value_or(""), received);
    }
}
