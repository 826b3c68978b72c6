// The zooming photo popup of the feed screen: a tapped feed photo grows to full screen, then the photo viewer
// opens over everything; when the screen shows again the photo shrinks back into its place.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"


#include "platform/base/WeakCallback.h"


KNNewsFeedNativeViewController::FeedPhotoRef
KNNewsFeedNativeViewController::popupPhotoRef(const KNNNewsFeedItemBase& item) {
    std::string clickUrl;
    const FeedPhotoRef photo = KNNFeedPhotoPopup::photoRef(item, clickUrl);
    // The click is counted whether or not a photo opens.
    clickTracking(clickUrl);
    return photo;
}

bool KNNewsFeedNativeViewController::popupPhotoView(const std::shared_ptr<ui::View>& imageView,
                                                    const gfx::Rect& fromFrame, const KNNFeedItemPtr& data) {
    if (photoPopup_->isRunning() || !data) {
        return true;
    }
    const FeedPhotoRef photo = popupPhotoRef(*data);
    if (!photo.uid || !photo.pid || !std::dynamic_pointer_cast<ui::ImageView>(imageView)) {
        return true;
    }
    stopVoicePlayback();
    const base::Value likeInfo = data->likeInfoDic();
    photoPopup_->zoom(*view(), imageView, fromFrame,
                      base::bindWeak(this, [photo, likeInfo](KNNewsFeedNativeViewController& feed, const gfx::ImagePtr&) {
                          feed.turnToPhotoViewController(photo, likeInfo);
                      }));
    return true;
}

void KNNewsFeedNativeViewController::shrinkPopupPhoto() {
    photoPopup_->shrink(*view());
}
