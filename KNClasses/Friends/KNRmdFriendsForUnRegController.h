#pragma once
// What an address-book match found for a visitor without an account: the members behind the contacts, with their
// latest status or photos, handed in already listed. Every tap (a row or its button) offers to log in or to
// register; "完成" goes back, or, for a visitor who came from the login guide, into the client.
//
// Make it with KNBaseViewController::make, then initWithModel. Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Friends/KNFriendsForFindModel.h"
#include "KNClasses/Friends/KNRmdFriendsHeaderView.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"

#include <memory>
#include <string_view>

class KNRmdFriendsForUnRegController final : public KNNavigationTableViewController {
public:
    static constexpr std::string_view kHeaderText = "凯沃网帮你找到%d个朋友，赶快加入，和他们一起分享生活点滴吧！";
    static constexpr std::string_view kEmptyText = "很遗憾，暂时没有好友为您推荐";
    static constexpr std::string_view kLoginScreen = "login";
    static constexpr std::string_view kRegisterClass = "KNRegisterViewController";

    KNRmdFriendsForUnRegController();
    void initWithModel(std::shared_ptr<KNFriendsForFindModel> model);
    // The model arrives filled: nothing to load.
    void createModel() override {}
    void loadView() override;

    bool isFromLogin() const { return isFromLogin_; }
    void setIsFromLogin(bool fromLogin) { isFromLogin_ = fromLogin; }
    void completeAction();
    // "登录", "注册" or "取消".
    void showLogReg();

    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    std::shared_ptr<KNFriendsForFindModel> findModel() const;
    const std::shared_ptr<KNRmdFriendsHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<KVActionSheet>& logRegSheet() const { return logRegSheet_; }

private:
    bool isFromLogin_ = false;
    std::shared_ptr<KNRmdFriendsHeaderView> headerView_;
    std::shared_ptr<KVActionSheet> logRegSheet_;
};
