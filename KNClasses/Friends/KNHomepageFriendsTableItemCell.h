#pragma once
// A friend row for lists that also hold people who are not the member's friends: a friend shows the chat
// button, anybody else an add button ("加为好友"), and the member's own row neither. The add button fires when
// the finger lifts inside it, so that a scroll which starts on it sends nothing.
//
// Main thread only.

#include "KNClasses/Friends/KNFriendsTableItemCell.h"

class KNHomepageFriendsTableItemCell : public KNFriendsTableItemCell {
public:
    static std::shared_ptr<KNHomepageFriendsTableItemCell> create(std::string reuseIdentifier);
    using KNFriendsTableItemCell::KNFriendsTableItemCell;

    void setObject(const std::shared_ptr<KNFriendsTableItem>& object) override;
    void layoutSubviews() override;
    void setSelected(bool selected, bool animated) override;

    const std::shared_ptr<ui::Button>& addFriendButton();
    void addFriendButtonAction();
    // For a friend the special focus, for anybody else the friend request.
    void focusFriendButtonAction(bool isFocus) override;

private:
    void styleAddButton();

    std::shared_ptr<ui::Button> addFriendButton_;
};
