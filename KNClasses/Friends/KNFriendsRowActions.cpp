/*
 * Carries out what the friends list's rows ask for, mostly by opening a conversation or a page.
 * The chat and room paths follow one order: check the thread, count the action where it counts,
 * bring up the IM navigator, then push the route onto it. Work that belongs to the list, such as
 * opening a home or supplying the navigation, goes back through host_, a plain reference, so the
 * host must outlive this object. Focus changes and friend requests keep their request objects in
 * members.
 */
#include "KNClasses/Friends/KNFriendsRowActions.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Friends/KNSpecialFocusChange.h"
#include "KNClasses/Groups/GroupsRoutes.h"

#include "KCCommon/KCFriendsRequests.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"

#include "platform/base/WeakCallback.h"

namespace {

// Without a global config the route gets no domain at all rather than an empty one.
std::optional<std::string> talkDomain() {
    const auto config = KCConfig::globalConfig();
    return config ? std::optional<std::string>(config->talkServerAddr()) : std::nullopt;
}

} // namespace

void KNFriendsRowActions::chatButtonAction(const KCFriendItem& item) {
    sequence_.check();
    host_.countChatAction();
    KNNavigation::showIMNavigatorAnimated(false);
    // Only an entry whose group is exactly "YES" opens as a group conversation, its uid then
    // serving as the room id; other values pass no flag.
    ChatRoutes::kDialogue.push({std::to_string(item.uid), item.userName,
                                item.group == "YES" ? std::optional<std::string>("YES") : std::nullopt, talkDomain(),
                                std::nullopt});
}

void KNFriendsRowActions::mucChatButtonAction(const KSChatMucRoomInfo& room) {
    sequence_.check();
    host_.countChatAction();
    KNNavigation::showIMNavigatorAnimated(false);
    ChatRoutes::kDialogue.push(
        {room.roomId, room.roomName.value_or(""), std::string("YES"), talkDomain(), std::nullopt});
}

// The group is dereferenced unchecked, so callers must pass a non-null pointer.
void KNFriendsRowActions::groupChatButtonAction(const KNGroupItemPtr& group) {
    sequence_.check();
    host_.countChatAction();
    KNNavigation::showIMNavigatorAnimated(false);
    ChatRoutes::kDialogue.push(
        {std::to_string(group->groupId), group->groupName, std::string("YES"), talkDomain(), std::nullopt});
}

// Unlike the other conversations this one is not counted, is flagged "NO" for group and goes
// through pushInChat().
void KNFriendsRowActions::accountChatButtonAction(const KNAccountItem& account) {
    sequence_.check();
    KNNavigation::showIMNavigatorAnimated(false);
    ChatRoutes::kDialogue.pushInChat(
        {std::to_string(account.uid), account.name, std::string("NO"), talkDomain(), std::nullopt});
}

void KNFriendsRowActions::profileButtonAction(const KCFriendItem& item) {
    sequence_.check();
    if (item.group == "YES") {
        // The entry stands for a discussion group.
        gotoRoomInfo(std::to_string(item.uid), item.userName);
        return;
    }
    host_.openHome(item.uid, item.userName, item.headURL);
}

void KNFriendsRowActions::gotoRoomInfo(const std::string& roomId, const std::string& roomName) {
    sequence_.check();
    KNNavigation::showIMNavigatorAnimated(false);
    ChatRoutes::kRoomInfo.push({roomId, roomName});
}

void KNFriendsRowActions::gotoGroupInfo(const KCMyGroupInfo& group) {
    sequence_.check();
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("newgroup", base::Array{base::Value("1")},
                                                                 std::nullopt, false);
    KNNavigation::showIMNavigatorAnimated(false);
    GroupsRoutes::kGroupPage.push({static_cast<int64_t>(group.groupId), std::nullopt});
}

void KNFriendsRowActions::gotoAccountInfo(const KNAccountItem* account) {
    sequence_.check();
    // A null account is ignored before the navigator is brought up, so the screen does not change.
    if (!account) {
        return;
    }
    KNNavigation::showIMNavigatorAnimated(false);
    ChatRoutes::kPublicAccount.pushInChat({static_cast<uint64_t>(account->uid)});
}

void KNFriendsRowActions::showForcusFriendManagerView() {
    sequence_.check();
    const auto& host = TesselSettings::shareInstance().defaultHost();
    const std::string url = "http://" + host.value_or("") + "/focus/friendlist?page=1&no_share=1";
    // The host may have no navigation at the moment; the page is then not opened.
    if (const auto navigation = host_.rowsNavigation()) {
        navigation->pushViewController(KNWebViewController::create(url, std::string(kFocusHeadTitle)), true);
    }
}

void KNFriendsRowActions::focusFriendButtonAction(int64_t uid, bool isFocus) {
    sequence_.check();
    // The member keeps the running change, and a new one takes its place. The callback is bound
    // weakly so that a late answer does not keep these actions alive; it only tells the host,
    // which refreshes as it sees fit.
    focusChange_ = KNSpecialFocusChange::change(
        uid, isFocus, host_.rowsHostView(),
        base::bindWeak(this, [](KNFriendsRowActions& rows) { rows.host_.focusChanged(); }));
}

void KNFriendsRowActions::addFriendButtonAction(const KCFriendItem& item) {
    sequence_.check();
    // The sender is made at the first request and kept for later ones, so it outlives the call
    // that starts a request.
    if (!addFriendRequest_) {
        addFriendRequest_ = std::make_unique<KNNAddFriendRequest>();
    }
    KNRowFriendRequest::send(*addFriendRequest_, base::Value(item.uid), item);
}
