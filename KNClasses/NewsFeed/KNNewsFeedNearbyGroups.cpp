// Nearby groups: once per screen the device's place is asked of the server's location-based groups; a group
// the group tab has not listed yet swaps the chat button for a nearby-group button and shows a short bubble.

#include "KNClasses/NewsFeed/KNNewsFeedNearbyGroups.h"

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

// Starts one position request. A manager still at work is stopped and started again instead of
// being replaced, so its delegate stays set; a new one is made when the last request has ended and
// released its manager.
void KNNewsFeedNearbyGroups::startNearbyGroupLookup() {
    sequence_.check();
    if (locationManager_) {
        locationManager_->stopUpdatingLocation();
    } else {
        locationManager_ = device::LocationManager::create();
        locationManager_->setDelegate(std::weak_ptr<device::LocationManagerDelegate>(screen_.nearbyListener()));
    }
    const auto status = device::LocationManager::authorizationStatus();
    // Without permission the manager is released at once, which leaves the same state as a
    // finished request, and a later call can try again with a new one.
    if (!device::LocationManager::locationServicesEnabled() || status == device::AuthorizationStatus::Denied ||
        status == device::AuthorizationStatus::Restricted) {
        locationManager_->setDelegate({});
        locationManager_.reset();
        return;
    }
    locationManager_->startUpdatingLocation();
}

void KNNewsFeedNearbyGroups::didUpdateToLocation(device::LocationManager& manager, const device::Location& location) {
    sequence_.check();
    // One report a launch.
    manager.stopUpdatingLocation();
    // A report may come from a manager other than the current one; the member is cleared just for
    // its own manager, so that a newer request isn't dropped.
    if (locationManager_.get() == &manager) {
        locationManager_.reset();
    }
    // The fraction is cut off before the position leaves the device: 39.9 becomes 39 and -0.5
    // becomes 0.
    getLatestLBSGroupIDs(static_cast<int64_t>(std::trunc(location.latitude)),
                         static_cast<int64_t>(std::trunc(location.longitude)));
}

// A failure ends the request in the same way as a report, but asks the server nothing, so the chat
// button stays in place.
void KNNewsFeedNearbyGroups::didFailWithError(device::LocationManager& manager, const device::LocationError&) {
    sequence_.check();
    manager.stopUpdatingLocation();
    if (locationManager_.get() == &manager) {
        locationManager_.reset();
    }
}

// Sends the position and follows the answer through three steps: the reply handler takes the id
// list, a worker compares it with the stored list, and the main queue shows the tip. Errors are
// swallowed because the user didn't ask for this lookup.
void KNNewsFeedNearbyGroups::getLatestLBSGroupIDs(int64_t latitude, int64_t longitude) {
    sequence_.check();
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    request->setOnCompletion(base::bindWeak(this, [](KNNewsFeedNearbyGroups& nearby, const base::Value& reply) {
        const base::Value ids = reply.find("group_id_list");
        // The worker gets a weak pointer and its own id value, so it neither keeps this object
        // alive nor touches its members. If the object is gone by the time the comparison ends,
        // the tip is dropped.
        const std::weak_ptr<KNNewsFeedNearbyGroups> weak = nearby.weak_from_this();
        // The stored list is a file; it is read away from the main thread.
        base::DispatchQueue::global().async([ids, weak] {
            if (!hasNewNearByLBSGroup(ids)) {
                return;
            }
            base::postWeak(base::mainQueue(), weak, [](KNNewsFeedNearbyGroups& shown) { shown.showNewLBSGroupTip(); });
        });
    }));
    request->setOnError([](const KCError&) {});
    request->sendQuery(base::Dictionary{{"session_key", KCMainUser::sharedInstance()->sessionKey()},
                                        {"latitude", std::to_string(latitude)},
                                        {"longitude", std::to_string(longitude)},
                                        {"group_type", "1"}},
                       kNearbyGroupsMethod);
}

// Compares by group_id through the stored shape: data holds places, and each place has groups with
// a group_list. An empty or malformed answer has nothing new. With 7 and 9 in the answer and just
// 7 stored, the result is true at 9; with 7 alone it is false.
bool KNNewsFeedNearbyGroups::hasNewNearByLBSGroup(const base::Value& ids) {
    if (!ids.isArray() || ids.size() == 0) {
        return false;
    }
    const base::Value stored = KCDataPersistenceAssistant::getLBSGroupList();
    const base::Value& places = stored.find("data");
    if (!places.isArray() || places.size() == 0) {
        return true;
    }
    for (const base::Value& group : ids.asArray()) {
        const auto id = group.find("group_id").asInt64();
        bool listed = false;
        for (const base::Value& place : places.asArray()) {
            const base::Value& listedGroups = place.find("groups").find("group_list");
            // A place without a group list is passed over, so it can't hide the groups of the
            // places after it.
            if (!listedGroups.isArray()) {
                continue;
            }
            for (const base::Value& known : listedGroups.asArray()) {
                if (known.find("group_id").asInt64() == id) {
                    listed = true;
                    break;
                }
            }
            if (listed) {
                break;
            }
        }
        if (!listed) {
            return true;
        }
    }
    return false;
}

void KNNewsFeedNearbyGroups::showNewLBSGroupTip() {
    sequence_.check();
    const auto& bar = screen_.navBar();
    const auto chatButton = bar ? bar->viewWithTag(kNavChatButtonTag) : nullptr;
    if (!chatButton) {
        return;
    }
    // The chat button is made transparent, not removed, so newLBSGroupTipButtonAction can still
    // find it by its tag and bring it back.
    chatButton->setAlpha(0);
    // The button is made once and kept in the member; after a tap has taken it off the bar, the
    // next tip adds the same one again.
    if (!nearbyGroupButton_) {
        nearbyGroupButton_ = ui::Button::create({268.5, 0, 45, 44});
        nearbyGroupButton_->setTag(kNearbyGroupButtonTag);
        nearbyGroupButton_->setImage(KCResManager::sharedInstance()->imageForKey("new_nearby_lbs_group_tip_btn_bg"),
                                     ui::ControlStateNormal);
        nearbyGroupButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                      base::bindWeak(this, [](KNNewsFeedNearbyGroups& nearby, ui::Control&) {
                                          nearby.newLBSGroupTipButtonAction();
                                      }));
    }
    bar->addSubview(nearbyGroupButton_);
    showTipsView();
}

void KNNewsFeedNearbyGroups::showTipsView() {
    sequence_.check();
    if (!screen_.isViewLoaded()) {
        return;
    }
    auto bubble = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("new_nearby_lbs_group_tip_image"));
    // Placed from the right edge: on a view 320 wide the bubble runs from 200 to 310, which leaves
    // a margin of 10.
    bubble->setFrame({screen_.view()->bounds().width() - 120, KNNewsFeedNativeViewController::kNavBarHeight, 110, 35});
    bubble->setBackgroundColor(gfx::Color::clearColor());
    // No member holds the bubble; clearTipsView finds it again by this tag.
    bubble->setTag(kNearbyGroupTipTag);
    auto text = ui::Label::create({14, 13, 85, 15});
    text->setNumberOfLines(1);
    text->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    text->setFont(gfx::Font::systemFont(12));
    text->setTextColor(gfx::Color::whiteColor());
    text->setBackgroundColor(gfx::Color::clearColor());
    text->setText(std::string(kNearbyGroupTipText));
    bubble->addSubview(text);
    screen_.view()->addSubview(bubble);
    base::postWeakAfter(base::mainQueue(), kNearbyGroupTipSeconds, this,
                        [](KNNewsFeedNearbyGroups& nearby) { nearby.clearTipsView(); });
}

void KNNewsFeedNearbyGroups::clearTipsView() {
    sequence_.check();
    const auto bubble = screen_.view() ? screen_.view()->viewWithTag(kNearbyGroupTipTag) : nullptr;
    if (!bubble) {
        return;
    }
    // The completion holds its own pointer to the bubble, which keeps it valid until the fade has
    // ended and it leaves the view.
    ui::View::animate(
        0.5, [&] { bubble->setAlpha(0); }, [bubble](bool) { bubble->removeFromSuperview(); });
}

// Opens the chat navigator, then its session list, then the group tab. The stored list must be
// cleared before the last notification, since whoever handles that may read the list at once.
// Afterwards the button swap of showNewLBSGroupTip is undone.
void KNNewsFeedNearbyGroups::newLBSGroupTipButtonAction() {
    sequence_.check();
    KNNavigation::showIMNavigatorAnimated(false);
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kShowSessionListNotification);
    // The group tab loads a fresh list.
    KCDataPersistenceAssistant::clearLBSGroupList();
    center.post(kShowLBSGroupNotification);
    if (nearbyGroupButton_) {
        nearbyGroupButton_->layer()->removeAllAnimations();
        nearbyGroupButton_->removeFromSuperview();
    }
    if (const auto chatButton = screen_.navBar() ? screen_.navBar()->viewWithTag(kNavChatButtonTag) : nullptr) {
        chatButton->setAlpha(1);
    }
}
