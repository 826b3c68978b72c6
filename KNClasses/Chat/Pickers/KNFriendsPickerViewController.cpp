/*
 * Keeps people who may not be picked out of a friends list. The target given to initWithRoomId is
 * stored untouched and turned into user ids after each successful load, so a group's members are
 * read afresh every time. Those ids leave the list before the base class handles the load.
 */
#include "KNClasses/Chat/Pickers/KNFriendsPickerViewController.h"

#include "KNClasses/Floors/FriendsShared/KNPickerBar.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCUserSession.h"

#include <charconv>

namespace {

// The partner, or the room's members who have not quit.
std::vector<int64_t> targetUids(const std::optional<std::string>& targetId, bool isGroup) {
    std::vector<int64_t> uids;
    if (!targetId || targetId->empty()) {
        return uids;
    }
    if (isGroup) {
        // Without a signed-in session the list is empty, so no member is left out.
        const auto signedIn = KCUserSession::current();
        for (const auto& member :
             signedIn ? signedIn->rooms().loadMucMemebers(*targetId) : std::vector<KNChatMucMemberPtr>()) {
            if (!member->isQuitted()) {
                uids.push_back(member->uid());
            }
        }
        return uids;
    }
    int64_t uid = 0;
    const char* end = targetId->data() + targetId->size();
    const auto [stop, error] = std::from_chars(targetId->data(), end, uid);
    // The whole text must be a number: "123" gives 123, while "12a" stops early and, like an
    // overflowing id, yields nobody.
    if (error == std::errc() && stop == end) {
        uids.push_back(uid);
    }
    return uids;
}

} // namespace

void KNFriendsPickerViewController::initWithRoomId(std::optional<std::string> targetId, std::string targetName,
                                                   bool isGroup) {
    targetId_ = std::move(targetId);
    targetName_ = std::move(targetName);
    isGroup_ = isGroup;
}

void KNFriendsPickerViewController::modelDidFinishLoad(KNModel& model) {
    if (targetId_ && !targetId_->empty()) {
        // Removal comes first, so the base class's handling below already meets the shortened
        // list.
        removeFriends(targetUids(targetId_, isGroup_));
    }
    KNFriendsBaseViewController::modelDidFinishLoad(model);
    stopRefreshSpin();
}

void KNFriendsPickerViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNFriendsBaseViewController::modelDidFailLoadWithError(model, error);
    // Runs after the base class has dealt with the error.
    recoverFromFailedLoad(error);
}

void KNFriendsPickerViewController::changeEmptyShow() {
    showEmptyState(kNoChoiceText);
}

void KNFriendsPickerViewController::forbidPanGesture(bool) {
    setPanOff();
}

void KNFriendsPickerViewController::setPickerBar(std::function<void()> backAction) {
    KNPickerBar::setBackButton(*navBar(), this, std::move(backAction));
    setNavBarRightButton();
}
