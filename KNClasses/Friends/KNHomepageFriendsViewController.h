#pragma once
// Another member's friends ("friend/{ownerId}", titled "<name>的好友" from the address's user_name) or the
// friends the member shares with them ("friend/share/{friendId}", "共同好友"), opened by a web page's address:
// the whole list in one page, in pinyin letter sections with their surname bars and index, searchable by name,
// pinyin, group and network, with pull-to-refresh. Rows offer chat to friends, the friend request to others
// (through the publisher's note) and the special focus; a row opens the person's home. An empty list reads
// "对方无任何好友"; a failed one alerts and shows the error overlay.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsSectionView.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNContentControllerDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Friends/KNFriendsTableItemCell.h"
#include "KNClasses/Friends/KNHomePageFriendsSearchController.h"

#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCGeneralRequestAssistant;
class KNHomepageFriendsListener;

// The section bars, the search screen and the rows reach the list through a listener it keeps.
class KNHomepageFriendsViewController : public KNNavigationTableViewController,
                                        public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNHomepageFriendsViewController";
    static constexpr std::string_view kOwnerTemplate = "/friend/{ownerId}";
    static constexpr std::string_view kSharedTemplate = "/friend/share/{friendId}";
    static constexpr std::string_view kSharedTitle = "共同好友";
    static constexpr std::string_view kEmptyText = "对方无任何好友";
    static constexpr std::string_view kPlaceholder = "可按姓名、拼音、网络、分组搜索";
    static constexpr double kRowHeight = 61;
    static constexpr double kMinimumHeader = 32;

    // Under its class name, and for the page engine's addresses.
    static void registerClass();
    // The screen of an address's two templates; nothing for another address or one without its id.
    static std::shared_ptr<KNHomepageFriendsViewController> initWithURLAction(const TesselURLAction& action);

    KNHomepageFriendsViewController();
    void initWithParams(const base::Value&) override {}
    // Another member's friends, or those shared with them.
    void initWithOwner(int64_t ownerId, std::optional<std::string> userName);
    void initWithFriend(int64_t friendId);
    // Also "<title>的好友" at once; the loaded view shows the title itself.
    void setViewTitle(std::string title);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillOutside() override;
    void handleSwipeRight() override;
    void didSelected() {}

    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    void sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view, KNFriendsSectionButton& button);
    void sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view, KNFriendsSectionButton& button);

    void chatButtonAction(const KCFriendItem& item);
    void profileButtonAction(const KCFriendItem& item);
    void addFriendButtonAction(const KCFriendItem& item);
    // A 21st focus is refused with the alert; removing one always goes through.
    void focusFriendButtonAction(int64_t uid, bool isFocus);

    std::shared_ptr<KNFriendsModel> friendsModel() const;
    const std::shared_ptr<KNHomePageFriendsSearchController>& searchScreen() const { return searchScreen_; }
    std::optional<int64_t> ownerId() const { return ownerId_; }
    std::optional<int64_t> friendId() const { return friendId_; }
    bool isMutualFriend() const { return isMutualFriend_; }
    const std::string& viewTitle() const { return viewTitle_; }
    bool haveFriendRequest() const { return haveFriendRequest_; }
    int inTopSection() const { return inTopSection_; }

private:
    const std::shared_ptr<KNHomepageFriendsListener>& listener();
    void changeEmptyShow();
    void closeMarkedBar();
    void endSearch();
    const base::Value* personAt(const ui::IndexPath& indexPath) const;

    bool firstAppear_ = true;
    bool haveFriendRequest_ = false;
    std::shared_ptr<KNFriendsSectionView> markedExtendSectionView_;
    int inTopSection_ = 0;
    std::optional<int64_t> friendId_;
    std::optional<int64_t> ownerId_;
    bool isMutualFriend_ = false;
    std::string viewTitle_;
    std::shared_ptr<KNHomePageFriendsSearchController> searchScreen_;
    std::shared_ptr<KCGeneralRequestAssistant> focusChange_;
    std::shared_ptr<KNHomepageFriendsListener> listener_;
};
