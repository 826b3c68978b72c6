// The page home's photo and album taps: the tapped feed photo zooms to the full screen, then the photo viewer
// opens; an album opens with the page as the sharer of what it shared.

#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"

#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAlbumClass.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

// Items use 0 for an id they do not have. Turned into an empty optional here, it can be tested by
// presence alone: 0 gives nullopt, 57 gives 57.
std::optional<int64_t> pagePhotoId(int64_t id) {
    return id ? std::optional<int64_t>(id) : std::nullopt;
}

bool pageKindIn(int32_t kind, std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The shared photo or album of a share or a shared check-in, and the album the photo lies in (0: unknown).
std::pair<std::shared_ptr<KNNNewsSharePhotoAttacheMent>, int64_t> pageSharedPhoto(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return {photo->attachMent(), photo->albumId()};
    }
    if (const auto* checkIn = dynamic_cast<const KNNShareCheckInFeedItem*>(&item)) {
        return {checkIn->attachMent(), checkIn->albumId()};
    }
    return {nullptr, 0};
}

} // namespace

// Sorts the item by type, and a favourite by the kind of thing collected, into a photo reference
// and an album id, then checks at the end whether they suffice to open an album. An unlisted type,
// an item of an unexpected class and an item short of ids all give nullopt.
std::optional<KNNFeedActionTargets::Album>
KNNPublicPageHomeViewController::albumTarget(const KNNNewsFeedItemBase& item) const {
    const int32_t type = item.type();
    // The cast is tried for type 65531 only. Other items keep kind 0, and the favourite branches
    // also test the pointer, so they cannot be taken by accident.
    const auto* favourite = type == 65531 ? dynamic_cast<const KNNCollectionFeedItem*>(&item) : nullptr;
    const int32_t kind = favourite ? favourite->collectionType() : 0;
    const std::optional<int64_t> page = pagePhotoId(ownerId_);
    KNNFeedActionTargets::Album target;
    std::optional<int64_t> albumOfPhoto;
    if (pageKindIn(type, {701, 710, 709, 2013, 2038, 8024, 8026, 8028})) {
        const KNNNewsFeedAlbumParts* parts = dynamic_cast<const KNNPhotoFeedItem*>(&item);
        // Photo items and check-ins reach the same album parts through different classes, so the
        // second cast runs only when the first finds nothing.
        if (!parts) {
            parts = dynamic_cast<const KNNCheckInFeedItem*>(&item);
        }
        if (parts) {
            target.ref.uid = pagePhotoId(item.userId());
            // The album id is text here. strtoll gives 0 for empty or non-numeric text, which
            // becomes nullopt, and the final check then refuses the item; "123" gives album 123.
            target.albumId = pagePhotoId(std::strtoll(parts->albumId().c_str(), nullptr, 10));
        }
    } else if (pageKindIn(type, {104, 2009, 8020, 2035})) {
        if (const auto shared = pageSharedPhoto(item).first) {
            // A shared album's attachment is the album itself.
            target.ref = {pagePhotoId(shared->sourceOwnerID()), std::nullopt, pagePhotoId(shared->sourceID()), page};
            target.albumId = pagePhotoId(shared->mediaID());
        }
    } else if (favourite && pageKindIn(kind, {8, 136, 2035})) {
        // The fields change roles between classes: a favourite names the album in sourceID and the
        // share in shareID, while a share's attachment names the album in mediaID and the share in
        // sourceID. Swapping them would open something else.
        target.ref = {pagePhotoId(favourite->sourceOwnerID()), std::nullopt, pagePhotoId(favourite->shareID()), page};
        target.albumId = pagePhotoId(favourite->sourceID());
    } else if (favourite && pageKindIn(kind, {2, 22, 2036})) {
        // For a favourite photo sourceID is the photo, so it goes into pid, and the album id comes
        // from albumInfo when that is present and positive.
        target.ref = {pagePhotoId(favourite->sourceOwnerID()), pagePhotoId(favourite->sourceID()),
                      pagePhotoId(favourite->shareID()), page};
        if (favourite->albumInfo() && favourite->albumInfo()->albumID() > 0) {
            albumOfPhoto = favourite->albumInfo()->albumID();
        }
    } else if (pageKindIn(type, {103, 111, 2004, 2036, 8022, 8025, 8027, 8029})) {
        // The album id can be known while the attachment is null. The reference then stays empty,
        // and without an owner the final check gives nullopt.
        const auto [shared, albumId] = pageSharedPhoto(item);
        if (shared) {
            target.ref = {pagePhotoId(shared->sourceOwnerID()), pagePhotoId(shared->mediaID()),
                          pagePhotoId(shared->sourceID()), page};
        }
        if (albumId > 0) {
            albumOfPhoto = albumId;
        }
    } else {
        return std::nullopt;
    }
    // Only the photo branches fill pid. Album branches skip this block and keep the albumId they
    // have set.
    if (target.ref.pid) {
        // A photo opens its album, asked of the server when the row does not name it.
        target.albumId = albumOfPhoto;
        // Finding the album by its photo needs owner, photo, share and sharer together. Owner 5,
        // photo 9, share 7 and page 3 with no album id gives byPhoto true; with share 0 it is
        // false and nothing opens.
        target.byPhoto = !target.albumId && target.ref.uid && target.ref.shareId && target.ref.shareUid;
    }
    if ((target.ref.uid && target.albumId) || target.byPhoto) {
        return target;
    }
    return std::nullopt;
}

// Voice playback stops before the list is made, so it ends even when the route gives no screen to
// push.
void KNNPublicPageHomeViewController::nativeProfileViewFriendsItemClicked(KNNProfileView&, int32_t kind) {
    KNNFeedLeavingBase::stopVoicePlayback();
    if (auto friends = FriendsRoutes::kList.make({ownerId_, kind, pageName_})) {
        pushScreen(friends);
    }
}

KNNFeedPhotoRef KNNPublicPageHomeViewController::popupPhotoRef(const KNNNewsFeedItemBase& item) const {
    // A favourite photo or album was shared by the page itself.
    if (const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item);
        favourite && item.type() == 65531 && (favourite->collectionType() == 2 || favourite->collectionType() == 22)) {
        return {pagePhotoId(favourite->sourceOwnerID()), pagePhotoId(favourite->sourceID()),
                pagePhotoId(favourite->shareID()), pagePhotoId(ownerId_)};
    }
    // The page counts no clicks of promoted photos.
    std::string clickUrl;
    // photoRef needs a string for the click address; it is dropped on return.
    return KNNFeedPhotoPopup::photoRef(item, clickUrl);
}

// Returns true on every path, so the result does not tell whether a zoom began.
bool KNNPublicPageHomeViewController::popupPhotoView(const std::shared_ptr<ui::View>& imageView,
                                                     const gfx::Rect& fromFrame, const KNNFeedItemPtr& data) {
    // A second tap during a running zoom is swallowed here, before it can start another zoom or
    // open a second viewer.
    if (photoPopup_->isRunning() || !data) {
        return true;
    }
    const KNNFeedPhotoRef photo = popupPhotoRef(*data);
    // This check comes before playback is stopped, so a tap that cannot open a photo leaves the
    // voice playing.
    if (!photo.uid || !photo.pid || !std::dynamic_pointer_cast<ui::ImageView>(imageView)) {
        return true;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    // The like info is read now and captured by value with the photo ids, so the callback does not
    // depend on the row's item still being there when it runs.
    const base::Value likeInfo = data->likeInfoDic();
    photoPopup_->zoom(*view(), imageView, fromFrame, [photo, likeInfo](const gfx::ImagePtr&) {
        if (auto viewer = KNNFeedLeavingBase::withoutBar(
                PhotosRoutes::kPhoto.make({photo.uid, photo.pid, photo.shareId, photo.shareUid, likeInfo}))) {
            KNNFeedLeavingBase::presentOnRoot(viewer, false);
        }
    });
    return true;
}
