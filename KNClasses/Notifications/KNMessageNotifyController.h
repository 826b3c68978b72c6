#pragma once
// The message centre "消息中心": three lists chosen with the tab bar at its bottom, read from the notice
// stores that the notice fetch fills: 1 the notices (under a row for the notices screen), 2 the friend
// requests and the people the member may know, 3 the friends' birthdays. A row opens what it points to and
// marks it read here and on the server; requests are accepted, suggestions asked; a leftward swipe deletes a
// row; the bar's right button clears the tab at once. The counters, badges, the main menu's tip and the red
// dots follow.
//
// Its class operations tell the server that notices were read or removed without opening it; they are
// fire-and-forget: the caller changes its stores whatever the server answers.
//
// The screen coordinates parts: the requests' answers, the rows' deleting and the tab's clearing; the server
// calls and the rows made of records are KNMessageNotifyServer's and KNMessageNotifyItems'.
//
// Make it with KNBaseViewController::make, or by the screen name. Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyDeleting.h"
#include "KNClasses/Notifications/KNMessageNotifyHost.h"
#include "KNClasses/Notifications/KNMessageNotifyModel.h"
#include "KNClasses/Notifications/KNMessageNotifyRequests.h"
#include "KNClasses/Notifications/KNMessageNotifyServer.h"
#include "KNClasses/Notifications/KNMessageTabBar.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::string_view kKNMessageCacheClearNotification = "kKNMessageCacheClearNotification";

class KNMessageNotifyController : public KNNavigationTableViewController,
                                  public KNNavigationViewControllerDelegate,
                                  public KNMessageNotifyHost {
public:
    static constexpr std::string_view kClassName = "KNMessageNotifyController";
    static constexpr std::string_view kTipsClassName = "KNTipsViewController";
    static constexpr std::string_view kTypeKey = "KNMessageNotifyTypeKey";
    static constexpr std::string_view kTitle = "消息中心";
    static constexpr std::string_view kIgnoreAll = "全部忽略";
    static constexpr std::string_view kClearAll = "全部清空";
    static constexpr std::string_view kShowReadText = "点击查看已读";
    static constexpr std::string_view kMayKnowTitle = "可能认识的人";
    static constexpr std::string_view kNoNewNotice = "暂时没有新通知";

    static void registerClass();

    // --- Server calls (fire-and-forget)
    static void readNewsRequestBySourceid(const std::optional<std::string>& sourceId,
                                          const std::optional<std::string>& type) {
        KNMessageNotifyServer::readNewsRequestBySourceid(sourceId, type);
    }
    static void readNewsMessageByMessageIds(const std::vector<std::string>& ids) {
        KNMessageNotifyServer::readNewsMessageByMessageIds(ids);
    }
    static void sendNotifyRemoveMsg(const base::Value& record) { KNMessageNotifyServer::sendNotifyRemoveMsg(record); }
    static void sendNewsRemoveMsg(const base::Value& record) { KNMessageNotifyServer::sendNewsRemoveMsg(record); }
    static void setTipsRead(const base::Value& tip) { KNMessageNotifyServer::setTipsRead(tip); }
    static void setTagFriendMessageProcessed(const base::Value& ids) {
        KNMessageNotifyServer::setTagFriendMessageProcessed(ids);
    }
    // The row items of a notice, a friend request and a birthday record.
    static KNMessageNotifyTableItemPtr getMessageReplyItem(const base::Value& record) {
        return KNMessageNotifyItems::getMessageReplyItem(record);
    }
    static KNMessageNotifyTableItemPtr friendRequestItem(const base::Value& record) {
        return KNMessageNotifyItems::friendRequestItem(record);
    }
    static KNMessageNotifyTableItemPtr birthdayItem(const base::Value& record) {
        return KNMessageNotifyItems::birthdayItem(record);
    }

    KNMessageNotifyController();
    ~KNMessageNotifyController() override;

    void initWithParams(const base::Value& params) override;
    void refreshWithParams(const base::Value& params) override;
    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    void refreshData() override;
    void suitForMessageNotifyType(int32_t type);
    void updateBadgsForNewMessageNumbers();
    base::Value getDataForType(int32_t type) const;
    KNMessageNotifyTableItemPtr getTableItemForType(int32_t type, const base::Value& record) const;
    // The notices row's item: the first unread notice, else the newest (whose showing clears the notices' red
    // dots when `shown`), else "no new notice".
    KNMessageNotifyTableItemPtr tipsSummaryItem(bool shown);
    void jumpPageForMessageType(int32_t type, const base::Value& record);
    void enterProfile(int64_t userId, const std::string& name, const std::optional<std::string>& headUrl);

    // --- Tab bar
    void messageTabBarSwitch(int32_t type);

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void modelDidFinishLoad(KNModel& model) override;

    // --- What the parts ask of the screen
    KNMessageNotifyModel& notices() override { return *model_; }
    const std::shared_ptr<ui::TableView>& table() const override { return tableView(); }
    ui::ViewPtr hostView() override { return view(); }
    std::shared_ptr<ui::NavigationController> navigation() const override { return navigationController(); }
    base::Value recordAt(int row) const override;
    void showCurrentTab() override { suitForMessageNotifyType(model_->type()); }
    void showLoadingView(const std::string& text) override;
    void hideLoadingView() override;

    // --- The parts
    KNMessageNotifyRequests& requests() { return *requests_; }
    KNMessageNotifyDeleting& deleting() { return *deleting_; }
    void onDeleteAllMessage() { deleting_->onDeleteAllMessage(); }
    bool isDeleting() const { return deleting_->isDeleting(); }

    const std::shared_ptr<KNMessageNotifyModel>& notifyModel() const { return model_; }
    const std::shared_ptr<KNMessageTabBar>& messageTabBar() const { return messageTabBar_; }

private:
    void confirmMessageNotifyType();
    void updateNavBarRightButton();
    void skinRightButton();
    void skinTable();
    void showEmpty();
    void notifyMessage(const base::Notification& notice);
    void openRecord(const base::Value& record);

    std::shared_ptr<KNMessageNotifyModel> model_;
    std::shared_ptr<KNMessageTabBar> messageTabBar_;
    std::shared_ptr<KNMessageNotifyRequests> requests_;
    std::shared_ptr<KNMessageNotifyDeleting> deleting_;
    std::shared_ptr<KNMessageTabBarDelegate> tabListener_;
    base::ObserverToken messageObserver_;
    bool isFirstLoad_ = true;
    int32_t pendingType_ = 0;
};
