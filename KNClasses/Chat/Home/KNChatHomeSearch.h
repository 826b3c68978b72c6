#pragma once
// The chat home's search results: the kind bar (friends or groups) and the result table under the title bar,
// made at the first search. The friend kind searches friends, location groups, discussion groups and public
// accounts in the member's stores; the group kind asks the server for groups near the member's place, a page
// at a time. A tapped result opens its conversation or the group's page.
//
// Main thread only.

#include "KNClasses/Chat/Home/KNChatFriendsModel.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupSearchModel.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the search asks of the chat home: the view it shows over, the title bar's search bar, and to put the
// keyboard away when the results start to slide.
class KNChatHomeSearchHost {
public:
    virtual ~KNChatHomeSearchHost() = default;
    virtual ui::ViewPtr searchHostView() = 0;
    virtual const std::shared_ptr<ui::SearchBar>& findFriendsBar() const = 0;
    virtual void ScrollViewWillBeginDecelerate() = 0;
};

class KNChatHomeSearch final : public std::enable_shared_from_this<KNChatHomeSearch>,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public KNModelDelegate {
public:
    enum SearchType : int { kSearchFriends = 0, kSearchGroups = 1, kSearchNone = 2 };
    static constexpr std::string_view kFriendPlaceholder = "搜索好友";
    static constexpr std::string_view kGroupPlaceholder = "搜索群组";
    static constexpr std::string_view kNoResultText = "没有找到相关结果，您可以换个词语搜索";
    static constexpr double kRowHeight = 61;
    static constexpr double kGroupRowHeight = 86;

    explicit KNChatHomeSearch(KNChatHomeSearchHost& home) : home_(home) {}

    // The kind bar and the result table shown over the panes, made the first time.
    void show();
    // Both hidden (the table too) or shown.
    void setHidden(bool hidden);
    // The kind the search starts with, by the tab, unless one was chosen.
    void chooseKind(ui::SearchBar& bar, bool groupTab);
    void textDidChange(std::string_view searchText);
    void search(const std::string& text);
    void end() { searchtype_ = kSearchNone; }
    void segmentedViewController();
    // A discussion group or location group renamed: the stored results follow.
    void groupNameChanged(const base::Notification& notification);

    // --- The models
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    // --- The result table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    int searchtype() const { return searchtype_; }
    const std::shared_ptr<KNLBSGroupSearchModel>& groupModel() const { return groupModel_; }
    const std::vector<KNGroupItemPtr>& allGroups() const { return allGroups_; }
    const std::shared_ptr<ui::TableView>& searchTable() const { return tableView_; }
    const std::shared_ptr<ui::View>& searchView() const { return searchView_; }
    const std::shared_ptr<ui::SegmentedControl>& segmentControl() const { return segmentControl_; }
    const std::shared_ptr<KNChatFriendsModel>& friendsModel() const { return friendsModel_; }

private:
    struct Row;

    void createSearchView();
    void loadFriendTypeData();
    void runFriendSearch(const std::string& text);
    std::vector<Row> friendRows() const;
    void makeGroupModel();
    void takeCoordinates();
    void runGroupSearch(bool more);
    void showResults();
    ui::TableViewCellPtr getMoreCell(KNModel& model, ui::TableView& tableView);
    void goToGroupProfile(size_t row);

    KNChatHomeSearchHost& home_;
    std::shared_ptr<ui::View> searchView_;
    std::shared_ptr<ui::SegmentedControl> segmentControl_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KNChatFriendsModel> friendsModel_;
    std::shared_ptr<KNLBSGroupSearchModel> groupModel_;
    std::shared_ptr<KNLoadMoreCell> moreCell_;
    std::optional<std::string> latitude_;
    std::optional<std::string> longitude_;
    std::vector<KNGroupItemPtr> allGroups_;
    int searchtype_ = kSearchNone;
};
