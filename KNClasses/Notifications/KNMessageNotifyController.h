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
// Make it with KNBaseViewController::make, or by the screen name. Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyModel.h"
#include "KNClasses/Notifications/KNMessageNotifyTableItemCell.h"
#include "KNClasses/Notifications/KNMessageTabBar.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::string_view kKNMessageCacheClearNotification = "kKNMessageCacheClearNotification";

class KCError;

class KNMessageNotifyController : public KNNavigationTableViewController,
                                  public KNNavigationViewControllerDelegate,
                                  public KNMessageTabBarDelegate,
                                  public KNMessageNotifyTableItemCellDelegate,
                                  public ui::GestureRecognizerDelegate {
public:
    static constexpr std::string_view kClassName = "KNMessageNotifyController";
    static constexpr std::string_view kTipsClassName = "KNTipsViewController";
    static constexpr std::string_view kTypeKey = "KNMessageNotifyTypeKey";
    static constexpr int32_t kNotices = 1;
    static constexpr int32_t kFriends = 2;
    static constexpr int32_t kBirthdays = 3;
    static constexpr std::string_view kTitle = "消息中心";
    static constexpr std::string_view kIgnoreAll = "全部忽略";
    static constexpr std::string_view kClearAll = "全部清空";
    static constexpr std::string_view kShowReadText = "点击查看已读";
    static constexpr std::string_view kMayKnowTitle = "可能认识的人";
    static constexpr std::string_view kNoNewNotice = "暂时没有新通知";

    static void registerClass();

    // --- Server calls (fire-and-forget)
    // "news/readNewsBySourceId" with the type and source id, each only when given.
    static void readNewsRequestBySourceid(const std::optional<std::string>& sourceId,
                                          const std::optional<std::string>& type);
    // "news/removeNewsById" with the ids joined by ","; nothing without ids.
    static void readNewsMessageByMessageIds(const std::vector<std::string>& ids);
    // "news/removeNewsBySourceId" with the record's source id and type (635 for a like).
    static void sendNotifyRemoveMsg(const base::Value& record);
    // The row item of a notice record.
    static KNMessageNotifyTableItemPtr getMessageReplyItem(const base::Value& record);
    // The row items of a friend request and a birthday record.
    static KNMessageNotifyTableItemPtr friendRequestItem(const base::Value& record);
    static KNMessageNotifyTableItemPtr birthdayItem(const base::Value& record);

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

    // The current tab again from the stores.
    void refreshData();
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
    void messageTabBarSwitch(int32_t type) override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void modelDidFinishLoad(KNModel& model) override;

    // --- Actions
    void confirmFriendsRequest(int action, KNMessageNotifyTableItemCell& cell) override;
    void acceptFriendsRequest(int64_t userId, const base::Value& record);
    void abortFriendsRequest(int64_t userId, const base::Value& record);
    void commendFriendsRequest(int64_t userId, const base::Value& record);
    void addRecommendFriend(const KNMessageNotifyTableItemPtr& item);
    void cellShouldDelete(KNMessageNotifyTableItemCell& cell) override;
    void delCellDidAppear(KNMessageNotifyTableItemCell& cell) override;
    void delAllDelbuttons() override;
    void setIsDeleting(bool deleting) override { isDeleting_ = deleting; }
    void cellShouldNotifyToSuper(ui::PanGestureRecognizer& pan, KNMessageNotifyTableItemCell& cell) override;
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    void handleSingleFingerEvent(ui::TapGestureRecognizer& tap);
    void onDeleteAllMessage();
    void onClearAllFinished(bool success);
    static void sendNewsRemoveMsg(const base::Value& record);
    static void sendNewsRemoveMsgs(const base::Array& records);
    static void setTipsRead(const base::Value& tip);
    static void setTagFriendMessageProcessed(const base::Value& ids);

    const std::shared_ptr<KNMessageNotifyModel>& notifyModel() const { return model_; }
    const std::shared_ptr<KNMessageTabBar>& messageTabBar() const { return messageTabBar_; }
    bool isDeleting() const { return isDeleting_; }

private:
    void confirmMessageNotifyType();
    void updateNavBarRightButton();
    void skinRightButton();
    void skinTable();
    void showEmpty();
    void showLoadingView(const std::string& text);
    void hideLoadingView();
    void notifyMessage(const base::Notification& notice);
    // The record under an item's row; null when the row is gone.
    base::Value recordAt(int row) const;
    std::vector<std::shared_ptr<KNMessageNotifyTableItemCell>> visibleItemCells() const;
    bool noNetwork();
    // Reloads the tab from the stores and shows the error's text.
    std::function<void(const KCError&)> reloadWithError();
    std::function<void(const base::Value&)> answered(const base::Value& request, int answer, bool befriends);
    // The requester joins the stored friends unless listed there already.
    static void addToFriendList(const base::Value& request);
    void openRecord(const base::Value& record);

    std::shared_ptr<KNMessageNotifyModel> model_;
    std::shared_ptr<KNMessageTabBar> messageTabBar_;
    std::shared_ptr<ui::TapGestureRecognizer> singleFingerOne_;
    base::ObserverToken messageObserver_;
    bool isFirstLoad_ = true;
    bool isDeleting_ = false;
    int32_t pendingType_ = 0;
};
