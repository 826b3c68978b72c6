#pragma once
// The row of one of the member's location-based groups in the friends list and the friend search: the group's
// head, its name, its members against its capacity ("23/100") and a chat button, on the contact rows'
// background. The chat button asks the delegate to open the group's chat; choosing the row is the list's.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"

#include "KCCommon/KCMyGroups.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string_view>

class KNGroupFriendListCellDelegate {
public:
    virtual ~KNGroupFriendListCellDelegate() = default;
    virtual void groupChatButtonAction(const KNGroupItemPtr& item) = 0;
};

class KNGroupFriendListCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kReuseIdentifier = "GroupFriendListCellID";

    static std::shared_ptr<KNGroupFriendListCell> initFromNib();
    explicit KNGroupFriendListCell(std::string reuseIdentifier);
    // The record of a group as the lists of other features have it.
    static KNGroupItemPtr itemOf(const KCMyGroupInfo& group);

    void customizeCellWithItem(const KNGroupItemPtr& item);
    // Not kept: the list that owns the row outlives it.
    void setDelegate(std::weak_ptr<KNGroupFriendListCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;
    void groupChatButtonClicked();

    const KNGroupItemPtr& item() const { return item_; }
    const std::shared_ptr<ui::ImageView>& groupHeadImage() const { return groupHeadImage_; }
    const std::shared_ptr<ui::Label>& groupNameLabel() const { return groupNameLabel_; }
    const std::shared_ptr<ui::Label>& groupMemberCountLabel() const { return groupMemberCountLabel_; }
    const std::shared_ptr<ui::Button>& groupChatButton() const { return groupChatButton_; }

private:
    void build();

    KNGroupItemPtr item_;
    std::weak_ptr<KNGroupFriendListCellDelegate> delegate_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::ImageView> groupHeadImage_;
    std::shared_ptr<ui::Label> groupNameLabel_;
    std::shared_ptr<ui::Label> groupMemberCountLabel_;
    std::shared_ptr<ui::Button> groupChatButton_;
};
