#pragma once
// The photo viewer's pages: at most three page views in the pager (the shown page and its neighbours), the
// others waiting in a reuse queue without pictures. A page first shows the best picture the page cache holds,
// decoded off the main thread; only the large one is downloaded, for the shown page and two on each side.
// A single tap on a page goes to the viewer.
//
// Main thread only, but for the decoding of cached pictures.

#include "KNClasses/Floors/PhotosShared/KNPagePhoto.h"
#include "KNClasses/Floors/PhotosShared/KNPhotoPageViews.h"
#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Screen.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KNPhotoViewerHost;

class KNPhotoViewerPages final : public KNScrollImageViewDelegate,
                                 public std::enable_shared_from_this<KNPhotoViewerPages> {
public:
    // Neighbouring pictures stand this far apart while the pager moves.
    static constexpr double kPageGap = 40;
    static constexpr int kPageTagBase = KNPhotoPageViews::kPageTagBase;

    using Tap = std::function<void()>;
    KNPhotoViewerPages(KNPhotoViewerHost& host, Tap tap) : host_(host), tap_(std::move(tap)) {}

    // The largest picture of a photo that it names.
    static std::string pictureUrl(const KNPhotoItem& photo);
    // Whether the member has no network now.
    static bool offline();

    void setPager(std::shared_ptr<ui::ScrollView> pager) { views_.setPager(std::move(pager)); }
    // The view's width at the last layout: a page is this and the gap wide.
    void setViewWidth(double width) { width_ = width; }
    double viewWidth() const { return width_; }
    double pageWidth() const { return width_ + kPageGap; }
    gfx::Rect pageFrame(size_t index) const;

    // The page view of a list position while it is in the pager (tag 80000 + index).
    std::shared_ptr<KNScrollImageView> pageView(size_t index) const;
    const std::vector<std::shared_ptr<KNScrollImageView>>& reusePageViews() const { return views_.queue(); }
    void clear() { views_.clear(); }

    // The page of the position, put in the pager from the queue with the cache's picture when it is not there.
    std::shared_ptr<KNScrollImageView> photoImageViewForIndex(size_t index);
    void tilePhotoViewAtIndex(size_t index);
    // Pages beyond the neighbours go back to the queue; an animated picture plays on the shown page only.
    void removePhotoImageOutofVisibleView();
    void tilePreNextVisiblePageView();
    void asycLoadPreNextCachedImage();
    void asycLoadLargeCachedImageAtIndex(size_t index, bool forceLoad);
    void loadLargePhotoAtIndex(size_t index);
    void prefetchImages();
    std::shared_ptr<KNPagePhoto> pagePhotoForPageIndex(size_t index);

    // --- The list changed
    void forgetPagePhotos() { pagePhotos_.clear(); }
    // The page that showed the opened photo keeps its picture at the photo's place in the list.
    void moveOpenedPage(size_t index);
    // A page went in front: the views keep their pictures at their photos' new places; while the pager moves
    // they stay where they are seen.
    void shiftPages(size_t added, bool moving);
    // The photo at the index left the list.
    void removePage(size_t index);

    void touchOneCountBegin(KNScrollImageView& page) override;

private:
    std::vector<std::shared_ptr<KNScrollImageView>> pagesInPager() const;

    KNPhotoViewerHost& host_;
    Tap tap_;
    KNPhotoPageViews views_;
    std::vector<std::shared_ptr<KNPagePhoto>> pagePhotos_;
    double width_ = gfx::Screen::size().width;
    base::SequenceChecker sequence_;
};
