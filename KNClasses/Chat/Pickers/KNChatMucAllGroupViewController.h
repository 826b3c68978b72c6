#pragma once
// The group chooser: the member's discussion groups (rooms of type 1) from the store, refreshed from the chat
// server, each with its members' heads, name and member count. Choosing one opens its conversation (with a
// message to forward, if any) or, for a shared feed item, hands the group back to the feed screen.
//
// Also the two rows it is made of: KNChatMucAllGroupTableViewCell (a group) and KNChatMucChooseGroupTableViewCell
// (the "选择一个讨论组" entry of the friend picker).
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSChatMessage;

class KNChatMucChooseGroupTableViewCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "ChooseCellIdentifier";
    static std::shared_ptr<KNChatMucChooseGroupTableViewCell> create();
    KNChatMucChooseGroupTableViewCell();
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return arrowView_; }

private:
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::ImageView> arrowView_;
};

class KNChatMucAllGroupTableViewCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "AllGroupCellIdentifier";
    static std::shared_ptr<KNChatMucAllGroupTableViewCell> create();
    KNChatMucAllGroupTableViewCell();

    // Nothing for no name; the count only when at least 1.
    void setGroupName(const std::optional<std::string>& name, int memberCount);
    // Up to four member heads; the default group picture for none.
    void setGroupHeadUrl(const std::vector<std::string>& urls);
    void setLBSGroupHeadUrl(const std::string& url);
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::View>& headView() const { return headView_; }

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::View> headView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::ImageView> portraitBackground_;
};

class KNChatMucAllGroupViewController : public KNNavigationViewController, public ui::TableViewDataSource {
public:
    static constexpr std::string_view kTitle = "选择讨论组";
    static constexpr std::string_view kEmptyText = "没有可选的讨论组";
    static constexpr std::string_view kOfflineText = "网络不给力，请稍后再试";
    static constexpr double kRowHeight = 61;

    KNChatMucAllGroupViewController() = default;
    ~KNChatMucAllGroupViewController() override;

    void setMessageToForward(std::shared_ptr<KSChatMessage> message) { messageToForward_ = std::move(message); }
    // Recommend mode: the chosen group gets the location-based group's name card.
    void initWithGroupItem(KNGroupItemPtr group, bool isRecommendFriends) {
        groupItem_ = std::move(group);
        isRecommendFriends_ = isRecommendFriends;
    }
    void setNewsFeedDelegate(std::weak_ptr<KNNewsFeedToTalkDelegate> delegate) {
        newsFeedDelegate_ = std::move(delegate);
    }

    void loadView() override;
    void viewDidLoad() override;

    void getMyMucRooms();
    void refreshMucRoos();
    void didQueryRoomResult(const KNChatMucNotification& result);
    void didQueryMembersResult(const KNChatMucNotification& result);
    void startGroupChat(const std::optional<std::string>& roomId, const std::optional<std::string>& name);

    const std::vector<KNChatMucRoomPtr>& mucRooms() const { return mucRooms_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::View>& emptyView() const { return emptyView_; }

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // What the list holds and how it reads: discussion groups here.
    virtual bool listsRoom(const KNChatMucRoom& room) const { return room.roomType() == 1; }
    virtual std::string_view titleText() const { return kTitle; }
    virtual std::string_view emptyText() const { return kEmptyText; }
    virtual void fillRow(KNChatMucAllGroupTableViewCell& cell, const KNChatMucRoom& room);
    const KNGroupItemPtr& groupItem() const { return groupItem_; }
    bool isRecommendFriends() const { return isRecommendFriends_; }

private:
    void updateCellWithRoomId(const std::string& roomId);
    void setRefreshSpinning(bool spinning);
    void showList(bool any);

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::View> emptyView_;
    std::vector<KNChatMucRoomPtr> mucRooms_;
    std::shared_ptr<KSChatMessage> messageToForward_;
    KNGroupItemPtr groupItem_;
    bool isRecommendFriends_ = false;
    std::weak_ptr<KNNewsFeedToTalkDelegate> newsFeedDelegate_;
    std::vector<base::ObserverToken> observations_;
};

// The same choice among the member's location-based groups (rooms of type 100), each with the group's picture.
// A group recommended from its page is never offered its own room.
class KNChatMucAllLBSGroupViewController : public KNChatMucAllGroupViewController {
public:
    static constexpr std::string_view kLBSTitle = "选择群";
    static constexpr std::string_view kLBSEmptyText = "暂时没有群组邀请你哦";
    static constexpr uint32_t kLBSRoomType = 100;

protected:
    bool listsRoom(const KNChatMucRoom& room) const override;
    std::string_view titleText() const override { return kLBSTitle; }
    std::string_view emptyText() const override { return kLBSEmptyText; }
    void fillRow(KNChatMucAllGroupTableViewCell& cell, const KNChatMucRoom& room) override;
};
