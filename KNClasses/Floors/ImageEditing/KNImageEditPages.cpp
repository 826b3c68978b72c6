/*
 * Tiles a paging scroll view with zooming pages around the current one and feeds them pictures, a
 * quick full-screen one first and a sharp one later. Tiling decides which pages leave, which are
 * reused and whose records write out and drop their pictures; pages ask for a picture through the
 * delegate methods. Pictures and edits live in a record per photo, shared with workers that lock
 * it, while the page collections stay on the main thread. A worker's result returns through the
 * main queue, where the page is looked up again by index because it may have gone or been reused
 * meanwhile.
 */
#include "KNClasses/Floors/ImageEditing/KNImageEditPages.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditHost.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkState.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "core/Skin/UIImageWBImage.h"

#include "platform/base/DispatchQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageOps.h"

#include <algorithm>
#include <mutex>

// The pager is one gap wider than the screen and starts half a gap to its left, so paging by its
// own width leaves the gap off screen. On a 320-point-wide screen it runs from x = -10 with width
// 340.
gfx::Rect KNImageEditPages::frameForPagingScrollView() const {
    sequence_.check();
    const gfx::Rect area = host_.screen().view()->bounds();
    return {-kPageGap / 2, 0, area.width() + kPageGap, area.height() - KNImagePickerToolBar::kHeight};
}

// Insets the page by half a gap on both sides of its slot. With a pager 340 wide, page 1 starts at
// 340 + 10 = 350 and is 320 wide, so at scroll offset 340 it fills the screen exactly. Before the
// scroll view exists, the frame it would get is used instead.
gfx::Rect KNImageEditPages::frameForPageAtIndex(uint32_t index) const {
    sequence_.check();
    const auto& scroll = host_.pageScrollView();
    const gfx::Rect pager = scroll ? scroll->bounds() : frameForPagingScrollView();
    return {pager.width() * double(index) + kPageGap / 2, pager.y(), pager.width() - kPageGap, pager.height()};
}

bool KNImageEditPages::isDisplayingPageForIndex(uint32_t index) const {
    sequence_.check();
    return std::any_of(visiblePages_.begin(), visiblePages_.end(),
                       [&](const auto& page) { return page->tag() == int(index) + kPageTagBase; });
}

std::shared_ptr<KNZoomingScrollView> KNImageEditPages::zoomingPageIndex(uint32_t index) const {
    sequence_.check();
    for (const auto& page : visiblePages_) {
        // Both marks must agree before a page counts as showing the index: page 3 needs page index
        // 3 and tag 2003. This is what keeps a late picture off a page that now belongs to another
        // photo.
        if (page->pageIndex() == index && page->tag() == int(index) + kPageTagBase) {
            return page;
        }
    }
    return nullptr;
}

// Visible pages are released here, not moved to the reuse pile, so the next tiling takes pages
// from what the pile still holds or creates new ones.
void KNImageEditPages::clear(bool recycled) {
    sequence_.check();
    visiblePages_.clear();
    if (recycled) {
        recycledPages_.clear();
    }
}

void KNImageEditPages::tileAllVisiblePages() {
    sequence_.check();
    if (!host_.pageScrollView() || host_.numberOfPhotos() == 0) {
        return;
    }
    const uint32_t current = host_.limitPageIndex(host_.currentPageIndex());
    // Widened to a signed 64-bit value first, so that page 0 asks the host about -1 and not about
    // a wrapped 4294967295.
    const uint32_t first = host_.limitPageIndex(int64_t(current) - 1);
    const uint32_t last = host_.limitPageIndex(int64_t(current) + 1);
    // Leaving pages are collected and erased after the loop, since erasing from the set inside the
    // range loop would invalidate its iterator. Going from page 4 to page 5 in the middle of a
    // long list moves the window from 3-5 to 4-6, so page 3 leaves.
    std::vector<std::shared_ptr<KNZoomingScrollView>> leaving;
    for (const auto& page : visiblePages_) {
        const uint32_t index = page->pageIndex();
        const auto record = host_.existingRecordAtPageIndex(index);
        if (index < first || index > last) {
            leaving.push_back(page);
            page->prepareForReuse();
            if (record) {
                // The edit goes to its file before the pictures leave memory.
                const auto keep = record;
                // The captured pointer keeps the record alive until the write is done, even if the
                // editor has closed. Taking the lock makes this wait for a picture load already
                // running on the same record.
                base::DispatchQueue::global().async([keep] {
                    std::lock_guard lock(keep->lock());
                    keep->writeRecordFilterImageToDisk();
                    keep->dropImages(true);
                });
            }
            page->removeFromSuperview();
        } else if (index != current) {
            // A neighbour stays in the pager but gives up pictures too, unless its sharp picture
            // is still being loaded; then it is left alone in this pass.
            if (record && !record->isLoadingHDImage) {
                const auto keep = record;
                base::DispatchQueue::global().async([keep] {
                    std::lock_guard lock(keep->lock());
                    keep->writeRecordFilterImageToDisk();
                    keep->dropImages(false);
                });
            }
            page->zoomingToMinScale();
        }
    }
    for (const auto& page : leaving) {
        visiblePages_.erase(page);
        recycledPages_.push_back(page);
    }
    // Pages are added and taken at the back, so trimming at the front discards those that have
    // waited longest.
    while (recycledPages_.size() > kMaxRecycledPages) {
        recycledPages_.erase(recycledPages_.begin());
    }
    // The current page goes first, ahead of its neighbours, so it has first call on the reuse
    // pile.
    tilePageAtIndex(current);
    for (uint32_t index = first; index <= last; ++index) {
        if (index != current) {
            tilePageAtIndex(index);
        }
    }
}

void KNImageEditPages::tilePageAtIndex(uint32_t index) {
    sequence_.check();
    if (!isDisplayingPageForIndex(index)) {
        std::shared_ptr<KNZoomingScrollView> page;
        if (!recycledPages_.empty()) {
            page = recycledPages_.back();
            recycledPages_.pop_back();
        } else {
            // The page gets only a weak reference to this object, which must therefore be owned by
            // a shared pointer; otherwise the reference is empty and the page has no delegate to
            // ask.
            page = KNZoomingScrollView::create({}, weak_from_this());
        }
        page->setFrame(frameForPageAtIndex(index));
        page->setTag(int(index) + kPageTagBase);
        if (host_.isHeadMode()) {
            page->setCropSize({kHeadCropSide, kHeadCropSide});
        }
        visiblePages_.insert(page);
        host_.pageScrollView()->addSubview(page);
        // Set last, when the page is already in the visible set with its new tag, so
        // zoomingPageIndex can find it as soon as the index is in place.
        page->setPageIndex(index);
    }
    // Runs for pages that were already tiled as well, so tiling again also refreshes their
    // watermark and layout.
    if (const auto page = zoomingPageIndex(index)) {
        // A reused page never keeps another photo's watermark.
        const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(index);
        addWaterMarkBasePageView(record && record->watermark ? record->watermark->waterMarkBasePageView : nullptr,
                                 *page);
        page->setNeedsLayout();
    }
}

void KNImageEditPages::showOnPage(uint32_t index, const gfx::ImagePtr& image) {
    // A page reused for another photo meanwhile keeps its own picture.
    if (const auto page = zoomingPageIndex(index); page && image) {
        page->setDisplayImage(image);
    }
}

// Tries the filtered picture in memory, then on disk, and falls back to the full-screen picture.
// The fallback is read at once for the current page, and on a worker for a neighbour so that
// paging is not held up.
void KNImageEditPages::loadingImageForKNZoomingScrollView(KNZoomingScrollView& page) {
    sequence_.check();
    const uint32_t index = page.pageIndex();
    const auto asset = host_.assetOfPageIndex(index);
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(index);
    if (!asset || !record) {
        return;
    }
    if (!record->filterImageInMemory()) {
        record->readImageFromDisk();
    }
    if (const auto filtered = record->filterImageInMemory()) {
        // A page that has to crop shows the unfiltered origin when it is in memory, otherwise the
        // filtered picture.
        page.setDisplayImage(record->originImageInMemory() && page.needToCropImage() ? record->originImageInMemory()
                                                                                     : filtered);
        return;
    }
    // The sharp load already under way will put its own picture on the page when it finishes.
    if (record->isLoadingHDImage) {
        return;
    }
    if (index == host_.currentPageIndex()) {
        loadingFullScreenImage(record, *asset);
        showOnPage(index, record->fullScreenImage);
        return;
    }
    const std::weak_ptr<KNImageEditPages> weak = weak_from_this();
    // The worker holds the record, never the editor: the editor goes on the main thread only.
    base::DispatchQueue::global().async([weak, record, index, asset = *asset] {
        if (weak.expired()) {
            return;
        }
        std::lock_guard lock(record->lock());
        loadingFullScreenImage(record, asset);
        // The picture is copied into the task while the lock is held, because a sharp load may
        // clear the record's fullScreenImage before the main queue gets to it.
        base::mainQueue().async([weak, index, image = record->fullScreenImage] {
            if (const auto pages = weak.lock()) {
                pages->showOnPage(index, image);
            }
        });
    });
}

void KNImageEditPages::loadingFullScreenImage(const std::shared_ptr<KNFilterEffectRecord>& record,
                                              const base::Value& asset) {
    // An earlier picture is reused only if it has a height. A failed read stores null below, so
    // the next call tries again.
    if (record->fullScreenImage && record->fullScreenImage->size().height > 0) {
        return;
    }
    gfx::ImagePtr image;
    const auto url = asset.find("url").asString();
    if (url) {
        if (const auto libraryAsset = device::PhotoLibrary::assetForURL(*url)) {
            image = device::PhotoLibrary::fullScreenImage(*libraryAsset);
        }
    }
    // Reached when the asset has no url, the library no longer finds it, or the library gives no
    // picture for it.
    if (!image) {
        image = ALAssetImage::fullSizeImage(asset, ALAssetImage::kFullSizeLongSide);
    }
    record->fullScreenImage = image ? gfx::ImageOps::upright(image) : nullptr;
}

// Uses what the record can already supply, the filtered picture before the origin, and starts a
// worker only when it has neither.
void KNImageEditPages::loadingHDImageForKNZoomingScrollView(KNZoomingScrollView& page) {
    sequence_.check();
    const uint32_t index = page.pageIndex();
    const auto asset = host_.assetOfPageIndex(index);
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(index);
    if (!asset || !record) {
        return;
    }
    if (const auto filtered = record->filterImage()) {
        const auto origin = record->originImage();
        page.setDisplayImage(page.needToCropImage() && origin ? origin : filtered);
        return;
    }
    if (const auto origin = record->originImage()) {
        page.setDisplayImage(origin);
        return;
    }
    // Raised before the work is queued, so tiling and loadingImageForKNZoomingScrollView already
    // see the load while it waits for a worker.
    record->isLoadingHDImage = true;
    const std::weak_ptr<KNImageEditPages> weak = weak_from_this();
    base::DispatchQueue::global().async([weak, record, index, asset = *asset] {
        if (!weak.expired()) {
            loadingHDImage(weak, record, index, asset);
        }
    });
}

// Fills the record with the sharp origin and, if needed, a first filtered picture, writes both to
// disk and then shows the result. Runs on a worker, or directly on the main thread when called
// from originImageLoadingNow; it takes the record's lock itself.
void KNImageEditPages::loadingHDImage(const std::weak_ptr<KNImageEditPages>& weak,
                                      const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t index,
                                      const base::Value& asset) {
    gfx::ImagePtr shown;
    {
        std::lock_guard lock(record->lock());
        // The origin stays as the photo was taken; the turn recorded applies to what is shown and filtered.
        const gfx::ImagePtr origin =
            ALAssetImage::scaledUpright(ALAssetImage::fullSizeImage(asset, kSharpLongSide), kSharpLongSide);
        shown = origin;
        const auto turn = gfx::ImageOrientation(record->imageOrientation);
        if (origin && turn != gfx::ImageOrientation::Up) {
            shown = UIImageWBImage::rotate(origin, turn);
        }
        record->setOriginImage(origin);
        // A filtered picture already in memory is kept, so the load does not overwrite an effect.
        // Otherwise the turned, unfiltered picture stands in as the filtered one.
        if (!record->filterImageInMemory()) {
            record->setFilterImage(shown);
        }
        record->previewImage.reset();
        record->fullScreenImage.reset();
        record->writeRecordOriginImageToDisk();
        record->writeRecordFilterImageToDisk();
        record->isLoadingHDImage = false;
    }
    // Queued even when the caller is on the main thread, so the page changes only after that
    // caller has returned to the queue.
    base::mainQueue().async([weak, index, shown] {
        const auto pages = weak.lock();
        if (!pages) {
            return;
        }
        pages->showOnPage(index, shown);
        if (const auto page = pages->zoomingPageIndex(index)) {
            page->setIsNeedLoadingHDImage(false);
        }
    });
}

// Blocks the main thread through the read, any turn and the disk writes. The result can still be
// null, when the page has no asset or its photo cannot be read.
gfx::ImagePtr KNImageEditPages::originImageLoadingNow(const std::shared_ptr<KNFilterEffectRecord>& record,
                                                      uint32_t index) {
    sequence_.check();
    if (auto origin = record->originImage()) {
        return origin;
    }
    const auto asset = host_.assetOfPageIndex(index);
    if (!asset) {
        return nullptr;
    }
    // Cleared before the load, since the callback queued by loadingHDImage clears it only later.
    if (const auto page = zoomingPageIndex(index)) {
        page->setIsNeedLoadingHDImage(false);
    }
    loadingHDImage(weak_from_this(), record, index, *asset);
    return record->originImage();
}

void KNImageEditPages::addWaterMarkBasePageView(const std::shared_ptr<KNWaterMarkBasePageView>& watermark,
                                                KNZoomingScrollView& page) {
    if (watermark) {
        watermark->setTag(kWaterMarkTag);
        // Touches pass through to the page beneath, which needs them for its tap and long press.
        watermark->setUserInteractionEnabled(false);
    }
    page.setWaterMarkOverlayView(watermark);
}

void KNImageEditPages::addWaterMarkBasePageViewToCurrentPage(
    const std::shared_ptr<KNWaterMarkBasePageView>& watermark) {
    sequence_.check();
    // Nothing happens if the current page is not tiled; tilePageAtIndex takes the watermark from
    // the record when it is.
    if (const auto page = zoomingPageIndex(host_.limitPageIndex(host_.currentPageIndex()))) {
        addWaterMarkBasePageView(watermark, *page);
    }
}

void KNImageEditPages::zoomingScrollViewGotSingleTap(KNZoomingScrollView&, gfx::Point) {
    sequence_.check();
    host_.showFilterListView();
}

// Changes only what the page displays. The record keeps its filtered picture, which the end of the
// press puts back.
void KNImageEditPages::zoomingScrollViewLongPressGestureBegin(KNZoomingScrollView& page) {
    sequence_.check();
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(host_.currentPageIndex());
    if (!record) {
        return;
    }
    if (auto origin = record->originImage()) {
        const auto turn = gfx::ImageOrientation(record->imageOrientation);
        // The origin is stored without the recorded turn, so it is turned here to line up with the
        // filtered picture it replaces.
        page.setDisplayImage(turn == gfx::ImageOrientation::Up ? origin : UIImageWBImage::rotate(origin, turn));
    }
}

void KNImageEditPages::zoomingScrollViewLongPressGestureEnded(KNZoomingScrollView& page) {
    sequence_.check();
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(host_.currentPageIndex());
    // Without a record or a filtered picture the page simply keeps what it shows.
    if (const auto filtered = record ? record->filterImage() : nullptr) {
        page.setDisplayImage(filtered);
    }
}
