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

#include "KNClasses/Chat/Home/KNChatHomeSearch.h"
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

// The screen coordinates the panes, the tab bar and the title bar; the search results are a part of their own.
class KNInstantMessageViewController : public KNBaseViewController,
                                       public ui::SearchBarDelegate,
                                       public KNLBSGroupListViewControllerDelegate,
                                       public KNChatHomeSearchHost {
public:
    static constexpr std::string_view kClassName = "KNInstantMessageViewController";
    static constexpr std::string_view kShowSessionListNotification = "notificationShowSessionList";
    static constexpr std::string_view kShowGroupNotification = "notificationShowLBSGroup";
    static constexpr std::string_view kFriendPlaceholder = KNChatHomeSearch::kFriendPlaceholder;
    static constexpr std::string_view kGroupPlaceholder = KNChatHomeSearch::kGroupPlaceholder;
    static constexpr std::string_view kNoResultText = KNChatHomeSearch::kNoResultText;
    static constexpr std::string_view kLimitReachedText = "您创建的群已达到上限";
    static constexpr std::string_view kGroupPickerClass = "KNChatMucFriendsViewController";
    static constexpr std::string_view kFindPeopleRoute = "findPeople";
    static constexpr double kTabBarHeight = 46;
    static constexpr double kPaneTop = 46;
    static constexpr double kRowHeight = KNChatHomeSearch::kRowHeight;
    static constexpr double kGroupRowHeight = KNChatHomeSearch::kGroupRowHeight;
    static constexpr int kCreateGroupTag = 1002;

    enum Tab : int { kSessionTab = 0, kFriendTab = 1, kGroupTab = 2 };
    using SearchType = KNChatHomeSearch::SearchType;
    static constexpr SearchType kSearchFriends = KNChatHomeSearch::kSearchFriends;
    static constexpr SearchType kSearchGroups = KNChatHomeSearch::kSearchGroups;
    static constexpr SearchType kSearchNone = KNChatHomeSearch::kSearchNone;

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
    // The search bar's keyboard goes when a list starts to slide.
    void ScrollViewWillBeginDecelerate() override;
    ui::ViewPtr searchHostView() override { return view(); }
    KNChatHomeSearch& search() { return *search_; }

    // --- Screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    int tabSelection() const { return tabSelection_; }
    int searchtype() const { return search_->searchtype(); }
    const std::shared_ptr<KNSessionListViewController>& sessionListController() const { return sessionList_; }
    const std::shared_ptr<KNFriendListViewController>& friendListController() const { return friendList_; }
    const std::shared_ptr<KNLBSGroupListViewController>& groupListController() const { return groupList_; }
    const std::shared_ptr<KNLBSGroupSearchModel>& groupModel() const { return search_->groupModel(); }
    const std::vector<KNGroupItemPtr>& allGroups() const { return search_->allGroups(); }
    const std::shared_ptr<ui::SearchBar>& findFriendsBar() const override { return searchBar_; }
    const std::shared_ptr<ui::TableView>& searchTable() const { return search_->searchTable(); }
    const std::shared_ptr<ui::View>& searchView() const { return search_->searchView(); }
    const std::shared_ptr<ui::SegmentedControl>& segmentControl() const { return search_->segmentControl(); }
    const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<KNChatFriendsModel>& friendsModel() const { return search_->friendsModel(); }
    const std::shared_ptr<ui::Button>& sessionBtn() const { return sessionBtn_; }
    const std::shared_ptr<ui::Button>& friendBtn() const { return friendBtn_; }
    const std::shared_ptr<ui::Button>& lbsGroupBtn() const { return lbsGroupBtn_; }
    const std::shared_ptr<ui::Button>& startChatBtn() const { return startChatBtn_; }
    const std::shared_ptr<ui::Button>& addFriendBtn() const { return addFriendBtn_; }
    const std::shared_ptr<ui::Button>& createGroupBtn() const { return createGroupBtn_; }

private:
    void placePane(const std::shared_ptr<ui::ViewController>& pane, bool shown);
    void showActionButtonOfTab(int tab);
    void applyTabLook(int tab);
    void styleSearchBar(bool atLoad);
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
    int tabSelection_ = kSessionTab;
    bool showGroupList_ = false;
    std::shared_ptr<KNChatHomeSearch> search_;
    std::vector<base::ObserverToken> lifeTokens_;
    base::ObserverToken keyboardToken_;
};
