/*
 * Recycles the page views of a photo viewer and finds them by tag. A page leaves the queue through
 * dequeue, is placed in the pager by the caller, and returns through enqueue, which strips it of
 * photo and picture. Two static helpers choose an already available picture and the text that ends
 * a save.
 */
#include "KNClasses/Floors/PhotosShared/KNPhotoPageViews.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/device/PhotoLibrary.h"

KNPhotoPageViews::~KNPhotoPageViews() {
    // The pages may outlive the viewer (a late animation holds them): they must not call it.
    for (const auto& page : queue_) {
        page->setDelegate({});
    }
    // Pages on screen are no longer in the queue, so they are reached through the pager, provided
    // it was given to setPager and still exists.
    if (const auto pager = pager_.lock()) {
        for (const auto& subview : pager->subviews()) {
            if (const auto page = std::dynamic_pointer_cast<KNScrollImageView>(subview)) {
                page->setDelegate({});
            }
        }
    }
}

// Index 3 is looked up as tag 80003. A view with that tag that is not a page gives null.
std::shared_ptr<KNScrollImageView> KNPhotoPageViews::pageAt(ui::ScrollView* pager, size_t index) {
    if (!pager) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<KNScrollImageView>(pager->viewWithTag(kPageTagBase + static_cast<int>(index)));
}

std::optional<std::string> KNPhotoPageViews::cachedPictureURL(const KNPhotoItem& photo) {
    const auto cache = TesselURLCache::sharedURLCache();
    // Availability outranks size: when the large picture is not cached but the main one is, the
    // main address is returned.
    for (const std::optional<std::string>& url :
         {photo.imgLarge(), photo.imgMain(), std::optional<std::string>(photo.imgHead())}) {
        if (!url || url->empty()) {
            continue;
        }
        if (url->starts_with("file://") || (cache && cache->hasCacheForURLString(*url))) {
            return url;
        }
    }
    return std::nullopt;
}

std::string KNPhotoPageViews::savedText(int error) {
    if (error == 0) {
        return KCError::errorWithCode(kSavedCode, kSavedText).titleForError();
    }
    // Only a full disk is a full disk; any other refusal is a failed save.
    return std::string(error == device::PhotoLibrary::kDiskFullError ? kDiskFullText : kSaveFailedText);
}

// The page queued last is reused first, and the queue gives up its reference to it.
std::shared_ptr<KNScrollImageView> KNPhotoPageViews::dequeue(size_t index,
                                                            std::weak_ptr<KNScrollImageViewDelegate> delegate) {
    sequence_.check();
    std::shared_ptr<KNScrollImageView> page;
    if (!queue_.empty()) {
        page = queue_.back();
        queue_.pop_back();
    } else {
        page = KNScrollImageView::create();
    }
    page->resetDefaultStatus();
    page->setDelegate(std::move(delegate));
    page->setTag(kPageTagBase + static_cast<int>(index));
    return page;
}

// The tag goes first, so pageAt no longer finds the page. The photo is unloaded before the page
// lets go of it, which stops a running download even if others still hold the photo. The delegate
// stays until dequeue replaces it.
void KNPhotoPageViews::enqueue(const std::shared_ptr<KNScrollImageView>& page) {
    sequence_.check();
    page->setTag(0);
    if (const auto& photo = page->photo()) {
        photo->unloadPrevieImage();
    }
    page->setPhoto(nullptr);
    page->setImage(nullptr);
    page->removeFromSuperview();
    queue_.push_back(page);
}
