#pragma once
// The friends lists. The signed-in member's own list (kind 0, the screen "friends" of the menu's "好友"): the
// member's location-based groups ("我的群"), the discussion groups saved to the contact list ("讨论组"), the
// stored friends in pinyin letter sections with their surname bars, and the followed public accounts
// ("公共帐号"), indexed "$", "@", the letters and "公"; a pull reloads friends, groups, rooms and accounts from
// the server. The title menu switches between all friends, those on line and the special focus (the extra
// sections show with all friends only), and the title counts them. Rows open homes, group pages and
// conversations. Another member's friends (kind 1, "friends/getFriends", rows that offer strangers the friend
// request) or the friends the signed-in member shares with them (kind 2, "friends/getSharedFriends") load in one
// page from the server into the same letter sections, without the extra sections, menu or sync button, titled
// "<name>的好友" or "共同好友"; a tapped row opens that friend's home.
//
// Make screens with KNBaseViewController::make<T>(). Main thread only.

#include "KCCommon/KNNAddFriendRequest.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsBaseViewController.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"
#include "KNClasses/Floors/GroupsShared/KNGroupFriendListCell.h"
#include "KNClasses/Friends/KNChatPublicAccountModel.h"
#include "KNClasses/Friends/KNFriendsRowActions.h"
#include "KNClasses/Friends/KNFriendsSearchViewController.h"
#include "KNClasses/Friends/KNFriendsTableItemCell.h"

#include "KNClasses/Floors/Lists/KNSearchDisplayController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMyGroups.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows, the groups' chat buttons and the search screen reach the row actions part, which asks the list
// through its host interface.
class KNFriendsViewController : public KNFriendsBaseViewController,
                                public KNNavigationViewControllerDelegate,
                                public KNFriendsRowsHost {
public:
    static constexpr std::string_view kClassName = "KNFriendsViewController";
    static constexpr std::string_view kSearchPlaceholder = "可按姓名、拼音、网络、分组搜索";
    static constexpr std::string_view kGroupsTitle = "我的群";
    static constexpr std::string_view kRoomsTitle = "讨论组";
    static constexpr std::string_view kAccountsTitle = "公共帐号";
    static constexpr std::string_view kFocusHeadTitle = KNFriendsRowActions::kFocusHeadTitle;
    static constexpr int32_t kOwnFriends = 0;
    static constexpr int32_t kFriends = 1;
    static constexpr int32_t kSharedFriends = 2;
    static constexpr double kSimpleHeaderHeight = 37;

    // What a table section shows.
    enum class SectionKind { Groups, Rooms, Friends, Accounts, None };

    KNFriendsViewController();
    ~KNFriendsViewController() override;

    // The screen class behind the name "friends" (the own list) and its route.
    static void registerClass();

    void createModel() override;
    void initWithUid(int64_t uid, int32_t friendsType);
    // The listed member's name, for the title of a friends list.
    void setUserNameForFriend(std::string name);
    // The list its route names (FriendsRoutes::kList); none is the own list.
    void initWithParams(const base::Value& params) override;
    int64_t userIdForFriend() const { return uid_; }
    int32_t friendsType() const { return friendsType_; }
    const std::string& userNameForFriend() const { return userName_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Unloaded while away: the notifications are no longer followed.
    void kelvorViewDidUnload() override;

    // The people the list holds, of any kind.
    const base::Array& friends() const;
    // Another member's friends (kind 1), whose rows may offer the friend request.
    bool isOthersFriendList() const;
    const std::optional<std::vector<KCMyGroupInfo>>& lbsGroups() const { return lbsGroups_; }
    const std::optional<std::vector<KSChatMucRoomInfo>>& mucRooms() const { return mucRooms_; }
    const std::optional<std::vector<KNAccountItem>>& allPublicAccounts() const { return allPublicAccounts_; }
    bool isShouldDisplayGroups() const;
    bool isShouldDisplayRooms() const;
    bool isShouldDisplayPbAccounts() const;
    // The kind of a table section and its index within its kind (a model section for friends).
    std::pair<SectionKind, int> sectionKind(int section) const;

    // The menu's choice: all, on line or special focus (item ids 600, 601, 602).
    void chooseFriendsType(int32_t type);
    // The bar's "同步通讯录": closes an open menu, else opens the sync's intro when the book may be read.
    void syncContactsAction();
    // "全部好友(12)": the chosen item's title and the count, at most 9999.
    void refreshTitle();
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
    // A tap on the title: counted, the search ended, the menu shown or hidden.
    void navigationBar(KNNavigationBar& bar, bool didClickExpand) override;
    // The search field, the sync button, the bars and the ground in the new skin, then the lists again.
    void changeSkinAction(KCResManager& manager) override;

    // --- Loading
    void loadMyGroups();
    void reLoadMucRooms();
    // Pull-to-refresh: friends from the server, groups, rooms and accounts again.
    void rsReloadData() override;
    // The own list's title counts what arrived.
    void rsReloadDataFinished() override;
    // Empty only without friends, rooms and groups; accounts do not count.
    void changeEmptyShow() override;

    // --- Models and rows
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    KNFriendsRowActions& rows() { return *rows_; }

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Search
    const std::shared_ptr<KNFriendsSearchViewController>& searchScreen() const { return searchScreen_; }
    // The search screen opens a page: the search ends.
    void didSelected() override;

    // The header of the groups, rooms and accounts: its title and the row count in a badge.
    static ui::ViewPtr simpleHeaderViewForTitle(const std::string& title, const std::string& description);

protected:
    bool isOwnList() const;
    // The chat button's action code.
    void countChatAction() override;
    // The groups and rooms come before the friends' letter sections.
    int modelSectionOffset() const override;

private:
    // The sync's intro, once the address book may be read.
    void openSyncGuide();
    bool showsExtras(bool any) const;
    ui::TableViewCellPtr friendCell(ui::TableView& tableView, const base::Value& person);
    ui::TableViewCellPtr entryCell(ui::TableView& tableView, SectionKind kind, int row);
    ui::TableViewCellPtr groupCell(ui::TableView& tableView, int row);
    // The person of a friends row; nothing for a head row or past the end.
    const base::Value* personAt(const ui::IndexPath& indexPath) const;
    void openHome(int64_t uid, const std::string& name, const std::string& headURL) override;
    ui::ViewPtr rowsHostView() override { return view(); }
    std::shared_ptr<ui::NavigationController> rowsNavigation() const override { return navigationController(); }
    void focusChanged() override;
    void fillRoomsFromStore();
    void updateRoom(const std::string& roomId);
    void observe();
    void reloadAndShowEmpty();

    void installFriendsSearch();
    // The search covers exactly the kinds and the lists the list shows.
    void supplySearch();

    std::shared_ptr<KNChatPublicAccountModel> accountModel_;
    std::shared_ptr<KNFriendsSearchViewController> searchScreen_;
    std::optional<std::vector<KCMyGroupInfo>> lbsGroups_;
    std::optional<std::vector<KSChatMucRoomInfo>> mucRooms_;
    std::optional<std::vector<KNAccountItem>> allPublicAccounts_;
    std::vector<base::ObserverToken> observations_;
    // The menu's type last chosen.
    int32_t fType_ = KNFriendsModel::kAllFriends;

    int64_t uid_ = 0;
    int32_t friendsType_ = kOwnFriends;
    std::string userName_;
    std::shared_ptr<KNFriendsRowActions> rows_;
};
