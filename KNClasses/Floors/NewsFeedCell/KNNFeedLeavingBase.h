#pragma once
// The ways out of a feed that every screen showing feeds takes alike and that open no other feature: stopping
// the voices, a page over everything, the membership page, the share editor or a favourite of a feed, and the
// record of a comment sent from the comment bar.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNBaseViewController;
class KNNNewsFeedItemBase;
struct KNNFeedPhotoRef;

namespace ui {
class ViewController;
}

struct KNNFeedLeavingBase {
    static constexpr std::string_view kVipClickUrlKey = "vip_click_url";

    static void stopVoicePlayback();
    // On the root navigation controller, after a screen it shows is dismissed without animation.
    static void presentOnRoot(const std::shared_ptr<ui::ViewController>& screen, bool animated);
    // `screen` in a navigation controller without its bar, ready to present; nothing without a screen.
    static std::shared_ptr<ui::ViewController> withoutBar(const std::shared_ptr<ui::ViewController>& screen);
    // Asks the server which album holds the photo; `found` hears the album (none when the answer names none)
    // while `shown` is alive, which otherwise shows the failure.
    using AlbumFound = std::function<void(KNBaseViewController& shown, std::optional<int64_t> albumId)>;
    static void askAlbumOfPhoto(const KNNFeedPhotoRef& photo, KNBaseViewController& shown, AlbumFound found);
    static void openModalWebPage(const std::string& url, const std::string& title);
    // The membership page, without sharing.
    static void vipIconTap();
    // The share kind a feed is shared or collected as (0: none).
    static int32_t shareSourceType(const KNNNewsFeedItemBase& item);
    // Option 0 opens the share editor, option 1 collects the feed at once; `shown` tells the member.
    static void turnToSharePublisher(const KNNFeedItemPtr& item, int32_t optionType, KNBaseViewController& shown);
    // The statistics of a sent comment: "identifier", "extra1" to "extra5" (missing ones from "extra2" on as
    // "0") and "expand", then the friends mentioned on `screen`, which are emptied; nothing without an identifier.
    static void recordSentComment(const ui::ViewController& screen, const base::Dictionary& statisticalParams,
                                  base::Array& atFriends);
};
