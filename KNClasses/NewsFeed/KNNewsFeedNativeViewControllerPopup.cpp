// The zooming photo popup of the feed screen: a tapped feed photo grows to full screen, then the photo viewer
// opens over everything; when the screen shows again the photo shrinks back into its place.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNUpdateFeedItem.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool feedPopupTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::optional<int64_t> feedPopupId(int64_t id) {
    return id ? std::optional<int64_t>(id) : std::nullopt;
}

using FeedPhotos = std::vector<std::shared_ptr<KNNNewsSharePhotoAttacheMent>>;

std::shared_ptr<KNNNewsSharePhotoAttacheMent> feedPopupAt(const FeedPhotos& photos, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < photos.size() ? photos[static_cast<size_t>(index)] : nullptr;
}

} // namespace

KNNewsFeedNativeViewController::FeedPhotoRef
KNNewsFeedNativeViewController::popupPhotoRef(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    FeedPhotoRef photo;
    std::string clickUrl;
    if (type == 501 || type == 2015) {
        if (const auto* update = dynamic_cast<const KNNUpdateFeedItem*>(&item)) {
            photo.uid = feedPopupId(item.userId());
            photo.pid = feedPopupId(std::strtoll(update->photoId().c_str(), nullptr, 10));
        }
    } else if (feedPopupTypeIn(type, {701, 709, 710, 2013, 2038, 8024, 8026, 8028})) {
        const KNNNewsFeedAlbumParts* album = dynamic_cast<const KNNPhotoFeedItem*>(&item);
        if (!album) {
            album = dynamic_cast<const KNNCheckInFeedItem*>(&item);
        }
        if (album) {
            photo.uid = feedPopupId(item.userId());
            if (const auto clicked = feedPopupAt(album->photos(), item.clickedPhotoIndex())) {
                photo.pid = feedPopupId(clicked->mediaID());
            }
            clickUrl = album->ppClickUrl();
        }
    } else if (feedPopupTypeIn(type, {103, 111, 2004, 2036, 8020, 8022, 8025, 8027, 8029})) {
        std::shared_ptr<KNNNewsSharePhotoAttacheMent> shared;
        if (const auto* photos = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
            shared = photos->attachMent();
            clickUrl = photos->ssClickurl();
        } else if (const auto* checkIn = dynamic_cast<const KNNShareCheckInFeedItem*>(&item)) {
            shared = checkIn->attachMent();
            clickUrl = checkIn->ssClickurl();
        }
        if (shared) {
            photo = {feedPopupId(shared->sourceOwnerID()), feedPopupId(shared->mediaID()),
                     feedPopupId(shared->sourceID()), feedPopupId(item.userId())};
        }
    } else if (feedPopupTypeIn(type, {104, 2009, 2035})) {
        const auto* album = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item);
        const auto clicked =
            album && album->attachMents() ? feedPopupAt(*album->attachMents(), item.clickedPhotoIndex()) : nullptr;
        if (clicked) {
            photo.uid = feedPopupId(clicked->sourceOwnerID());
            photo.pid = feedPopupId(clicked->mediaID());
        }
    }
    // The click is counted whether or not a photo opens.
    clickTracking(clickUrl);
    return photo;
}

bool KNNewsFeedNativeViewController::popupPhotoView(const std::shared_ptr<ui::View>& imageView,
                                                    const gfx::Rect& fromFrame, const KNNFeedItemPtr& data) {
    if (selectedImageView_ || !data) {
        return true;
    }
    const FeedPhotoRef photo = popupPhotoRef(*data);
    const auto tapped = std::dynamic_pointer_cast<ui::ImageView>(imageView);
    if (!photo.uid || !photo.pid || !tapped) {
        return true;
    }
    stopVoicePlayback();
    selectedImageView_ = tapped;
    selectedFrame_ = fromFrame;
    if (!popupPhotoView_) {
        popupPhotoView_ = ui::ScrollView::create(view()->bounds());
        popupPhotoView_->setHidden(true);
        view()->addSubview(popupPhotoView_);
    }
    auto picture = std::dynamic_pointer_cast<ui::ImageView>(popupPhotoView_->viewWithTag(kPopupImageTag));
    if (!picture) {
        picture = ui::ImageView::create();
        picture->setClipsToBounds(true);
        picture->setContentMode(ui::ContentMode::ScaleAspectFill);
        picture->setTag(kPopupImageTag);
        popupPhotoView_->addSubview(picture);
    }
    gfx::ImagePtr image = tapped->image();
    if (image && UIImageKNAdditions::isLongwidePhoto(image)) {
        image = UIImageKNAdditions::longwidePhotoToNormal(image);
    }
    picture->setImage(image);
    const gfx::Size size = image ? image->size() : gfx::Size{};
    const auto scaled = [&size](double width) { return size.width > 0 ? width * size.height / size.width : 0.0; };

    popupPhotoView_->setBackgroundColor(gfx::Color::blackColor());
    popupPhotoView_->setFrame(fromFrame);
    const double g = scaled(fromFrame.width());
    picture->setFrame({0, (fromFrame.height() - g) / 2, fromFrame.width(), g});
    popupPhotoView_->setHidden(false);
    view()->bringSubviewToFront(popupPhotoView_);

    const gfx::Size screen = gfx::Screen::size();
    const double a = scaled(screen.width);
    const std::weak_ptr<ui::ScrollView> weakPopup = popupPhotoView_;
    const std::weak_ptr<ui::ImageView> weakPicture = picture;
    const base::Value likeInfo = data->likeInfoDic();
    ui::View::animate(
        kPopupSeconds,
        [weakPopup, weakPicture, screen, a] {
            const auto popup = weakPopup.lock();
            const auto shown = weakPicture.lock();
            if (!popup || !shown) {
                return;
            }
            popup->setFrame({0, 0, screen.width, screen.height});
            popup->setContentSize({screen.width, a > screen.height ? a : screen.height});
            shown->setFrame({0, a > screen.height ? -20 : (screen.height - a - 20) / 2, screen.width, a});
        },
        base::bindWeak(this, [photo, likeInfo](KNNewsFeedNativeViewController& feed, bool) {
            feed.turnToPhotoViewController(photo, likeInfo);
            if (feed.popupPhotoView_) {
                feed.popupPhotoView_->setHidden(true);
            }
        }));
    return true;
}

void KNNewsFeedNativeViewController::shrinkPopupPhoto() {
    if (!selectedImageView_ || !popupPhotoView_) {
        return;
    }
    const auto picture = popupPhotoView_->viewWithTag(kPopupImageTag);
    popupPhotoView_->setHidden(false);
    popupPhotoView_->setBackgroundColor(gfx::Color::clearColor());
    view()->bringSubviewToFront(popupPhotoView_);
    const gfx::Rect back = selectedFrame_;
    const std::weak_ptr<ui::View> weakPicture = picture;
    const std::weak_ptr<ui::ScrollView> weakPopup = popupPhotoView_;
    ui::View::animate(
        kPopupSeconds,
        [weakPicture, weakPopup, back] {
            if (const auto popup = weakPopup.lock()) {
                popup->setContentOffset({0, 0});
            }
            if (const auto shown = weakPicture.lock()) {
                shown->setFrame(back);
            }
        },
        base::bindWeak(this, [](KNNewsFeedNativeViewController& feed, bool) {
            if (feed.popupPhotoView_) {
                feed.popupPhotoView_->setHidden(true);
            }
            feed.selectedImageView_.reset();
        }));
}
