// The page home's photo taps: the tapped feed photo zooms to the full screen, then the photo viewer opens.

#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"

#include "KNClasses/NewsFeedModel/Cell/KNNFeedLeavingBase.h"
#include "KNClasses/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "platform/base/WeakCallback.h"

namespace {

std::optional<int64_t> pagePhotoId(int64_t id) {
    return id ? std::optional<int64_t>(id) : std::nullopt;
}

} // namespace

KNNFeedPhotoRef KNNPublicPageHomeViewController::popupPhotoRef(const KNNNewsFeedItemBase& item) const {
    // A favourite photo or album was shared by the page itself.
    if (const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item);
        favourite && item.type() == 65531 && (favourite->collectionType() == 2 || favourite->collectionType() == 22)) {
        return {pagePhotoId(favourite->sourceOwnerID()), pagePhotoId(favourite->sourceID()),
                pagePhotoId(favourite->shareID()), pagePhotoId(ownerId_)};
    }
    // The page counts no clicks of promoted photos.
    std::string clickUrl;
    return KNNFeedPhotoPopup::photoRef(item, clickUrl);
}

bool KNNPublicPageHomeViewController::popupPhotoView(const std::shared_ptr<ui::View>& imageView,
                                                     const gfx::Rect& fromFrame, const KNNFeedItemPtr& data) {
    if (photoPopup_->isRunning() || !data) {
        return true;
    }
    const KNNFeedPhotoRef photo = popupPhotoRef(*data);
    if (!photo.uid || !photo.pid || !std::dynamic_pointer_cast<ui::ImageView>(imageView)) {
        return true;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    const base::Value likeInfo = data->likeInfoDic();
    photoPopup_->zoom(*view(), imageView, fromFrame, [photo, likeInfo](const gfx::ImagePtr&) {
        if (auto viewer = KNNFeedLeavingBase::withoutBar(
                PhotosRoutes::kPhoto.make({photo.uid, photo.pid, photo.shareId, photo.shareUid, likeInfo}))) {
            KNNFeedLeavingBase::presentOnRoot(viewer, false);
        }
    });
    return true;
}
