#pragma once
// The base of the friend lists and pickers: one table section per letter section of a KNFriendsModel, a
// title bar with the section's surnames over each, the alphabetical index, pull-to-refresh, the empty state,
// and the hand-off of every loaded list to the screen's search. It draws no rows: subclasses supply cells and
// row actions.
//
// It also holds what the pickers share: the refresh button that spins while the first page reloads, the
// search bar placed as the table's header, the recovery from a failed load and the filter that leaves out a
// chat partner or the members of a discussion group.
//
// Make screens with KNBaseViewController::make<T>(). Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsSectionView.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "platform/ui/ImageView.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNFriendsBaseViewController : public KNNavigationTableViewController,
                                    public KNFriendsSectionDelegate,
                                    public KNPanGestureForbidding {
public:
    static constexpr double kRowHeight = 61;
    static constexpr double kMinimumHeaderHeight = 32;
    static constexpr std::string_view kEmptyText = "当前无任何好友，快去加好友吧";
    static constexpr std::string_view kNoChoiceText = "没有可选的好友";
    static constexpr std::string_view kSearchPlaceholder = "可按姓名、拼音检索";
    static constexpr double kRefreshDelay = 0.5;
    static constexpr double kRefreshPull = 60;

    KNFriendsBaseViewController();
    ~KNFriendsBaseViewController() override;

    // A friends model of the signed-in member, read from the cache first.
    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The line along the search bar goes with the view.
    void kelvorViewDidUnload() override;

    KNFriendsModel& friendsModel() const { return static_cast<KNFriendsModel&>(*model()); }
    bool haveFriendRequest() const { return haveFriendRequest_; }
    void setHaveFriendRequest(bool request) { haveFriendRequest_ = request; }
    int inTopSection() const { return inTopSection_; }
    const std::shared_ptr<KNFriendsSectionView>& markedExtendSectionView() const { return markedExtendSectionView_; }

    // --- Model
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidCancelLoad(KNModel& model) override;
    virtual void rsReloadData();
    virtual void rsReloadDataFinished();
    virtual void changeEmptyShow();
    void resetSectionViewState();
    // A hook for an entry above the list; nothing here.
    virtual bool showFriendRequestHeaderActionWithAnimation(bool animated);
    bool firstAppear() const { return firstAppear_; }

    // --- Sections (the letter sections of the model; subclasses shift them)
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    // --- Pull-to-refresh
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;

    // --- Title bars
    void sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view, KNFriendsSectionButton& button) override;
    void sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view, KNFriendsSectionButton& button) override;

    // --- Search: stops the side pan while it runs (true) and lets it pan the whole view again.
    void forbidPanGesture(bool forbid) override;
    void viewWillOutside() override;

    // --- Shared by the pickers
    // The refresh button (spins while the first page reloads; nothing while a load is in flight).
    void refreshFriends();
    void stopRefreshSpin();
    void stopLoading();
    const std::shared_ptr<ui::ImageView>& searchBarLine() const { return searchBarLine_; }

protected:
    // The section record at a table section, or nothing.
    const KNFriendsSection* sectionAt(int section) const;
    // The model section shown at table section 0 (pickers with fixed sections in front shift it).
    virtual int modelSectionOffset() const { return 0; }
    // The refresh button on the bar's right.
    void setNavBarRightButton();
    // Shows the empty overlay with the text when the model has no friends, else hides the overlay.
    void showEmptyState(std::string_view text);
    // Installs the results screen, puts the search bar at the top of the table with the placeholder and the
    // line along its top edge.
    void installSearch(const std::shared_ptr<KNNavigationTableViewController>& results);
    void setSearchBarBackground();
    // Removes the first entry of each id from the model's friends and sections them again.
    void removeFriends(const std::vector<int64_t>& uids);
    // The cached list back, the search refilled, the header closed, the error's message and the spin stopped.
    void recoverFromFailedLoad(const KCError& error);
    void setPanOff();
    // The person dictionary at a row of the model section.
    const base::Value* personAt(int modelSection, int row) const;

private:
    bool firstAppear_ = true;
    bool haveFriendRequest_ = false;
    std::shared_ptr<KNFriendsSectionView> markedExtendSectionView_;
    int inTopSection_ = 0;
    std::shared_ptr<ui::ImageView> searchBarLine_;
};
