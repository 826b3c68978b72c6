#pragma once
// A person found by people search: head, name, the shared-friends and network lines, and one button: "加为好友"
// for a stranger (a friend request through the send queue, then "已发送"), the chat button for a friend, none
// for the member. The head and the chat button go to the delegate; a queued request for the same person from
// anywhere shows as sent at once.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Friends/KNFriendsTableItemCell.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The people-search row hands its actions to the same delegate as the friends list's rows.
using FriendsOnlineTableViewCellDelegate = FriendsTableItemCellDelegate;

class KNFriendsOnlineTableViewCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kUnknownName = "未知用户";
    static constexpr std::string_view kAddTitle = "加为好友";
    static constexpr std::string_view kSentTitle = "已发送";
    static constexpr std::string_view kSharedFormat = "共同好友数：";
    static constexpr std::string_view kAddFrom = "3G_iphone_SEARCH_addFriend";

    static std::shared_ptr<KNFriendsOnlineTableViewCell> create(const std::string& reuseIdentifier);
    explicit KNFriendsOnlineTableViewCell(const std::string& reuseIdentifier);

    // Only a friend row object changes the cell.
    void setObject(const std::shared_ptr<KNFriendsTableItem>& object);
    void updateAddBtn();
    // The add button's friend request.
    void addFriend();

    void setDelegate(std::weak_ptr<FriendsOnlineTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<KCFriendItem>& friendItem() const { return friendItem_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& shareFriendLabel() const { return shareFriendLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
    // Nothing for the member's own row.
    const std::shared_ptr<ui::Button>& addFriendButton() const { return addFriendButton_; }

    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;

private:
    void build();
    void requestQueued(const base::Value& params);

    std::optional<KCFriendItem> friendItem_;
    std::weak_ptr<FriendsOnlineTableViewCellDelegate> delegate_;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::ImageView> headBackGroundImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> shareFriendLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::Button> addFriendButton_;
    std::shared_ptr<ui::ImageView> background_;
    base::ObserverToken requestObservation_;
    bool built_ = false;
};
