#include "KNClasses/Chat/Pickers/KNFriendsPickerViewController.h"

#include "KNClasses/Chat/Pickers/KNPickerBar.h"

void KNFriendsPickerViewController::initWithRoomId(std::optional<std::string> targetId, std::string targetName,
                                                   bool isGroup) {
    targetId_ = std::move(targetId);
    targetName_ = std::move(targetName);
    isGroup_ = isGroup;
}

void KNFriendsPickerViewController::modelDidFinishLoad(KNModel& model) {
    filterTargets(targetId_, isGroup_);
    KNFriendsBaseViewController::modelDidFinishLoad(model);
    stopRefreshSpin();
}

void KNFriendsPickerViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNFriendsBaseViewController::modelDidFailLoadWithError(model, error);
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
