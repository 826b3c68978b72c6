#pragma once
// The last step of a new student's registration: the freshman groups and the people recommended for the
// chosen school, with check boxes (groups that let anyone in at once and every person ticked at first). "下一步"
// sends friend requests to the ticked people in one batch, then applies for the ticked groups one after the
// other, and ends in the main screen; a failed application stops the chain there. There is no way back.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Groups/KNLBSRecommendCheckBoxCell.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KCBatchRequest;

class KNSelectGroupAndFriendsRecommendViewController : public KNNavigationViewController,
                                                       public ui::TableViewDataSource {
public:
    static constexpr std::string_view kTitle = "加入群组";
    static constexpr std::string_view kGroupsHeader = "推荐新生群";
    static constexpr std::string_view kFriendsHeader = "推荐好友";
    static constexpr std::string_view kNextTitle = "下一步";
    static constexpr double kHeaderHeight = 24;

    void initWithRecommendGroups(base::Array groups, base::Array friends);
    void loadView() override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    ui::ViewPtr viewForHeaderWithTitle(std::string_view title) const;
    void didSelectGroupRow(size_t row);
    void didSelectFriendRow(size_t row);
    void onClickedNextButton();
    bool isSelectedGroupItem() const;
    bool isSelectedFriendsItem() const;
    void sendAddFriendsRequest();
    void sendJoinGroupRequest();
    void showWaitView();
    void cancelWaitView();
    // With the flag the wait view closes first.
    void enterMainViewController(bool closeWaitView);
    // "我是<name>，申请加入" for a group that wants a request text (type 2), else "".
    static std::string requestText(const base::Value& group, std::string_view userName);

    const base::Array& groupItems() const { return groupItems_; }
    const std::vector<bool>& checkRecommendGroups() const { return checkRecommendGroups_; }
    const base::Array& friendItems() const { return friendItems_; }
    const std::vector<bool>& checkRecommendFriends() const { return checkRecommendFriends_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const ui::HUDPtr& progressHD() const { return progressHD_; }
    // How many times the main screen was entered (once, on every path).
    int enteredMain() const { return enteredMain_; }

private:
    // The section's list: 0 groups, 1 people, by which lists have entries.
    bool isGroupSection(int section) const { return section == 0 && !groupItems_.empty(); }

    base::Array groupItems_;
    std::vector<bool> checkRecommendGroups_;
    base::Array friendItems_;
    std::vector<bool> checkRecommendFriends_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Button> nextButton_;
    ui::HUDPtr progressHD_;
    std::shared_ptr<KCBatchRequest> friendsRequest_;
    int enteredMain_ = 0;
};
