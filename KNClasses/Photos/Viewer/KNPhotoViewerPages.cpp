/*
 * Keeps the page views in the pager and their picture sources in step with the viewer's photo
 * list. A page view carries its list index in its tag, as kPageTagBase plus the index, while
 * pagePhotos_ holds the sources by the same index, so a change of the list must move both. Tiling
 * creates the current page's neighbours and pages further off are handed back to views_ for reuse.
 * A page is first given what the cache holds, decoded off the main queue where it may be animated,
 * and then the large picture from loadLargePhotoAtIndex.
 */
#include "KNClasses/Photos/Viewer/KNPhotoViewerPages.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerHost.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/HUD.h"

#include <algorithm>

namespace {

// A page photo for a picture address; local files (a file address or a path) are read, not downloaded.
std::shared_ptr<KNPagePhoto> photoViewerPagePhoto(const std::string& url) {
    constexpr std::string_view kFileScheme = "file://";
    if (url.starts_with(kFileScheme)) {
        return KNPagePhoto::photoWithFilePath(url.substr(kFileScheme.size()));
    }
    if (url.starts_with("/")) {
        return KNPagePhoto::photoWithFilePath(url);
    }
    return KNPagePhoto::photoWithURL(url);
}

} // namespace

// Takes the largest address that is present and not empty, falling back from large to main to
// head. The result can still be empty, so callers have to check it.
std::string KNPhotoViewerPages::pictureUrl(const KNPhotoItem& photo) {
    if (photo.imgLarge() && !photo.imgLarge()->empty()) {
        return *photo.imgLarge();
    }
    if (photo.imgMain() && !photo.imgMain()->empty()) {
        return *photo.imgMain();
    }
    return photo.imgHead();
}

bool KNPhotoViewerPages::offline() {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    // Without a send queue the state is unknown and counts as online.
    return queue && queue->reachabilityStatus() == 0;
}

// Pages lie one page width apart, with half the gap on each side. For a width of 340 and a gap of
// 20, page 2 would start at 690 and be 320 wide. The pager must exist.
gfx::Rect KNPhotoViewerPages::pageFrame(size_t index) const {
    sequence_.check();
    const double w = pageWidth();
    const auto& pager = host_.pager();
    return gfx::Rect(static_cast<double>(index) * w + kPageGap / 2, pager->frame().y(), w - kPageGap,
                     pager->frame().height());
}

std::shared_ptr<KNScrollImageView> KNPhotoViewerPages::pageView(size_t index) const {
    sequence_.check();
    return KNPhotoPageViews::pageAt(host_.pager().get(), index);
}

// Returns a separate list, so callers can enqueue pages while looping without walking the pager's
// own children. The tag test leaves out image views that are not pages.
std::vector<std::shared_ptr<KNScrollImageView>> KNPhotoViewerPages::pagesInPager() const {
    std::vector<std::shared_ptr<KNScrollImageView>> pages;
    if (const auto& pager = host_.pager()) {
        for (const auto& subview : pager->subviews()) {
            if (auto page = std::dynamic_pointer_cast<KNScrollImageView>(subview);
                page && page->tag() >= kPageTagBase) {
                pages.push_back(std::move(page));
            }
        }
    }
    return pages;
}

std::shared_ptr<KNScrollImageView> KNPhotoViewerPages::photoImageViewForIndex(size_t index) {
    sequence_.check();
    if (auto page = pageView(index)) {
        return page;
    }
    const KNPhotoViewerState& state = host_.state();
    // Before the list is loaded only page 0 exists, for the opened photo, and max keeps page 0
    // valid for an empty list too. Any other index past the end gives null.
    const size_t count = state.loaded() ? state.photoCount() : 1;
    if (index >= std::max<size_t>(count, 1)) {
        return nullptr;
    }
    const auto page = views_.dequeue(index, weak_from_this());
    page->setFrame(pageFrame(index));
    if (const auto photo = state.photoAt(index)) {
        const std::optional<std::string> url = KNPhotoPageViews::cachedPictureURL(*photo);
        const auto cache = TesselURLCache::sharedURLCache();
        if (url && cache) {
            // Decoded here and now, not in the background, so that a new page enters the pager
            // with its cached picture already in place.
            if (const auto bytes = cache->getCachedDataByURLString(*url)) {
                if (auto image = gfx::ImageDecoder::decode(*bytes)) {
                    page->setImage(std::move(image));
                }
            }
        }
    }
    host_.pager()->addSubview(page);
    return page;
}

void KNPhotoViewerPages::tilePhotoViewAtIndex(size_t index) {
    sequence_.check();
    // Counts the model's photos, so nothing is tiled while there is no model. It also lets callers
    // pass current + 1 at the last photo.
    if (index >= host_.state().photoCount()) {
        return;
    }
    if (!pageView(index)) {
        photoImageViewForIndex(index);
        // A voice of the photo left behind stops.
        AudioManager::sharedInstance()->stopPlay();
    }
    if (const auto page = pageView(index)) {
        // The frame is set again on an existing page as well, which puts right a page that
        // shiftPages retagged without moving or one laid out for another pager size.
        page->setFrame(pageFrame(index));
    }
}

void KNPhotoViewerPages::removePhotoImageOutofVisibleView() {
    sequence_.check();
    if (!host_.pager()) {
        return;
    }
    // Compared as signed tags, so at photo 0 the lower bound is simply one below the base and does
    // not wrap. At photo 5, pages 4 to 6 stay and only page 5 animates.
    const int current = kPageTagBase + static_cast<int>(host_.state().currentPhotoIndex);
    for (const auto& page : pagesInPager()) {
        if (page->tag() < current - 1 || page->tag() > current + 1) {
            views_.enqueue(page);
        } else if (page->imageView()) {
            if (page->tag() == current) {
                page->imageView()->startAnimating();
            } else {
                page->imageView()->stopAnimating();
            }
        }
    }
}

void KNPhotoViewerPages::tilePreNextVisiblePageView() {
    sequence_.check();
    const size_t current = host_.state().currentPhotoIndex;
    if (current > 0) {
        tilePhotoViewAtIndex(current - 1);
    }
    tilePhotoViewAtIndex(current + 1);
}

void KNPhotoViewerPages::asycLoadPreNextCachedImage() {
    sequence_.check();
    const size_t current = host_.state().currentPhotoIndex;
    if (current > 0) {
        asycLoadLargeCachedImageAtIndex(current - 1, false);
    }
    asycLoadLargeCachedImageAtIndex(current + 1, false);
}

// Replaces the page's picture with the cached copy, decoded in the background so that it can
// animate. Without forceLoad a picture that already animates is only laid out again.
void KNPhotoViewerPages::asycLoadLargeCachedImageAtIndex(size_t index, bool forceLoad) {
    sequence_.check();
    const auto page = pageView(index);
    if (!page) {
        return;
    }
    if (!forceLoad && page->imageView() && page->imageView()->animatedImage()) {
        page->adjustViews();
        return;
    }
    const auto photo = host_.state().photoAt(index);
    const std::optional<std::string> url = photo ? KNPhotoPageViews::cachedPictureURL(*photo) : std::nullopt;
    const auto cache = TesselURLCache::sharedURLCache();
    if (!url || !cache) {
        return;
    }
    const std::weak_ptr<KNScrollImageView> weakPage = page;
    const int tag = page->tag();
    // Remembers which picture was showing without keeping it alive. If there was none, the check
    // below still passes as long as none has come.
    const std::weak_ptr<const gfx::Image> shown = page->image();
    base::DispatchQueue::global().async([cache, url = *url, weakPage, tag, shown] {
        const auto bytes = cache->getCachedDataByURLString(url);
        if (!bytes) {
            return;
        }
        auto gif = KNGifImage::imageWithData(*bytes);
        if (!gif) {
            return;
        }
        // Views are touched on the main queue only, so the decoded picture goes back there and the
        // page is checked again before it is changed.
        base::mainQueue().async([weakPage, tag, shown, gif = std::move(gif)] {
            const auto page = weakPage.lock();
            // The view may have gone to another page while the picture decoded.
            if (!page || page->tag() != tag) {
                return;
            }
            // A picture that came meanwhile (the large download) is newer than the cache's copy.
            if (page->image() != shown.lock()) {
                return;
            }
            page->setGifImage(gif);
        });
    });
}

// Shows the cached copy first, then sets up the large picture unless the cached one already is the
// large one. Local files skip the offline check, as reading them needs no network.
void KNPhotoViewerPages::loadLargePhotoAtIndex(size_t index) {
    sequence_.check();
    KNBaseViewController& screen = host_.screen();
    if (screen.isViewLoaded()) {
        ui::HUD::hideAllHUDsForView(*screen.view(), false);
    }
    const auto page = pageView(index);
    if (page) {
        asycLoadLargeCachedImageAtIndex(index, true);
    }
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.photoAt(index);
    if (!photo) {
        return;
    }
    const std::string large = pictureUrl(*photo);
    if (large.empty() || KNPhotoPageViews::cachedPictureURL(*photo) == std::optional<std::string>(large)) {
        return;
    }
    const bool local = large.starts_with("/") || large.starts_with("file://");
    if (!local && offline()) {
        screen.showSimpleHUD(KCError::errorWithCode(40001, std::nullopt).titleForError());
        return;
    }
    screen.setOverlayStatus(KNOverlayView::kStatusNone);
    if (!page) {
        return;
    }
    // Before loading, the list cannot supply a source, so one is made straight from the opened
    // photo's address.
    std::shared_ptr<KNPagePhoto> pagePhoto =
        state.loaded() ? pagePhotoForPageIndex(index) : photoViewerPagePhoto(large);
    if (!pagePhoto) {
        return;
    }
    if (page->photo() != pagePhoto) {
        // Setting the same source again is a retry, done only when the page has no picture and
        // none is on its way.
        page->setPhoto(pagePhoto);
    } else if (!pagePhoto->isPreviewImageLoading() && !page->image()) {
        page->setPhoto(pagePhoto);
    }
}

void KNPhotoViewerPages::prefetchImages() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const size_t count = state.photoCount();
    if (state.plainMode && count == 0) {
        return;
    }
    for (int offset : {-2, -1, 1, 2}) {
        // Signed, so that two before photo 0 is -2 and gets skipped. At photo 0 of 3 only photos 1
        // and 2 are fetched.
        const auto index = static_cast<int64_t>(state.currentPhotoIndex) + offset;
        if (index < 0 || static_cast<size_t>(index) >= count) {
            continue;
        }
        const auto photo = pagePhotoForPageIndex(static_cast<size_t>(index));
        if (photo && !photo->previewImage() && !photo->isPreviewImageLoading() && !offline()) {
            photo->loadPreviewImageAndNotify(false);
        }
    }
}

// Brings pagePhotos_ up to the list's length on demand, reusing the sources already made so that
// their loaded pictures are kept. Only the lengths are compared: a list replaced by one of equal
// length goes unnoticed, which is why the loader calls forgetPagePhotos when it starts a new one.
std::shared_ptr<KNPagePhoto> KNPhotoViewerPages::pagePhotoForPageIndex(size_t index) {
    sequence_.check();
    const auto& model = host_.state().model;
    const size_t count = host_.state().photoCount();
    if (pagePhotos_.size() != count && count > 0) {
        const auto last = model->photoItemForIndex(count - 1);
        const std::string lastUrl = last ? pictureUrl(*last) : std::string();
        // An unchanged last address means that the new photos came in front. With 20 sources held
        // and 30 photos listed, 10 are inserted before them and old source 3 becomes 13; otherwise
        // the 10 are added at the end.
        const bool front = !pagePhotos_.empty() && pagePhotos_.size() < count &&
                           pagePhotos_.back()->photoUrl().value_or(pagePhotos_.back()->photoPath()
                                                                       ? pagePhotos_.back()->photoPath()->string()
                                                                       : std::string()) == lastUrl;
        if (front) {
            std::vector<std::shared_ptr<KNPagePhoto>> added;
            for (size_t i = 0; i < count - pagePhotos_.size(); ++i) {
                const auto photo = model->photoItemForIndex(i);
                added.push_back(photoViewerPagePhoto(photo ? pictureUrl(*photo) : std::string()));
            }
            pagePhotos_.insert(pagePhotos_.begin(), added.begin(), added.end());
        } else if (pagePhotos_.size() < count) {
            for (size_t i = pagePhotos_.size(); i < count; ++i) {
                const auto photo = model->photoItemForIndex(i);
                pagePhotos_.push_back(photoViewerPagePhoto(photo ? pictureUrl(*photo) : std::string()));
            }
        } else {
            // The list shrank (a deletion or a fresh first page): start over.
            pagePhotos_.clear();
            // Calls itself just once more: the emptied vector is shorter than the list, so the
            // second pass fills it from index 0.
            return pagePhotoForPageIndex(index);
        }
    }
    return index < pagePhotos_.size() ? pagePhotos_[index] : nullptr;
}

// Gives the opened photo's page its place in the loaded list instead of building a new view, so
// the picture on screen stays as it is.
void KNPhotoViewerPages::moveOpenedPage(size_t index) {
    sequence_.check();
    if (const auto page = pageView(0); page && index != 0) {
        page->setTag(kPageTagBase + static_cast<int>(index));
        page->setFrame(pageFrame(index));
    }
}

// Every page must move by the same amount as the list positions, or pageView would find the wrong
// photo's view. A background decode started under the old tag is dropped by its tag check.
void KNPhotoViewerPages::shiftPages(size_t added, bool moving) {
    sequence_.check();
    for (const auto& page : pagesInPager()) {
        const size_t index = static_cast<size_t>(page->tag() - kPageTagBase) + added;
        page->setTag(kPageTagBase + static_cast<int>(index));
        if (!moving) {
            page->setFrame(pageFrame(index));
        }
    }
}

// Takes one photo out of both the sources and the pages. Removing index 2 hands page 2 back and
// turns page 3 into page 2; frames are not touched here.
void KNPhotoViewerPages::removePage(size_t index) {
    sequence_.check();
    if (index < pagePhotos_.size()) {
        // Erasing just this source keeps the length equal to a list that lost the same photo;
        // otherwise pagePhotoForPageIndex would see a shrunken list and throw away every source.
        pagePhotos_.erase(pagePhotos_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    for (const auto& page : pagesInPager()) {
        const auto at = static_cast<size_t>(page->tag() - kPageTagBase);
        if (at == index) {
            views_.enqueue(page);
        } else if (at > index) {
            page->setTag(page->tag() - 1);
        }
    }
}

void KNPhotoViewerPages::touchOneCountBegin(KNScrollImageView&) {
    sequence_.check();
    // The tap handler is optional; without one the touch is ignored.
    if (tap_) {
        tap_();
    }
}
