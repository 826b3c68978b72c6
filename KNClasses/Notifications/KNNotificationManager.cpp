/*
 * Turns a tapped push or local notification into the screen it is about. The routing methods check
 * the sign-in for remote pushes, log the payload, and choose by its "type" text one of the
 * builders, which return page URLs or parameters. At launch these become the root stack under a
 * new main screen; for a client already running they are pushed over the main screen that is
 * there. Some builders also count an action or post a notice, so each is to be called once for a
 * notification, and only when its page is about to open.
 */
#include "KNClasses/Notifications/KNNotificationManager.h"

#include "KNClasses/Notifications/KNMessageNotifyController.h"

#include "KNClasses/Chat/ChatRoutes.h"

#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavURLUtil.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSplashManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/PercentEscape.h"

#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"

namespace {

constexpr std::string_view kPushCreateGroupGuide = "notificationCreateGroupGuide";
constexpr std::string_view kPushShowSessionList = "notificationShowSessionList";
constexpr std::string_view kPushFeedTypeKey = "NewFeedPushTypeKey";
// Everything but letters, digits and - . _ ~ is escaped, so that a value never breaks the query.
constexpr std::string_view kPushValueKeep = "-._~";

void countAction(std::string_view code) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(code);
}

// When no URL can be built for the path, the default push URL stands in, so callers have a page to
// open in either case.
std::string pushNavURL(std::string_view path, const base::Value& params = base::Value()) {
    return KNNavURLUtil::buildPushURLWithPath(path, params).value_or(KNNavURLUtil::defaultPushURL());
}

std::string payloadText(const base::Value& payload, std::string_view key) {
    return NSDictionaryKNAdditions::stringForKey(payload, key, "");
}

// A key whose value is null counts as not there.
bool payloadHas(const base::Value& payload, std::string_view key) {
    return !payload.find(key).isNull();
}

// Types are compared as texts, leading zeros included. A payload that is no dictionary gives the
// empty text, which matches no type: a launch then opens the default screen, and a running client
// stays where it is.
std::string pushTypeOf(const base::Value& payload) {
    return payload.isDictionary() ? payloadText(payload, "type") : std::string();
}

// The talk list brought forward, then the conversation the push names on it (the one open already stays): a
// push about a message leads to that message.
void openPushedChat(const std::string& targetId, const std::string& chatType, bool showSessionList) {
    // This comes before the checks below, so a push without an id or chat type still brings the
    // talk list forward, only without opening a conversation.
    KNNavigation::showIMNavigatorWithTargetId(targetId, chatType);
    if (showSessionList) {
        base::NotificationCenter::defaultCenter().post(kPushShowSessionList);
    }
    const auto container = KNNavigation::mainViewController();
    const auto talkList = container ? container->talkListController() : nullptr;
    // The talk list is needed to push on, and the main screen may not be up. The last test keeps a
    // second copy of the conversation from being stacked on the one already open.
    if (!talkList || targetId.empty() || chatType.empty() ||
        KNMainScreenKinds::get()->currentChatTargetId() == targetId) {
        return;
    }
    const auto member = KCUserSession::current();
    // The stored session supplies the name and the group mark. For a conversation not stored yet,
    // or with no current member, both are left out and the id alone opens it.
    const auto session = member ? member->chatSessions().getSessionByTargetUserId(targetId) : nullptr;
    ChatRoutes::kDialogue.pushOn(
        talkList, {targetId, session ? std::optional<std::string>(session->targetUserName) : std::nullopt,
                   session && session->isTargetGroup() ? std::optional<std::string>("YES") : std::nullopt,
                   ChatRoutes::Dialogue::talkDomain()});
}

} // namespace

// Makes a flat set of escaped texts from the payload's top-level entries. Texts and whole numbers
// are kept, so {"tid": 12, "title": "a&b"} gives "12" and "a%26b"; nested values such as the "aps"
// dictionary are left out.
base::Value KNNotificationManager::urlParams(const base::Value& payload) {
    base::Dictionary params;
    if (!payload.isDictionary()) {
        return base::Value(std::move(params));
    }
    for (const auto& [key, value] : payload.asDictionary()) {
        // A key is written as it is: one that could end the value or start another entry is left out.
        if (key.empty() || PercentEscape::encode(key, kPushValueKeep) != std::optional<std::string>(key)) {
            continue;
        }
        std::optional<std::string> plain;
        if (const auto textValue = value.asString()) {
            plain = std::string(*textValue);
        } else if (const auto number = value.asInt64()) {
            plain = std::to_string(*number);
        }
        if (plain) {
            // A text that cannot be escaped keeps its key with an empty value.
            params.set(key, base::Value(PercentEscape::encode(*plain, kPushValueKeep).value_or("")));
        }
    }
    return base::Value(std::move(params));
}

// --- Builders

base::Value KNNotificationManager::convertMessagePushInfo(const base::Value& payload) {
    countAction("10135");
    const int type = NSDictionaryKNAdditions::intForKey(payload, "stype", 0);
    // The push's subtype picks the tab: friend requests open the friends list, everything else the
    // notices. A missing "stype" is judged as 0.
    const int list = KNNotifyTypeManager::isSupportFriendsRequestMessage(type) ? KNMessageNotifyController::kFriends
                                                                               : KNMessageNotifyController::kNotices;
    // These are parameters rather than a URL, because the caller hands them to
    // showNotifyController; the birthday builder goes through the "notify" URL instead.
    return base::Value(base::Dictionary{{std::string(KNMessageNotifyController::kTypeKey), base::Value(list)},
                                        {"isFromPush", base::Value(1)}});
}

std::string KNNotificationManager::parseNewsfeedPushInfo(const base::Value& payload) {
    countAction("10137");
    // The subtype travels on under the feed screen's own key. The local notice of a published
    // photo also comes through here, with subtype 0, and so is counted under the same action code.
    return pushNavURL("newsfeed", base::Value(base::Dictionary{
                                      {std::string(kPushFeedTypeKey),
                                       base::Value(NSDictionaryKNAdditions::intForKey(payload, "stype", 0))}}));
}

std::string KNNotificationManager::parseUserHomePushInfo(const base::Value& payload) {
    if (!payloadHas(payload, "fid")) {
        return KNNavURLUtil::defaultPushURL();
    }
    const int64_t fid = NSDictionaryKNAdditions::longLongForKey(payload, "fid", 0);
    // Posted while the URL is being built, so observers hear of the friend before the home page
    // opens. The id goes out as a shared int64_t, the type an observer has to read it back as.
    base::NotificationCenter::defaultCenter().post(kAcceptFriendRequestNotification, std::make_shared<int64_t>(fid));
    return pushNavURL("userhome", base::Value(base::Dictionary{{"fid", base::Value(fid)}}));
}

std::string KNNotificationManager::parsePubPageInfo(const base::Value& payload) {
    if (!payloadHas(payload, "pid")) {
        return KNNavURLUtil::defaultPushURL();
    }
    // Only "pid" is passed on, taken from urlParams so that it is already escaped.
    return pushNavURL("publishPageHome", base::Value(base::Dictionary{{"pid", urlParams(payload)["pid"]}}));
}

// The default screen comes first so that the comment list lies on top of it. The list needs "tid"
// and, beside it, either "fid" or both "sid" and "suid": {tid, sid} gives the default screen
// alone, {tid, sid, suid} gives both pages.
std::vector<std::string> KNNotificationManager::parseNewsfeedTerminal(const base::Value& payload) {
    std::vector<std::string> urls{KNNavURLUtil::defaultPushURL()};
    if (payloadHas(payload, "tid") &&
        (payloadHas(payload, "fid") || (payloadHas(payload, "sid") && payloadHas(payload, "suid")))) {
        urls.push_back(pushNavURL("KNNCommentListController", urlParams(payload)));
    }
    return urls;
}

std::string KNNotificationManager::parseBirthdayLocalInfo() {
    countAction("10136");
    return pushNavURL("notify", base::Value(base::Dictionary{{std::string(KNMessageNotifyController::kTypeKey),
                                                              base::Value(KNMessageNotifyController::kBirthdays)},
                                                             {"isFromPush", base::Value(1)}}));
}

std::string KNNotificationManager::parseFindPeopleInfo(const base::Value&) {
    return pushNavURL("findPeople");
}

std::vector<std::string> KNNotificationManager::parseWebViewInfo(const base::Value& payload) {
    // The default screen lies under the web page, which receives every entry that urlParams keeps,
    // not just an address.
    return {KNNavURLUtil::defaultPushURL(), pushNavURL("webView", urlParams(payload))};
}

// A signed-out member can reach only these four pages. Any other page type, the empty one
// included, is a failure, on which both callers open nothing.
base::Result<std::string> KNNotificationManager::parseUnLogin(const base::Value& payload) {
    const std::string page = payloadText(payload, "pagetype");
    if (page == "1") {
        return pushNavURL("KNRegisterViewController");
    }
    if (page == "2") {
        return pushNavURL("MatchForUnReg");
    }
    if (page == "3") {
        return pushNavURL("login");
    }
    if (page == "4") {
        // Only "url" is taken from the payload, in escaped form.
        return pushNavURL("KNWebViewController", base::Value(base::Dictionary{{"url", urlParams(payload)["url"]}}));
    }
    return base::fail(base::kFormatDomain, 0, "push: no page for a signed-out member of page type '" + page + "'");
}

// --- Routing

void KNNotificationManager::addStatistician(const base::Value& payload) {
    if (!payload.isDictionary()) {
        return;
    }
    // Works on a copy, since the caller still routes by the payload. "aps" holds the system's
    // alert fields and is kept out of the log.
    base::Value logged = payload;
    logged.erase("aps");
    const std::string json = base::Json::write(logged);
    // A payload that gives no JSON is not logged.
    if (!json.empty()) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("push", {}, json, false);
    }
}

void KNNotificationManager::showLBSGroupListWithInfo(const base::Value& payload) {
    KSShellScreens::get()->showIMNavigator();
    // The chat screen is asked for first, and only subtype "2" then posts the guide notice on top
    // of it.
    if (payloadText(payload, "stype") == "2") {
        base::NotificationCenter::defaultCenter().post(kPushCreateGroupGuide);
    }
}

// Handles a cold start, where no main screen exists yet, so every branch for a signed-in member
// opens the root first. A local notification is dealt with before anything else and returns
// without the sign-in check or the push log.
void KNNotificationManager::operatorOnApplicationLauch(const ui::LaunchOptions& options) {
    const auto local = options.localNotification;
    if (local && local->userInfo.isDictionary()) {
        // A launch by a local notification still opens the main screen: the birthday list for birthdays, the
        // default screen for the others.
        if (NSDictionaryKNAdditions::intForKey(local->userInfo, kLocalKindKey, 0) == kBirthdayKind) {
            KNNavigation::openRootWithMainController({parseBirthdayLocalInfo()});
        } else {
            KNNavigation::openRootWithMainController({KNNavURLUtil::defaultURL()});
        }
        return;
    }
    // A start without a push leaves a null payload, which is not logged and ends in the last
    // branch with the default screen.
    const base::Value payload = options.remoteNotification.value_or(base::Value());
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        if (const auto page = parseUnLogin(payload)) {
            KNNavigation::pushWithOutMainController(*page);
        }
        return;
    }
    addStatistician(payload);
    const std::string type = pushTypeOf(payload);
    // For targets reached by a call instead of a URL. The root has to be open before the call:
    // openPushedChat, for one, looks up the talk list on the main screen and gives up without it.
    const auto mainThen = [](auto&& then) {
        KNNavigation::openRootWithMainController({KNNavURLUtil::defaultURL()});
        then();
    };
    if (type == "001") {
        mainThen([&] { KNNavigation::showNotifyController(convertMessagePushInfo(payload)); });
    } else if (type == "002") {
        KNNavigation::openRootWithMainController({parseNewsfeedPushInfo(payload)});
    } else if (type == "003" || type == "005") {
        countAction(type == "003" ? "10138" : "10139");
        KNNavigation::openRootWithMainController({parseUserHomePushInfo(payload)});
    } else if (type == "006") {
        // No session-list notice at launch; the running client's branch asks for it with true.
        mainThen([&] { openPushedChat(payloadText(payload, "fromId"), payloadText(payload, "chatType"), false); });
    } else if (type == "007") {
        KNNavigation::openRootWithMainController({parsePubPageInfo(payload)});
    } else if (type == "008") {
        // Passed without braces, because this builder already returns the whole stack, lowest page
        // first.
        KNNavigation::openRootWithMainController(parseNewsfeedTerminal(payload));
    } else if (type == "009") {
        KNNavigation::openRootWithMainController({parseFindPeopleInfo(payload)});
    } else if (type == "010") {
        KNNavigation::openRootWithMainController(parseWebViewInfo(payload));
    } else if (type == "022") {
        mainThen([&] { showLBSGroupListWithInfo(payload); });
    } else {
        // An ordinary start and types without a branch above end here, so a signed-in member is
        // not left without a root screen.
        KNNavigation::openRootWithMainController({KNNavURLUtil::defaultURL()});
    }
}

// The same routing for a client that is already running: pages are pushed over the current main
// screen instead of replacing the root. There is no closing else, so an unknown type is logged but
// changes nothing on screen. A new push type usually needs a branch both here and in the launch
// method.
void KNNotificationManager::operatorOnBackgroundReceiveRemoteNotifications(const base::Value& payload) {
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        if (const auto page = parseUnLogin(payload)) {
            KNNavigation::pushWithOutMainController(*page);
        }
        return;
    }
    addStatistician(payload);
    const std::string type = pushTypeOf(payload);
    if (type == "001") {
        KNNavigation::showNotifyController(convertMessagePushInfo(payload));
    } else if (type == "002") {
        KNNavigation::pushFromMainViewController({parseNewsfeedPushInfo(payload)});
    } else if (type == "003" || type == "005") {
        countAction(type == "003" ? "10138" : "10139");
        KNNavigation::pushFromMainViewController({parseUserHomePushInfo(payload)});
    } else if (type == "006" || type == "012") {
        // Both types open a conversation and differ only in their key names: "fromId" and
        // "chatType" for "006", "uid" and "chat_type" for "012".
        if (type == "006") {
            openPushedChat(payloadText(payload, "fromId"), payloadText(payload, "chatType"), true);
        } else {
            openPushedChat(payloadText(payload, "uid"), payloadText(payload, "chat_type"), true);
        }
    } else if (type == "007") {
        KNNavigation::pushFromMainViewController({parsePubPageInfo(payload)});
    } else if (type == "008") {
        KNNavigation::pushFromMainViewController(parseNewsfeedTerminal(payload));
    } else if (type == "009") {
        KNNavigation::pushFromMainViewController({parseFindPeopleInfo(payload)});
    } else if (type == "010") {
        KNNavigation::pushFromMainViewController(parseWebViewInfo(payload));
    } else if (type == "022") {
        showLBSGroupListWithInfo(payload);
    } else if (type == "004") {
        // The splash manager gets the whole payload, not a URL, as the splash is not a page pushed
        // on the main screen.
        KNSplashManager::sharedInstance()->loadServerPushSplashViewWithSplashDic(payload);
    }
}

// Routes by the kind number stored in the notification's user info, with a missing kind read as 0.
// Nothing is logged as a push and the sign-in is not checked here; kinds without a case are
// ignored.
void KNNotificationManager::operatorOnBackgroundReceiveLocalNotifications(
    const device::LocalNotification& notification) {
    if (!notification.userInfo.isDictionary()) {
        return;
    }
    switch (NSDictionaryKNAdditions::intForKey(notification.userInfo, kLocalKindKey, 0)) {
    case kBirthdayKind:
        KNNavigation::pushFromMainViewController({parseBirthdayLocalInfo()});
        break;
    case kPhotoPublishedKind:
        // This notification has no push payload, so a small one with subtype 0 is made up to reuse
        // the feed builder.
        KNNavigation::pushFromMainViewController(
            {parseNewsfeedPushInfo(base::Value(base::Dictionary{{"stype", base::Value(0)}}))});
        break;
    case KNSplashManager::kServerSplashKind:
    case KNSplashManager::kBundledSplashKind:
        // Both splash kinds are looked up by their stored id; a missing "splash_id" is passed on
        // as the empty text.
        KNSplashManager::sharedInstance()->loadLocalPushSplashViewWithId(
            NSDictionaryKNAdditions::stringForKey(notification.userInfo, "splash_id", ""));
        break;
    default:
        break;
    }
}
