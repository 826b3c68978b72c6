#pragma once
// The people the server finds for a search text, 10 a page with a load-more row: a row or head opens the
// person's home (a public page's home for page ids), a friend's chat button opens the conversation, a
// stranger's add button sends a friend request. Nothing found says so.
//
// Opened by route (FriendsRoutes::kOnlineSearch) with the text. Make it with KNBaseViewController::make.
// Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Friends/KNFriendOnlineModel.h"
#include "KNClasses/Friends/KNFriendsOnlineTableViewCell.h"

#include "platform/base/NotificationCenter.h"

#include <cstdint>

#include <memory>
#include <string>
#include <string_view>

class KCGeneralRequestAssistant;

class KNFriendsOnlineSearchViewController : public KNNavigationTableViewController,
                                            public KNNavigationViewControllerDelegate,
                                            public FriendsOnlineTableViewCellDelegate {
public:
    static constexpr std::string_view kTitle = "搜索结果";
    static constexpr std::string_view kNothingFound = "没有找到符合搜索条件的用户";
    static constexpr std::string_view kCellId = "onlinefriendsCell";
    static constexpr std::string_view kLoadMoreId = "recommendLoadmoreCell";

    // Under its route's name.
    static void registerClass();

    KNFriendsOnlineSearchViewController();
    void initWithSearchName(std::string searchName);
    // By route: {"name": the text}.
    void initWithParams(const base::Value& params) override;
    const std::string& searchName() const { return searchName_; }
    std::shared_ptr<KNFriendOnlineModel> onlineModel() const;

    void createModel() override;
    // From here on a request queued for a listed person marks the row sent.
    void didAttachToOwner() override;
    void loadView() override;
    void viewDidLoad() override;
    void changeSkinAction(KCResManager& manager) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    void chatButtonAction(const KCFriendItem& item) override;
    void profileButtonAction(const KCFriendItem& item) override;
    // A found friend's special focus: the results load again from the first page once the server took it.
    void focusFriendButtonAction(int64_t uid, bool isFocus) override;

private:
    void requestQueued(const base::Value& params);

    std::string searchName_;
    base::ObserverToken requestObservation_;
    std::shared_ptr<KCGeneralRequestAssistant> focusRequest_;
};
