#pragma once
// The image editor's pages: the shown page and its neighbours in the pager, up to ten more kept for reuse. A
// page first shows the library's full-screen picture and, once paging stops, a sharp one (at most 1024 pixels
// on the long side), read on the global queue under the record's lock; a page left behind writes its edit to
// disk before its pictures leave memory. A tap on a page opens or closes the filter strip, and pressing it shows
// the photo unfiltered until the finger lifts.
//
// Main thread only; pictures are read on the global queue.

#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"
#include "KNClasses/Floors/ImageEditing/KNZoomingScrollView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class KNImageEditHost;

class KNImageEditPages final : public KNZoomingScrollViewDelegate,
                               public std::enable_shared_from_this<KNImageEditPages> {
public:
    static constexpr int kPageTagBase = 2000;
    static constexpr size_t kMaxRecycledPages = 10;
    static constexpr double kPageGap = 20;
    static constexpr double kHeadCropSide = 320;
    static constexpr int kWaterMarkTag = 1001;
    // The sharp picture's long side.
    static constexpr int kSharpLongSide = 1024;

    explicit KNImageEditPages(KNImageEditHost& host) : host_(host) {}

    gfx::Rect frameForPagingScrollView() const;
    gfx::Rect frameForPageAtIndex(uint32_t index) const;
    bool isDisplayingPageForIndex(uint32_t index) const;
    std::shared_ptr<KNZoomingScrollView> zoomingPageIndex(uint32_t index) const;
    const std::set<std::shared_ptr<KNZoomingScrollView>>& visiblePages() const { return visiblePages_; }
    size_t recycledPageCount() const { return recycledPages_.size(); }
    // The shown page and its neighbours in the pager; the others go to the reuse pile.
    void tileAllVisiblePages();
    void tilePageAtIndex(uint32_t index);
    // Every page off the pager (a page was deleted, or the view went); with `recycled` the pile too.
    void clear(bool recycled);

    // The sharp picture of the page, loaded at once when neither memory nor disk has it.
    gfx::ImagePtr originImageLoadingNow(const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t index);
    // The watermark over the page's picture, taking no touches; none removes it.
    static void addWaterMarkBasePageView(const std::shared_ptr<KNWaterMarkBasePageView>& watermark,
                                         KNZoomingScrollView& page);
    void addWaterMarkBasePageViewToCurrentPage(const std::shared_ptr<KNWaterMarkBasePageView>& watermark);

    void loadingImageForKNZoomingScrollView(KNZoomingScrollView& page) override;
    void loadingHDImageForKNZoomingScrollView(KNZoomingScrollView& page) override;
    void zoomingScrollViewGotSingleTap(KNZoomingScrollView& page, gfx::Point point) override;
    void zoomingScrollViewLongPressGestureBegin(KNZoomingScrollView& page) override;
    void zoomingScrollViewLongPressGestureEnded(KNZoomingScrollView& page) override;

private:
    // The page of that index, when it still shows it.
    void showOnPage(uint32_t index, const gfx::ImagePtr& image);
    // Any thread, under the record's lock: they touch nothing of the screen.
    static void loadingFullScreenImage(const std::shared_ptr<KNFilterEffectRecord>& record, const base::Value& asset);
    static void loadingHDImage(const std::weak_ptr<KNImageEditPages>& weak,
                               const std::shared_ptr<KNFilterEffectRecord>& record, uint32_t index,
                               const base::Value& asset);

    KNImageEditHost& host_;
    std::set<std::shared_ptr<KNZoomingScrollView>> visiblePages_;
    std::vector<std::shared_ptr<KNZoomingScrollView>> recycledPages_;
    base::SequenceChecker sequence_;
};
