#pragma once
// What the photo viewer's parts (its pages, the loading, the caption overlay, the comment bar, the more sheet)
// share and may ask of the viewer that holds them. The viewer owns every part, so a part keeps the host by
// reference; callbacks that outlive a call hold the part weakly.
//
// Main thread only.

#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"
#include "KNClasses/Photos/KNPhotoListModel.h"

#include "platform/base/Value.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class KNBaseViewController;
class KNMiniPublisherView;
class KNPhotoViewerPages;
namespace ui {
class ScrollView;
}

// The photos the viewer shows and where it stands in them.
struct KNPhotoViewerState {
    // How the viewer was opened.
    static constexpr int kStartById = 0;
    static constexpr int kStartFromAlbum = 1;
    static constexpr int kStartByAction = 2;
    static constexpr int kStartFromCollection = 4;
    // dataLoadStatus: nothing, photo asked, photo handled, album asked, album handled, first page asked, loaded.
    enum LoadStatus { kNothing = 0, kPhotoSent, kPhotoDone, kAlbumSent, kAlbumDone, kFirstPageSent, kLoaded };

    std::shared_ptr<KNPhotoListModel> model;
    // The opened photo until its album's first page has come.
    std::shared_ptr<KNPhotoItem> firstPhotoItem;
    std::optional<KNAlbumItem> albumInfo;
    std::optional<std::string> password;
    int dataLoadStatus = kNothing;
    int albumnVisible = 0;
    size_t currentPhotoIndex = 0;
    // The page the bar's target and large picture were last set up for.
    std::optional<size_t> roundPhotoIndex;
    int64_t userId = 0;
    int64_t photoId = 0;
    std::optional<int64_t> shareId;
    std::optional<int64_t> shareUid;
    base::Value shareLikeInfo;
    std::string noWhisper;
    bool plainMode = false;
    int startSource = kStartById;
    // The list positions seen, first and last.
    std::optional<size_t> startReadOffPhotoIndex;
    std::optional<size_t> endReadOffPhotoIndex;

    bool loaded() const { return dataLoadStatus == kLoaded; }
    size_t photoCount() const { return model ? model->count() : 0; }
    // The list's photo at the index once loaded, else the opened photo.
    std::shared_ptr<KNPhotoItem> photoAt(size_t index) const {
        return loaded() ? (model ? model->photoItemForIndex(index) : nullptr) : firstPhotoItem;
    }
    std::shared_ptr<KNPhotoItem> currentPhotoItem() const { return photoAt(currentPhotoIndex); }
    // The photo the viewer was opened at, reached through a share: its comments and likes are the share's.
    bool isSharePhoto(const KNPhotoItem& photo) const { return shareId.has_value() && photo.pid() == photoId; }
    // The share's id and sharer for the photo the viewer was opened at, else the photo's own.
    std::pair<int64_t, int64_t> sharedIdAndOwner(const KNPhotoItem& photo) const {
        if (photo.pid() == photoId) {
            return {shareId.value_or(photo.pid()), shareUid.value_or(photo.userId())};
        }
        return {photo.pid(), photo.userId()};
    }
    void noteRead(size_t index) {
        startReadOffPhotoIndex = std::min(startReadOffPhotoIndex.value_or(index), index);
        endReadOffPhotoIndex = std::max(endReadOffPhotoIndex.value_or(index), index);
    }
};

class KNPhotoViewerHost {
public:
    virtual ~KNPhotoViewerHost() = default;

    virtual KNPhotoViewerState& state() = 0;
    virtual const KNPhotoViewerState& state() const = 0;

    // The viewer as a screen: its view, its stack, its messages and overlay.
    virtual KNBaseViewController& screen() = 0;
    virtual const std::shared_ptr<ui::ScrollView>& pager() const = 0;
    virtual KNPhotoViewerPages& pages() = 0;
    virtual const std::shared_ptr<KNMiniPublisherView>& miniPublisherView() const = 0;
    virtual bool landscape() const = 0;
    virtual bool overlaysShown() const = 0;
    virtual void setOverlaysShown(bool shown) = 0;
    // A picture is on screen: the one shown before loading, or the shown page's.
    virtual bool showsPicture() const = 0;

    // Layout after the list or the shown photo changed.
    virtual void adjustSubviews() = 0;
    virtual void adjustNavElement() = 0;
    virtual void adjustBottomView(bool animated) = 0;
    virtual void updateMiniPublishData() = 0;
    // The list changed under the viewer: laid out now, or once the pager stands still.
    virtual void layoutChangedList() = 0;
    virtual void checkHeadAlbum() = 0;
    virtual void enableLongPress(bool enabled) = 0;
    // Taps, the long press and turning go off while a voice comment is recorded.
    virtual void setGesturesEnabled(bool enabled) = 0;
    virtual void setRotationAllowed(bool allowed) = 0;
    virtual void dismissModalViewController(bool animated) = 0;
    // Album pages over the same list follow the photo shown.
    virtual void scrollAlbumPagesToCurrentPhoto() = 0;

    // What the overlay and the bar open.
    virtual int64_t tagCount() const = 0;
    virtual void onClickTagButton() = 0;
    virtual void showMoreActionSheet() = 0;
    virtual void sharePhoto() = 0;
    virtual void lsbAction() = 0;
    virtual void toggleCaption() = 0;
};
