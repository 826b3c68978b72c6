#pragma once
// What the chat's friend pickers share over the friends list: the person left out (a chat partner, or the
// current members of a discussion group) after every load, the spin of the refresh button stopped by every
// result, the cached list back after a failed load, "没有可选的好友" for an empty list, and no side pan.
//
// Make screens with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsBaseViewController.h"

#include <optional>
#include <string>

class KNFriendsPickerViewController : public KNFriendsBaseViewController {
public:
    // With isGroup, targetId is a room whose current members are not offered; otherwise a user id.
    void initWithRoomId(std::optional<std::string> targetId, std::string targetName, bool isGroup);
    const std::optional<std::string>& targetId() const { return targetId_; }
    const std::string& targetName() const { return targetName_; }
    bool isGroup() const { return isGroup_; }

    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void changeEmptyShow() override;
    void forbidPanGesture(bool forbid) override;

protected:
    // Back arrow (running `action` too) and the refresh button.
    void setPickerBar(std::function<void()> backAction);

private:
    std::optional<std::string> targetId_;
    std::string targetName_;
    bool isGroup_ = false;
};
