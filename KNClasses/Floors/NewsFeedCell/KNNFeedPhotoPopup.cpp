/*
 * Maps a tapped feed picture to the photo ids behind it, and animates that picture from its place
 * to full screen and back. The static photoRef works from the feed alone. The zoom and shrink
 * methods share selected_, selectedFrame_ and one reused scroll layer. A zoom fills selected_ and
 * keeps it after its animation ends, and the completion of shrink clears it, so between the two a
 * further zoom is refused. The animation blocks hold weak pointers, so an animation still running
 * does not keep the popup or its views alive.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNFeedPhotoPopup.h"

#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool feedPopupTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Feeds use 0 for a missing id; it becomes an unset optional here so that callers need not test
// for it.
std::optional<int64_t> feedPopupId(int64_t id) {
    return id ? std::optional<int64_t>(id) : std::nullopt;
}

using FeedPhotos = std::vector<std::shared_ptr<KNNNewsSharePhotoAttacheMent>>;

// With three photos, index 2 gives the last one, while 3 or -1 gives null.
std::shared_ptr<KNNNewsSharePhotoAttacheMent> feedPopupAt(const FeedPhotos& photos, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < photos.size() ? photos[static_cast<size_t>(index)] : nullptr;
}

} // namespace

// The feed type picks the branch and the dynamic_cast then confirms the class, so a type carried
// by an unexpected class leaves the ids unset. `clickUrl` is written only in the album and single
// shared photo branches; otherwise it keeps what the caller passed in.
KNNFeedPhotoRef KNNFeedPhotoPopup::photoRef(const KNNNewsFeedItemBase& item, std::string& clickUrl) {
    const int32_t type = item.type();
    KNNFeedPhotoRef photo;
    if (type == 501 || type == 2015) {
        if (const auto* update = dynamic_cast<const KNNUpdateFeedItem*>(&item)) {
            photo.uid = feedPopupId(item.userId());
            // The id is text here. Text without leading digits, or empty text, parses as 0 and so
            // leaves pid unset.
            photo.pid = feedPopupId(std::strtoll(update->photoId().c_str(), nullptr, 10));
        }
    } else if (feedPopupTypeIn(type, {701, 709, 710, 2013, 2038, 8024, 8026, 8028})) {
        // Two feed classes carry the album parts, so the cast is tried on each in turn.
        const KNNNewsFeedAlbumParts* album = dynamic_cast<const KNNPhotoFeedItem*>(&item);
        if (!album) {
            album = dynamic_cast<const KNNCheckInFeedItem*>(&item);
        }
        if (album) {
            photo.uid = feedPopupId(item.userId());
            // An index outside the album leaves pid unset, though uid and the click address are
            // still filled.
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
            // The owner comes from the attachment, not from the feed; the feed's own user goes
            // into the last field.
            photo = {feedPopupId(shared->sourceOwnerID()), feedPopupId(shared->mediaID()),
                     feedPopupId(shared->sourceID()), feedPopupId(item.userId())};
        }
    } else if (feedPopupTypeIn(type, {104, 2009, 2035})) {
        const auto* album = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item);
        // The list pointer is tested before it is dereferenced, so an album without attachments
        // ends with no clicked photo and an empty result.
        const auto clicked =
            album && album->attachMents() ? feedPopupAt(*album->attachMents(), item.clickedPhotoIndex()) : nullptr;
        if (clicked) {
            photo.uid = feedPopupId(clicked->sourceOwnerID());
            photo.pid = feedPopupId(clicked->mediaID());
        }
    }
    return photo;
}

// Can be called repeatedly: the layer is made on the first call, and added again only when `host`
// is not already its parent.
void KNNFeedPhotoPopup::install(ui::View& host) {
    sequence_.check();
    if (!layer_) {
        layer_ = ui::ScrollView::create(host.bounds());
        layer_->setHidden(true);
        layer_->setScrollsToTop(false);
    }
    if (layer_->superview().get() != &host) {
        host.addSubview(layer_);
    }
}

// True means only that the animation has started. `zoomed` runs later, from the completion, and
// not at all if the popup has been destroyed by then.
bool KNNFeedPhotoPopup::zoom(ui::View& host, const std::shared_ptr<ui::View>& imageView, const gfx::Rect& fromFrame,
                             std::function<void(const gfx::ImagePtr&)> zoomed) {
    sequence_.check();
    const auto tapped = std::dynamic_pointer_cast<ui::ImageView>(imageView);
    if (selected_ || !tapped) {
        return false;
    }
    // The tapped view is kept alive until shrink has finished, and its frame is remembered as the
    // place to return to.
    selected_ = tapped;
    selectedFrame_ = fromFrame;
    // Must come before the tag lookup below, since layer_ is null until the first install.
    install(host);
    auto picture = std::dynamic_pointer_cast<ui::ImageView>(layer_->viewWithTag(kImageTag));
    if (!picture) {
        picture = ui::ImageView::create();
        picture->setClipsToBounds(true);
        picture->setContentMode(ui::ContentMode::ScaleAspectFill);
        picture->setTag(kImageTag);
        layer_->addSubview(picture);
    }
    gfx::ImagePtr image = tapped->image();
    // Only the copy in the layer gets the converted image; the tapped view keeps its own.
    if (image && UIImageKNAdditions::isLongwidePhoto(image)) {
        image = UIImageKNAdditions::longwidePhotoToNormal(image);
    }
    picture->setImage(image);
    const gfx::Size size = image ? image->size() : gfx::Size{};
    // Height that keeps the picture's proportions at a given width: a 640 by 960 image at width
    // 320 gives 480. A missing image or zero width gives 0 instead of dividing by zero.
    const auto scaled = [&size](double width) { return size.width > 0 ? width * size.height / size.width : 0.0; };

    layer_->setBackgroundColor(gfx::Color::blackColor());
    layer_->setFrame(fromFrame);
    const double from = scaled(fromFrame.width());
    // Centred vertically within the tapped frame. For an 80 by 80 frame and a 640 by 960 image the
    // height is 120, so the picture starts at (80 - 120) / 2 = -20.
    picture->setFrame({0, (fromFrame.height() - from) / 2, fromFrame.width(), from});
    layer_->setHidden(false);
    host.bringSubviewToFront(layer_);

    const gfx::Size screen = gfx::Screen::size();
    const double full = scaled(screen.width);
    const std::weak_ptr<ui::ScrollView> weakLayer = layer_;
    const std::weak_ptr<ui::ImageView> weakPicture = picture;
    const std::weak_ptr<KNNFeedPhotoPopup> weakSelf = shared_from_this();
    ui::View::animate(
        kSeconds,
        [weakLayer, weakPicture, screen, full] {
            const auto layer = weakLayer.lock();
            const auto shown = weakPicture.lock();
            if (!layer || !shown) {
                return;
            }
            layer->setFrame({0, 0, screen.width, screen.height});
            // The content is at least as tall as the screen. On a 320 by 480 screen, a picture 600
            // high gives content 600 high and starts at -20, while one 240 high starts at (480 -
            // 240 - 20) / 2 = 110.
            layer->setContentSize({screen.width, full > screen.height ? full : screen.height});
            // A picture taller than the screen starts under the status bar and scrolls.
            shown->setFrame({0, full > screen.height ? -20 : (screen.height - full - 20) / 2, screen.width, full});
        },
        [weakSelf, zoomed = std::move(zoomed)](bool) {
            const auto popup = weakSelf.lock();
            if (!popup) {
                return;
            }
            if (zoomed) {
                // The image is read from the tapped view at this moment, so it is the unconverted
                // one, and null if a shrink has already released the view. The layer is hidden
                // only after the callback, so it still covers the host while the callback runs.
                zoomed(popup->selected_ ? popup->selected_->image() : nullptr);
            }
            if (popup->layer_) {
                popup->layer_->setHidden(true);
            }
        });
    return true;
}

void KNNFeedPhotoPopup::shrink(ui::View& host) {
    sequence_.check();
    if (!selected_ || !layer_) {
        return;
    }
    const auto picture = layer_->viewWithTag(kImageTag);
    layer_->setHidden(false);
    // The black ground goes at once, so the host's content is visible around the picture while it
    // shrinks.
    layer_->setBackgroundColor(gfx::Color::clearColor());
    host.bringSubviewToFront(layer_);
    const gfx::Rect back = selectedFrame_;
    const std::weak_ptr<ui::View> weakPicture = picture;
    const std::weak_ptr<ui::ScrollView> weakLayer = layer_;
    const std::weak_ptr<KNNFeedPhotoPopup> weakSelf = shared_from_this();
    ui::View::animate(
        kSeconds,
        [weakPicture, weakLayer, back] {
            if (const auto layer = weakLayer.lock()) {
                // The remembered frame is in host coordinates but is applied inside the layer. The
                // two agree only while the layer sits at the host's origin, where zoom left it,
                // and is not scrolled; an offset of 100 would put the picture 100 too high.
                layer->setContentOffset({0, 0});
            }
            if (const auto shown = weakPicture.lock()) {
                shown->setFrame(back);
            }
        },
        [weakSelf](bool) {
            if (const auto popup = weakSelf.lock()) {
                if (popup->layer_) {
                    popup->layer_->setHidden(true);
                }
                // This ends the run: until it happens isRunning stays true and zoom returns false.
                popup->selected_.reset();
            }
        });
}
