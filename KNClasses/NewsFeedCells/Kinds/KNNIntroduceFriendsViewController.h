#pragma once
// The recommended friends screen: the people of one recommendation card, one row each with head, name, the
// reason of the recommendation and an add-friend button. The rows come from the card alone and are never
// loaded from the server. A row or its head opens the person's home (a public page's for page ids); the button
// sends a friend request through the send queue and shows "已发送" at once.
//
// Opened with the card item in hand (withCardItem). Main thread only.

#include "KCCommon/KNNAddFriendRequest.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

class KNUserHead;
class KNNSocialGraphicFeedItem;

// One recommended person of a card record, and whether a request to them went out.
struct KNFriendsIntroduceItem {
    static constexpr double kRowHeight = 59;
    static constexpr double kRowHeightWithSharedFriends = 77;

    int64_t uid = 0;
    std::string userName;
    std::string headURL;
    std::string flexUrl;
    std::string networkName;
    bool alreadyAdd = false;
    bool isFriend = false;
    int32_t shareFriendsCount = 0;

    // "tiny_url" the head, "explain" the reason, "user_name", "user_id", "already_add".
    static std::shared_ptr<KNFriendsIntroduceItem> itemWithIntroduceFriends(const base::Value& record);
    double cellHight() const {
        return shareFriendsCount > 0 && !networkName.empty() ? kRowHeightWithSharedFriends : kRowHeight;
    }
};

class KNFriendsIntroduceTableViewCellDelegate {
public:
    virtual ~KNFriendsIntroduceTableViewCellDelegate() = default;
    virtual void profileButtonAction(const KNFriendsIntroduceItem& person) = 0;
};

class KNFriendsIntroduceTableViewCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "introduceFriendsCell";
    static constexpr std::string_view kAddTitle = "加为好友";
    static constexpr std::string_view kSentTitle = "已发送";
    static constexpr std::string_view kNoName = "未知用户";

    static std::shared_ptr<KNFriendsIntroduceTableViewCell> create();
    KNFriendsIntroduceTableViewCell();

    void setObject(const std::shared_ptr<KNFriendsIntroduceItem>& person);
    void setIndexPath(const ui::IndexPath& indexPath) { indexPath_ = indexPath; }
    void setDelegate(const std::shared_ptr<KNFriendsIntroduceTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    void layoutSubviews() override;
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;

    void addFriendAction();
    void profileButtonAction();

    const std::shared_ptr<KNFriendsIntroduceItem>& friendItem() const { return friendItem_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const ui::ImageViewPtr& headBackGroundImageView() const { return headBackGroundImageView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::LabelPtr& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<ui::Button>& addFriendButton() const { return addFriendButton_; }

private:
    void build();
    void makeAddFriendButton();
    void changeAddFriendButton(const base::Notification& notification);

    std::shared_ptr<KNUserHead> headImageView_;
    ui::ImageViewPtr headBackGroundImageView_;
    ui::LabelPtr nameLabel_;
    ui::LabelPtr detailLabel_;
    std::shared_ptr<ui::Button> addFriendButton_;
    std::weak_ptr<KNFriendsIntroduceTableViewCellDelegate> delegate_;
    std::shared_ptr<KNFriendsIntroduceItem> friendItem_;
    ui::IndexPath indexPath_;
    KNNAddFriendRequest addFriendRequest_;
    base::ObserverToken sentObserver_;
};

class KNNIntroduceFriendsViewController : public KNNavigationTableViewController,
                                          public KNFriendsIntroduceTableViewCellDelegate {
public:
    static constexpr std::string_view kClassName = "KNNIntroduceFriendsViewController";
    static constexpr std::string_view kBackgroundColorKey = "38aFriendListBackgroundColor";

    static std::shared_ptr<KNNIntroduceFriendsViewController> withCardItem(const KNNFeedItemPtr& card);

    // Paging and pull-to-refresh off; a card item with records gives the title and one row a record.
    void refreshWithCardItem(const KNNFeedItemPtr& card);
    void loadView() override;
    void changeSkinAction(KCResManager& manager) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void profileButtonAction(const KNFriendsIntroduceItem& person) override;

    const std::shared_ptr<KNNSocialGraphicFeedItem>& socialGraphicItem() const { return socialGraphicItem_; }
    const std::vector<std::shared_ptr<KNFriendsIntroduceItem>>& rows() const { return rows_; }

private:
    std::shared_ptr<KNNSocialGraphicFeedItem> socialGraphicItem_;
    std::vector<std::shared_ptr<KNFriendsIntroduceItem>> rows_;
};
