#pragma once
// The last step of the registration guide ("添加好友"): the people the server recommended for the member's
// phone number and school, each with a head, a name, a reason and a check box, all ticked at first.
// "下一步" sends one friend request to every ticked person in a single batch and ends the guide, whether the
// batch succeeds or not. There is no way back.
//
// Main thread only.

#include "KNClasses/Accounts/KNRegisterStepViewController.h"
#include "KNClasses/Floors/Components/Widgets/CheckButton.h"

#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNSelectFriendsRecommendViewController : public KNRegisterStepViewController,
                                               public ui::TableViewDataSource,
                                               public CheckButtonDelegate {
public:
    static constexpr std::string_view kTitle = "添加好友";
    static constexpr double kRowHeight = 55;
    static constexpr double kPanelHeight = 81;
    static constexpr std::string_view kCellIdentifier = "listviewid";
    static constexpr std::string_view kAddFriendFromFormat = "3G_iphone_GuideFirstPage_addFriend_";

    // Takes "friends"; everybody is ticked.
    void initWithParams(const base::Value& params) override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void checkButtonClicked(CheckButton& button) override;

    void goNext();
    void enterNextPage(bool waitViewShown);
    void showWaitView();
    void cancelWaitView();

    const base::Array& recommendList() const { return recommendList_; }
    const std::vector<bool>& checkRecommend() const { return checkRecommend_; }
    const std::shared_ptr<ui::TableView>& recommendListView() const { return recommendListView_; }
    const ui::ButtonPtr& nextButton() const { return nextButton_; }

private:
    // The batch of "friends.request" calls for the ids, tagged with the recommendation source.
    void sendFriendRequests(const std::vector<std::string>& ids, const std::string& type);

    base::Array recommendList_;
    std::vector<bool> checkRecommend_;
    std::shared_ptr<ui::TableView> recommendListView_;
    ui::ViewPtr botPanel_;
    ui::ButtonPtr nextButton_;
    std::shared_ptr<ui::HUD> progressHD_;
};
