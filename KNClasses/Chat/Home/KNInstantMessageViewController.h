#pragma once
// The chat home, root of the talk list: a title bar with the search bar and one action button, and below it
// one of three panes chosen by a bottom bar of tabs: the session list, the friend list and the nearby groups.
// The action button starts a discussion group, adds friends or creates a group, by tab. The search bar
// searches friends, discussion groups and public accounts (the friend kind) or groups (the group kind) into a
// result table under a kind switch bar.
//
// The shell brings the session list forward (showSessionList, "notificationShowSessionList") and opens the
// group tab at the next appearance ("notificationShowLBSGroup").
//
// Main thread only.

#include "KNClasses/Chat/Home/KNChatFriendsModel.h"
#include "KNClasses/Chat/Home/KNFriendListViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupListViewController.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupSearchModel.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNInstantMessageViewController : public KNBaseViewController,
                                       public ui::SearchBarDelegate,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public KNModelDelegate,
                                       public KNLBSGroupListViewControllerDelegate,
                                       public KCLBSCacheManagerDelegate {
public:
    static constexpr std::string_view kClassName = "KNInstantMessageViewController";
    static constexpr std::string_view kShowSessionListNotification = "notificationShowSessionList";
    static constexpr std::string_view kShowGroupNotification = "notificationShowLBSGroup";
    static constexpr std::string_view kFriendPlaceholder = "搜索好友";
    static constexpr std::string_view kGroupPlaceholder = "搜索群组";
    static constexpr std::string_view kNoResultText = "没有找到相关结果，您可以换个词语搜索";
    static constexpr std::string_view kLimitReachedText = "您创建的群已达到上限";
    static constexpr std::string_view kGroupPickerClass = "KNChatMucFriendsViewController";
    static constexpr std::string_view kFindPeopleRoute = "findPeople";
    static constexpr double kTabBarHeight = 46;
    static constexpr double kPaneTop = 46;
    static constexpr double kRowHeight = 61;
    static constexpr double kGroupRowHeight = 86;
    static constexpr int kCreateGroupTag = 1002;

    enum Tab : int { kSessionTab = 0, kFriendTab = 1, kGroupTab = 2 };
    enum SearchType : int { kSearchFriends = 0, kSearchGroups = 1, kSearchNone = 2 };

    static void registerClass();
    KNInstantMessageViewController();
    ~KNInstantMessageViewController() override;

    // --- Shell
    void showSessionList();
    bool isShowSessionList() const;
    void showLBSGroupList();

    // --- Tabs
    void sessionlistButtonClicked();
    void friendlistButtonClicked();
    void groupListButtonClicked();
    void changeClickedBackgroundImage(int tab);

    // --- Search bar state
    void setCancelBtnHiden(bool hidden);
    void reset();
    void setSearchViewHiden(bool hidden);

    // --- Actions
    void ChatButtonClicked();
    void addBtnClick();
    // The qualification first; then the limit alert, the place kinds or the profile guide.
    void createGroupButtonClicked(ui::Button& sender);
    void createNewGroup(ui::Button& sender) override;

    // --- Search
    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    void textDidChange(ui::SearchBar& searchBar, std::string_view searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;
    void segmentedViewController();
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void preLocateFinished(const KCLocationCache& location) override;
    void preLocateFailed(const KCError&) override {}
    void GroupNameChanged(const base::Notification& notification);
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    int tabSelection() const { return tabSelection_; }
    int searchtype() const { return searchtype_; }
    const std::shared_ptr<KNSessionListViewController>& sessionListController() const { return sessionList_; }
    const std::shared_ptr<KNFriendListViewController>& friendListController() const { return friendList_; }
    const std::shared_ptr<KNLBSGroupListViewController>& groupListController() const { return groupList_; }
    const std::shared_ptr<KNLBSGroupSearchModel>& groupModel() const { return groupModel_; }
    const std::vector<KNGroupItemPtr>& allGroups() const { return allGroups_; }
    const std::shared_ptr<ui::SearchBar>& findFriendsBar() const { return searchBar_; }
    const std::shared_ptr<ui::TableView>& searchTable() const { return tableView_; }
    const std::shared_ptr<ui::View>& searchView() const { return searchView_; }
    const std::shared_ptr<ui::SegmentedControl>& segmentControl() const { return segmentControl_; }
    const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<KNChatFriendsModel>& friendsModel() const { return friendsModel_; }
    const std::shared_ptr<ui::Button>& sessionBtn() const { return sessionBtn_; }
    const std::shared_ptr<ui::Button>& friendBtn() const { return friendBtn_; }
    const std::shared_ptr<ui::Button>& lbsGroupBtn() const { return lbsGroupBtn_; }
    const std::shared_ptr<ui::Button>& startChatBtn() const { return startChatBtn_; }
    const std::shared_ptr<ui::Button>& addFriendBtn() const { return addFriendBtn_; }
    const std::shared_ptr<ui::Button>& createGroupBtn() const { return createGroupBtn_; }

private:
    struct Row;
    void placePane(const std::shared_ptr<ui::ViewController>& pane, bool shown);
    void showActionButtonOfTab(int tab);
    void applyTabLook(int tab);
    void styleSearchBar(bool atLoad);
    void createSearchView();
    void loadFriendTypeData();
    void runFriendSearch(const std::string& text);
    std::vector<Row> friendRows() const;
    void makeGroupModel();
    void takeCoordinates();
    void runGroupSearch(bool more);
    ui::TableViewCellPtr getMoreCell(KNModel& model, ui::TableView& tableView);
    void goToGroupProfile(size_t row);
    void ScrollViewWillBeginDecelerate();
    void clearChatNotices();

    std::shared_ptr<KNSessionListViewController> sessionList_;
    std::shared_ptr<KNFriendListViewController> friendList_;
    std::shared_ptr<KNLBSGroupListViewController> groupList_;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<ui::ImageView> titleBackImageView_;
    std::shared_ptr<ui::Button> startChatBtn_, addFriendBtn_, createGroupBtn_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::Button> sessionBtn_, friendBtn_, lbsGroupBtn_;
    std::shared_ptr<ui::ImageView> chatImage_, friendImage_;
    std::shared_ptr<ui::Label> chatText_, friendText_;
    std::shared_ptr<ui::View> searchView_;
    std::shared_ptr<ui::SegmentedControl> segmentControl_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KNChatFriendsModel> friendsModel_;
    std::shared_ptr<KNLBSGroupSearchModel> groupModel_;
    std::shared_ptr<KNLoadMoreCell> moreCell_;
    std::optional<std::string> latitude_;
    std::optional<std::string> longitude_;
    std::vector<KNGroupItemPtr> allGroups_;
    int tabSelection_ = kSessionTab;
    int searchtype_ = kSearchNone;
    bool showGroupList_ = false;
    std::vector<base::ObserverToken> lifeTokens_;
    base::ObserverToken keyboardToken_;
};
