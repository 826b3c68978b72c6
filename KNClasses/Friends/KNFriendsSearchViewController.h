#pragma once
// What the friends list's search bar finds, in one section "搜索结果": the matching location-based groups,
// discussion groups, friends and public accounts (each kind only while the list shows it), then one row
// "去凯沃网找:<text>". Friends match through the screen's own model (name, pinyin, group, network); groups,
// rooms and accounts by name or its pinyin, the typed letters in any case. The list hands over its lists
// whenever they change and its loaded friends after each load; the model never loads by itself.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"
#include "KNClasses/Floors/GroupsShared/KNGroupFriendListCell.h"
#include "KNClasses/Friends/KNFriendsTableItemCell.h"

#include "KNClasses/Floors/Lists/KNSearchResultsViewController.h"

#include "KCCommon/KCMyGroups.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KCGeneralRequestAssistant;

class KNFriendsSearchDelegate {
public:
    virtual ~KNFriendsSearchDelegate() = default;
    // Before a group's, a room's or an account's page opens.
    virtual void didSelected() = 0;
};

class KNFriendsSearchViewController : public KNSearchResultsViewController,
                                      public KNFriendsSearchObserver,
                                      public FriendsTableItemCellDelegate,
                                      public KNGroupFriendListCellDelegate {
public:
    static constexpr std::string_view kSearchOnlineFormat = "去凯沃网找:";
    static constexpr double kRowHeight = 59;
    static constexpr double kSearchOnlineRowHeight = 40;

    KNFriendsSearchViewController() = default;
    ~KNFriendsSearchViewController() override;

    void initWithDelegate(std::weak_ptr<KNFriendsSearchDelegate> delegate) { delegate_ = std::move(delegate); }
    void createModel() override;
    void viewDidLoad() override;
    void setTableViewDelegate(bool attached) override { attachResultsTable(attached); }
    void searchDidChange(const std::string& text) override;
    void modelDidFinishLoad(KNModel& model) override;

    KNFriendsModel& searchModel() const { return static_cast<KNFriendsModel&>(*model()); }

    // --- The list's lists and what it shows
    void reLoadMucRooms(std::vector<KSChatMucRoomInfo> rooms) { mucRooms_ = std::move(rooms); }
    void reLoadLbsGroups(std::vector<KCMyGroupInfo> groups) { lbsGroups_ = std::move(groups); }
    void reLoadAccounts(std::vector<KNAccountItem> accounts) { publicAccounts_ = std::move(accounts); }
    void setHasGroups(bool has) { hasGroups_ = has; }
    void setHasRooms(bool has) { hasRooms_ = has; }
    void setHasPublicAccounts(bool has) { hasPublicAccounts_ = has; }
    void setIsMyFriendList(bool mine) { isMyFriendList_ = mine; }
    bool isMyFriendList() const { return isMyFriendList_; }

    // Matches the groups, rooms and accounts; an empty text changes nothing.
    void search(const std::string& text);
    const std::vector<KCMyGroupInfo>& searchlbsGroupsResult() const { return searchlbsGroupsResult_; }
    const std::vector<KSChatMucRoomInfo>& searchRoomsResult() const { return searchRoomsResult_; }
    const std::vector<KNAccountItem>& searchPublicAccountsResult() const { return searchPublicAccountsResult_; }
    // Whether a name (lowered first unless asked not to) or its lower-case pinyin holds the text.
    static bool nameMatches(const std::string& name, const std::string& text, bool lower);

    // --- Results table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::ViewPtr createSearchCell();

    // --- Row actions
    void chatButtonAction(const KCFriendItem& item) override;
    void profileButtonAction(const KCFriendItem& item) override;
    // A friend request from a stranger's row of another member's list.
    void addFriendButtonAction(const KCFriendItem& item) override;
    void focusFriendButtonAction(int64_t uid, bool isFocus) override;
    void gotoRoomInfo(const std::string& roomId, const std::string& roomName);
    void gotoGroupInfo(const KCMyGroupInfo& group);
    void groupChatButtonAction(const KNGroupItemPtr& group) override;
    void gotoAccountInfo(const KNAccountItem& account);

    // What a results row stands for, in the order they show.
    enum class RowKind { Group, Room, Friend, Account, SearchOnline };
    std::pair<RowKind, size_t> rowKind(int row) const;

protected:
    // The model's matching people, in their stored order.
    const base::Array& friendMatches() const;

private:
    void tellSelected();

    std::weak_ptr<KNFriendsSearchDelegate> delegate_;
    std::vector<KCMyGroupInfo> lbsGroups_;
    std::vector<KSChatMucRoomInfo> mucRooms_;
    std::vector<KNAccountItem> publicAccounts_;
    std::vector<KCMyGroupInfo> searchlbsGroupsResult_;
    std::vector<KSChatMucRoomInfo> searchRoomsResult_;
    std::vector<KNAccountItem> searchPublicAccountsResult_;
    bool hasGroups_ = false;
    bool hasRooms_ = false;
    bool hasPublicAccounts_ = false;
    bool isMyFriendList_ = true;
    std::shared_ptr<KCGeneralRequestAssistant> focusChange_;
};
