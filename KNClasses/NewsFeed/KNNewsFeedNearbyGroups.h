#pragma once
// The feed's nearby groups: once per screen one position of the device is asked of the server's
// location-based groups; a group the group tab has not listed yet swaps the chat button for a nearby-group
// button and shows a short bubble. The feed screen owns it; it keeps the screen by reference.
//
// Main thread only; the stored group list is read on a worker.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/device/LocationManager.h"
#include "platform/ui/Button.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KNNewsFeedNativeViewController;

class KNNewsFeedNearbyGroups final : public std::enable_shared_from_this<KNNewsFeedNearbyGroups> {
public:
    static constexpr std::string_view kNearbyGroupsMethod = "lbsgroup/getGroupIDsByLocation";
    static constexpr std::string_view kNearbyGroupTipText = "附近发现新的群";
    static constexpr std::string_view kShowSessionListNotification = "notificationShowSessionList";
    static constexpr std::string_view kShowLBSGroupNotification = "notificationShowLBSGroup";
    static constexpr int kNavChatButtonTag = 1003;
    static constexpr int kNearbyGroupButtonTag = 2013;
    static constexpr int kNearbyGroupTipTag = 2014;
    static constexpr double kNearbyGroupTipSeconds = 2.0;

    explicit KNNewsFeedNearbyGroups(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    // Asks for one position when the location services may be used.
    void startNearbyGroupLookup();
    void didUpdateToLocation(device::LocationManager& manager, const device::Location& location);
    void didFailWithError(device::LocationManager& manager, const device::LocationError& error);
    // Whole degrees, cut toward zero.
    void getLatestLBSGroupIDs(int64_t latitude, int64_t longitude);
    // Whether a group of the answer is missing from the group tab's stored list (every group is new without one).
    static bool hasNewNearByLBSGroup(const base::Value& ids);
    void showNewLBSGroupTip();
    void showTipsView();
    void clearTipsView();
    void newLBSGroupTipButtonAction();
    const std::shared_ptr<device::LocationManager>& locationManager() const { return locationManager_; }
    const ui::ButtonPtr& nearbyGroupButton() const { return nearbyGroupButton_; }

private:
    KNNewsFeedNativeViewController& screen_;
    std::shared_ptr<device::LocationManager> locationManager_;
    ui::ButtonPtr nearbyGroupButton_;
    base::SequenceChecker sequence_;
};
