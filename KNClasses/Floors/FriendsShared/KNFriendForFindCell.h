#pragma once
// The row of a proposed person: head, name and one button. A member's button sends a friend request through
// the send queue and reads "已发送" once any request for them is queued; a contact's ("邀请") asks the server to
// invite the number and hands the person to the delegate for a text message. The visitor row adds the latest
// status or up to two photos under the name, and its button does only what the screen attaches.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KNRecommendFriendsItem.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "KCCommon/KNNAddFriendRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNFriendForFindCellDelegate {
public:
    virtual ~KNFriendForFindCellDelegate() = default;
    // Invite this contact by text message.
    virtual void showSMSPicker(const std::shared_ptr<KNRecommendFriendsItem>& item) = 0;
};

class KNFriendForFindCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kAddTitle = "加为好友";
    static constexpr std::string_view kSentTitle = "已发送";
    static constexpr std::string_view kInviteTitle = "邀请";
    static constexpr std::string_view kAddFromFormat = "3G_iphone_ADDRESSBOOK_addFriend_";

    static std::shared_ptr<KNFriendForFindCell> create(const std::string& reuseIdentifier);
    explicit KNFriendForFindCell(const std::string& reuseIdentifier);
    ~KNFriendForFindCell() override;

    // Shows the person; every row handed out passes here, so all it sets is set again.
    virtual void resetWithFriendItem(const std::shared_ptr<KNRecommendFriendsItem>& item);
    void updateAddBtn();
    virtual void addFriendAction();
    // A queued request: this person's marks the row sent and ends the listening.
    void addFriendSucceed(const base::Value& params);

    void setDelegate(std::weak_ptr<KNFriendForFindCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<KNRecommendFriendsItem>& item() const { return item_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Button>& addBtn() const { return addBtn_; }
    bool isListening() const { return static_cast<bool>(requestObservation_); }

protected:
    // Called once the cell is owned: the subviews and the button's action.
    virtual void build();
    // A member: a user id above 0.
    bool isMember() const;
    std::optional<KNNAddFriendRequest>& addFriendRequest() { return addFriendRequest_; }
    // From here on a queued request for this person marks the row sent.
    void listenForQueuedRequest();

private:
    std::weak_ptr<KNFriendForFindCellDelegate> delegate_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<KNRecommendFriendsItem> item_;
    std::optional<KNNAddFriendRequest> addFriendRequest_;
    std::shared_ptr<ui::Button> addBtn_;
    base::ObserverToken requestObservation_;
};

// A frame of one or two photos: a 2-point grey outline 120 points high, whatever the view's height.
class PhotoRect : public ui::View {
public:
    static std::shared_ptr<PhotoRect> create(const gfx::Rect& frame);
    explicit PhotoRect(const gfx::Rect& frame) : ui::View(frame) {}
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
};

// The visitor's row after matching the address book: the status or photo caption under the name, and one or two
// photos in their frame.
class KNRmdFriendsForUnRegCell : public KNFriendForFindCell {
public:
    static std::shared_ptr<KNRmdFriendsForUnRegCell> create(const std::string& reuseIdentifier);
    explicit KNRmdFriendsForUnRegCell(const std::string& reuseIdentifier) : KNFriendForFindCell(reuseIdentifier) {}

    void resetWithFriendItem(const std::shared_ptr<KNRecommendFriendsItem>& item) override;
    // The screen attaches what a visitor's tap does.
    void addFriendAction() override {}

    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<KNUserHead>& firImg() const { return firImg_; }
    const std::shared_ptr<KNUserHead>& secImg() const { return secImg_; }
    const std::shared_ptr<PhotoRect>& imgs() const { return imgs_; }
    const std::shared_ptr<PhotoRect>& img() const { return img_; }

protected:
    void build() override;

private:
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<KNUserHead> firImg_;
    std::shared_ptr<KNUserHead> secImg_;
    std::shared_ptr<PhotoRect> imgs_;
    std::shared_ptr<PhotoRect> img_;
};
