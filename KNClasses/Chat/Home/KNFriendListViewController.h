#pragma once
// The friend tab of the chat home: one table of the member's location-based groups ("我的群"), the
// discussion groups saved to the contact list ("讨论组"),
// the friends in letter sections, and the followed public accounts ("公共帐号"), each with its index title. A
// tap opens the conversation; the list pulls down to refresh and follows the room service's notifications.
//
// Main thread only.

#include "KNClasses/Chat/Home/KNChatFriendItemCell.h"
#include "KNClasses/Chat/Home/KNChatFriendsModel.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <vector>

// The rows' head buttons and the refresh header reach the list through listeners it keeps.
class KNFriendListViewController : public KNBaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public KNModelDelegate {
public:
    static constexpr std::string_view kClassName = "KNFriendListViewController";
    static constexpr std::string_view kFriendActionCode = "11031";
    static constexpr std::string_view kGroupsTitle = "我的群";
    static constexpr std::string_view kRoomsTitle = "讨论组";
    static constexpr std::string_view kAccountsTitle = "公共帐号";
    static constexpr std::string_view kDeleteRoomNotification = "chatSettingDeleteRoomFromFriendsNotification";
    static constexpr double kRowHeight = 61;
    static constexpr double kHeaderHeight = 28;

    // The kinds of section, in their order.
    enum class SectionKind { Groups, Rooms, Friends, Accounts };

    KNFriendListViewController();
    ~KNFriendListViewController() override;

    // The conversation screen by its name, with the chat server as domain; a group's with "group" "YES".
    static void openChatDialogue(const std::string& uid, const std::string& name, bool isGroup);
    // A public account's conversation ("group" "NO").
    static void openPublicAccountDialogue(const KNAccountItem& account);
    void cleanSearch();
    void refreshTableView();
    void reLoadMucRooms();
    // The member's location-based groups from the server; a failure keeps the ones shown.
    void loadMyGroups();
    void dealUpadate(const std::string& roomId);
    bool updateCellWithRoom(const KNChatMucRoomPtr& room);

    const std::shared_ptr<KNChatFriendsModel>& friendsModel() const { return friendsModel_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::ImageView>& emptyView() const { return emptyView_; }
    const std::optional<std::vector<KNChatMucRoomPtr>>& allRooms() const { return allRooms_; }
    const std::optional<std::vector<KNGroupItemPtr>>& allGroups() const { return allGroups_; }
    const std::vector<KNAccountItem>& allPublicAccounts() const { return allPublicAccounts_; }
    // The kind of a table section, and its index within its kind.
    std::pair<SectionKind, int> sectionAt(int section) const;

    // --- Screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Models and rows
    void modelDidFinishLoad(KNModel& model) override;
    void headviewButtonClicked(const KCFriendItem& item);
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header);

private:
    // The header gave up: the friends' load stops.
    std::shared_ptr<ui::ScrollView> refreshCanceled();
    void loadRoomsFromStore();
    void queryRooms();
    void loadPublicAccounts();
    std::string titleOf(int section) const;
    int countOf(int section) const;

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KVRefreshTableHeaderView> headView_;
    std::shared_ptr<KNChatFriendsModel> friendsModel_;
    std::shared_ptr<ui::ImageView> emptyView_;
    std::optional<std::vector<KNChatMucRoomPtr>> allRooms_;
    std::optional<std::vector<KNGroupItemPtr>> allGroups_;
    std::vector<KNAccountItem> allPublicAccounts_;
    std::vector<base::ObserverToken> tokens_;
    std::shared_ptr<ChatFriendsListCellDelegate> headListener_;
    std::shared_ptr<KVRefreshTableHeaderCallbacks> refresh_;
};
