#pragma once
// Routing of opened pushes and local notifications to their screens. A push payload names its kind by a
// three-digit "type" (compared as text); at launch the main screen opens on the kind's screen, while
// running the screen is pushed from the main screen. Payload values reach the screens' push URLs
// percent-encoded; keys without a text or number value are left out. A member who is not signed in is sent
// to the page of the payload's "pagetype".
//
// Class operations only. Main thread only.

#include "platform/base/Status.h"
#include "platform/base/Value.h"
#include "platform/device/LocalNotification.h"
#include "platform/ui/ApplicationDelegate.h"

#include <optional>
#include <string>
#include <vector>

struct KNNotificationManager {
    // The kinds of local notifications (under "KNLocalNotificationKey" of their userInfo).
    static constexpr std::string_view kLocalKindKey = "KNLocalNotificationKey";
    static constexpr int kBirthdayKind = 0;
    static constexpr int kServerSplashKind = 1;
    static constexpr int kBuiltInSplashKind = 2;
    static constexpr int kPhotoPublishedKind = 3;

    // A launch: opens the screens the launching notification names, the default main screen otherwise.
    static void operatorOnApplicationLauch(const ui::LaunchOptions& options);
    static void operatorOnBackgroundReceiveRemoteNotifications(const base::Value& payload);
    static void operatorOnBackgroundReceiveLocalNotifications(const device::LocalNotification& notification);
    // The talk list forward, then the location groups' creation guide for "stype" "2".
    static void showLBSGroupListWithInfo(const base::Value& payload);
    // The payload without "aps" as a "push" statistics record.
    static void addStatistician(const base::Value& payload);

    // --- URL builders (push navigation URLs)
    // The message centre's list (friend requests for a friend-request "stype", else notices) and "isFromPush".
    static base::Value convertMessagePushInfo(const base::Value& payload);
    static std::string parseNewsfeedPushInfo(const base::Value& payload);
    static std::string parseUserHomePushInfo(const base::Value& payload);
    static std::string parsePubPageInfo(const base::Value& payload);
    static std::vector<std::string> parseNewsfeedTerminal(const base::Value& payload);
    static std::string parseBirthdayLocalInfo();
    static std::string parseFindPeopleInfo(const base::Value& payload);
    static std::vector<std::string> parseWebViewInfo(const base::Value& payload);
    // The page a signed-out member's push opens; fails (kFormatDomain) for a page type that has none.
    static base::Result<std::string> parseUnLogin(const base::Value& payload);
    // The payload's text and number values, percent-encoded, for a push URL; keys that are not plain (letters,
    // digits, "-._~") are left out.
    static base::Value urlParams(const base::Value& payload);
};
