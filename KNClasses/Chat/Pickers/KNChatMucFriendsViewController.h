#pragma once
// The multi-select friend picker of the discussion groups. From the chat tab one picked friend opens the
// one-to-one conversation and several create a discussion group; it also forwards a chat message or a shared
// feed item, adds participants to a group (or turns a one-to-one chat into a group) and offers the group
// choosers above the friends. Picks collect in the selection strip at the bottom, whose OK ends the choice; the
// room service's results tell the picker what to open.
//
// Make it with KNBaseViewController::make, then one of the init functions. Main thread only.

#include "KNClasses/Chat/Pickers/KNChatFriendsSearchViewController.h"
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Chat/Pickers/KNFriendsPickerViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendsView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/HUD.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSChatMessage;

class KNChatMucFriendsViewController : public KNFriendsPickerViewController,
                                       public KNChatMucSelectedFriendsViewDelegate,
                                       public KNChatFriendsSearchViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "选择好友";
    static constexpr std::string_view kLimitText = "讨论组人数已达上限100人";
    static constexpr std::string_view kCreatingText = "正在创建讨论组...";
    static constexpr std::string_view kAddingText = "正在添加参与人...";
    static constexpr std::string_view kChooseGroupText = "选择一个讨论组";
    static constexpr std::string_view kChooseLBSGroupText = "选择一个群组";
    static constexpr std::string_view kNewMemberNotification = "kChatSettingNewNumberJoinNotification";
    static constexpr std::string_view kCellIdentifier = "mucfriendCell";
    static constexpr double kChooseRowHeight = 42;
    // The group chooser rows in front of the friends.
    static constexpr int kFixedSections = 2;

    KNChatMucFriendsViewController() = default;
    ~KNChatMucFriendsViewController() override;

    // Add-member mode (initWithRoomId, then setBAddMemeber): the room (isGroup) or the one-to-one partner
    // whose chat becomes a group.
    void setBAddMemeber(bool add) { bAddMemeber_ = add; }
    // Recommend mode: the picked friends get the group's name card (and several of them a discussion group).
    void initWithGroup(KNGroupItemPtr group, bool isRecommendFriends) {
        groupItem_ = std::move(group);
        isRecommendFriends_ = isRecommendFriends;
    }
    bool bAddMemeber() const { return bAddMemeber_; }
    void setForwardMsg(std::shared_ptr<KSChatMessage> message) { forwardMsg_ = std::move(message); }
    const std::shared_ptr<KSChatMessage>& forwardMsg() const { return forwardMsg_; }
    void setNewsFeedDelegate(std::weak_ptr<KNNewsFeedToTalkDelegate> delegate) {
        newsFeedDelegate_ = std::move(delegate);
    }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void forbidPanGesture(bool forbid) override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Picking
    void checkCell(const ui::IndexPath& indexPath);
    const std::map<int64_t, bool>& checkedFriends() const { return checkedFriends_; }
    const std::shared_ptr<KNChatMucSelectedFriendsView>& selectedFriendsView() const { return selectedFriendsView_; }
    void selectedFriendViewTouch(KNChatMucSelectedFriendsView& view,
                                 const KNChatMucSelectedFriendItemPtr& item) override;
    void selectedFriendViewControllerDidFinishSelectingFriends(
        KNChatMucSelectedFriendsView& view, const std::vector<KNChatMucSelectedFriendItemPtr>& items) override;
    bool implementsShowAlert() const override { return true; }
    void showAlert() override;
    void cellclick() override;
    // The picks again from the strip (when a search begins, ends or is cancelled).
    void searchBarCancelButtonClicked();

    // --- Results of the room service
    void didCreateRoomResult(const KNChatMucNotification& result);
    void didInviteFinish(const KNChatMucNotification& result);
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }

protected:
    int modelSectionOffset() const override { return bAddMemeber_ ? 0 : kFixedSections; }

private:
    void backButtonAction();
    void showWaitView(bool adding);
    void cancelWaitView();
    void showAlertView(const std::optional<std::string>& text);
    void startOneOnOneChat(const KNChatMucSelectedFriendItemPtr& item);
    void startGroupChat(const std::optional<std::string>& roomId, const std::optional<std::string>& name);
    // A shared feed item goes back to the feed screen, which confirms and sends.
    bool shareFeedItemTo(const std::string& name, const std::string& id, bool group);
    bool forwardsFeedItem() const;

    std::shared_ptr<KNChatMucSelectedFriendsView> selectedFriendsView_;
    std::shared_ptr<ui::HUD> progressHD_;
    std::map<int64_t, bool> checkedFriends_;
    std::shared_ptr<KSChatMessage> forwardMsg_;
    bool bAddMemeber_ = false;
    KNGroupItemPtr groupItem_;
    bool isRecommendFriends_ = false;
    std::weak_ptr<KNNewsFeedToTalkDelegate> newsFeedDelegate_;
    std::vector<base::ObserverToken> resultObservations_;
};
