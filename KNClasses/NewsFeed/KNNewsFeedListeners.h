#pragma once
// The feed screen's listeners: each takes one delegate interface that another object calls (the load-more row,
// the publish bar and its modal screens, the place list, the comment bar, the advert loader, the notification
// bar, the location manager, the chat pickers and the send-to-friend card) and hands the call on to the feed
// screen. They hold the screen weakly: a call after it went does nothing.
//
// Main thread only.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertDataManger.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/Shell/KSModalViewStack.h"
#include "KNClasses/Floors/TesselPage/KNNewsFeedNotificationBtn.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNNPublishView.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/device/LocationManager.h"

#include <memory>

class KNNewsFeedNativeViewController;

// What every listener shares: the feed screen, held weakly.
class KNNewsFeedListener {
public:
    explicit KNNewsFeedListener(std::weak_ptr<KNNewsFeedNativeViewController> screen) : screen_(std::move(screen)) {}

protected:
    // The work with the screen, while it lives.
    template <class F> void with(F&& work) const {
        if (const auto screen = screen_.lock()) {
            work(*screen);
        }
    }
    std::weak_ptr<KNNewsFeedNativeViewController> screen_;
};

// The last row's "more" button.
class KNNewsFeedGetMoreListener final : public KNNGetMoreTableViewCellDelegate, public KNNewsFeedListener {
public:
    using KNNewsFeedListener::KNNewsFeedListener;
    void startLoadingAction() override;
};

// The publish bar's buttons, the publishers it shows over the feed, and the place list it opens.
class KNNewsFeedPublishListener final : public KNNPublishViewDelegate,
                                        public KSModelViewDelegate,
                                        public KNPoiListDelegate,
                                        public KNNewsFeedListener {
public:
    using KNNewsFeedListener::KNNewsFeedListener;
    void publishViewButtonAction(ui::Button& button) override;
    bool modelViewDidDismiss() override;
    void didSlectedPoiItem(const base::Value& place) override;
};

// The comment bar of a feed in the list.
class KNNewsFeedCommentListener final : public KNMiniPublisherDelegate, public KNNewsFeedListener {
public:
    using KNNewsFeedListener::KNNewsFeedListener;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;
    void pullDownFinished() override;
};

// The adverts of the all-feeds lists.
class KNNewsFeedAdvertListener final : public KNNAdvertDataManagerDelegate, public KNNewsFeedListener {
public:
    using KNNewsFeedListener::KNNewsFeedListener;
    void advertDataLoadFinish(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop) override;
    void advertDataLoadFailed(const std::optional<net::Error>& error, bool isTop) override;
};

// The new-feed notification bar's cancel button.
class KNNewsFeedRemindListener final : public KNNewsFeedNotificationBtnDelegate, public KNNewsFeedListener {
public:
    using KNNewsFeedListener::KNNewsFeedListener;
    void onClickNotificationCancelButton() override;
};

// The one position asked for the nearby groups.
class KNNewsFeedNearbyListener final : public device::LocationManagerDelegate, public KNNewsFeedListener {
public:
    using KNNewsFeedListener::KNNewsFeedListener;
    void didUpdateToLocation(device::LocationManager& manager, const device::Location& location) override;
    void didFailWithError(device::LocationManager& manager, const device::LocationError& error) override;
};

// Sending a feed to a friend: the picker's choice and the card's sent message.
class KNNewsFeedTalkListener final : public KNNewsFeedToTalkDelegate,
                                     public KSChatNewsFeedAlertDelegate,
                                     public KNNewsFeedListener {
public:
    using KNNewsFeedListener::KNNewsFeedListener;
    const ui::ViewController* feedScreen() const override;
    void switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                 const std::shared_ptr<KSChatMessage>& message) override;
    void newsFeedNativeViewObserveSendingStatus(uint64_t localId) override;
};
