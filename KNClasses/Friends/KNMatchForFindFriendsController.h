#pragma once
// "通讯录找好友" from the find-people hub: uploads the address book with the match form of the progress view,
// then lists the members found in it who are not friends yet, each with its add button; "确定" goes on to the
// contacts who have no account yet. A failed match says
// "通讯录匹配失败，请重试" and offers to match again; nobody found says so.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Friends/KCContactRequest.h"
#include "KNClasses/Friends/KNAddressBookManager.h"
#include "KNClasses/Friends/KNSyncProgressView.h"
#include "KNClasses/Friends/Shared/KNRecommendFriendsItem.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string_view>
#include <vector>

class KNMatchForFindFriendsController final : public KNNavigationViewController,
                                              public KNNavigationViewControllerDelegate,
                                              public KNAdressBookMgrDelegate,
                                              public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNMatchForFindFriendsController";
    static constexpr std::string_view kTitle = "通讯录找好友";
    static constexpr std::string_view kFailedText = "通讯录匹配失败，请重试";
    static constexpr std::string_view kNobodyText = "通讯录里的朋友都已经是你的好友了";
    static constexpr double kRowHeight = 51;

    static void registerClass();
    ~KNMatchForFindFriendsController() override;

    void initWithParams(const base::Value&) override {}
    void loadView() override;
    void viewDidAppear(bool animated) override;

    void syncProgressOfAdressBookManager(KNAddressBookManager& manager, int state, float progress,
                                         const std::string& description, const KNAddressBookResult& result) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const std::shared_ptr<KNSyncProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<KNRecommendFriendsItem>>& people() const { return people_; }
    const std::shared_ptr<ui::Label>& emptyLabel() const { return emptyLabel_; }

    // "确定": the contacts who have no account yet, in this screen's place.
    void inviteContacts();

private:
    void startMatch();
    void showPeople(const base::Value& reply);
    void showFailure();

    std::shared_ptr<KNAddressBookManager> manager_;
    std::shared_ptr<KCContactRequest> friendsRequest_;
    std::shared_ptr<KNSyncProgressView> progressView_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Label> emptyLabel_;
    std::vector<std::shared_ptr<KNRecommendFriendsItem>> people_;
    bool started_ = false;
};
