#pragma once
// The friends whose feeds the member hid ("已屏蔽好友", the settings' row "屏蔽好友"): loaded by offset from
// "friends/getBanfriends", each row with "取消屏蔽", which shows the friend's feeds again ("friends/unBanfriend").
// The row, the screen and the request talk through two notifications, so a row scrolled away and back keeps its
// button disabled while its call is pending. Ids are 64-bit throughout.
//
// Opened by route (FriendsRoutes::kIgnoredFriends). Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Friends/KNRelationPersonCell.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Posted by a row's button with {uid}.
inline constexpr std::string_view kCancelIgnoreFriendActionNotification = "cancelIgnoreFriendActionNotification";
// Posted by KCCancelIgnoreFriendsRequest: the reply with uid as text, or {error, uid}.
inline constexpr std::string_view kCancelIgnoreFriendRequestNotification = "cancelIgnoreFriendRequestNotification";

// Shows a friend's feeds again; the outcome is the notification above.
class KCCancelIgnoreFriendsRequest : public KCBaseRequest {
public:
    static std::shared_ptr<KCCancelIgnoreFriendsRequest> create();
    KCCancelIgnoreFriendsRequest();
    // Nothing for an id below 1.
    void sendCancelIgnoreFriendRequest(int64_t uid);
    int64_t userId() const { return userId_; }

private:
    int64_t userId_ = 0;
};

class KNIgnoredFriendModelDelegate {
public:
    virtual ~KNIgnoredFriendModelDelegate() = default;
    // ok: `records` is the page; else `text` says why nothing came.
    virtual void didFinishLoad(bool ok, const base::Array& records, const std::string& text) = 0;
};

// The hidden-feed friends by offset: the next page starts after the records received so far.
class KNIgnoredFriendsModel {
public:
    static constexpr std::string_view kFailedText = "获取数据失败啦～";
    static constexpr std::string_view kNoMoreText = "没有更多啦～";

    KNIgnoredFriendsModel();
    ~KNIgnoredFriendsModel();
    void loadData();
    void setDelegate(std::weak_ptr<KNIgnoredFriendModelDelegate> delegate) { delegate_ = std::move(delegate); }

    int32_t offset() const { return offset_; }
    void setOffset(int32_t offset) { offset_ = offset; }
    int32_t hasMore() const { return hasMore_; }
    bool isLoading() const { return isLoading_; }

private:
    void didFinishLoad(const base::Value& reply);
    void tell(bool ok, const base::Array& records, std::string_view text);

    int32_t offset_ = 0;
    int32_t hasMore_ = 1;
    bool isLoading_ = false;
    std::string method_ = "friends/getBanfriends";
    std::shared_ptr<KCBaseRequest> request_ = KCBaseRequest::create();
    std::weak_ptr<KNIgnoredFriendModelDelegate> delegate_;
};

class KNIgnoredFriendsTableViewCell final : public KNRelationPersonCell {
public:
    static constexpr std::string_view kIdentifier = "ignoreFriendCell";
    static constexpr std::string_view kButtonTitle = "取消屏蔽";
    static constexpr std::string_view kPendingTitle = "取消中...";

    static std::shared_ptr<KNIgnoredFriendsTableViewCell> create();
    KNIgnoredFriendsTableViewCell();
    // The button is disabled while the record's call is pending (isInHand "1").
    void setObject(const base::Value& record);

private:
    void buttonClicked() override;
    void cancelIgnoreFriendRequset(const base::Notification& notification);

    base::ObserverToken outcomeObserver_;
};

class KNIgnoredFriendsViewController final : public KNNavigationTableViewController,
                                             public KNIgnoredFriendModelDelegate,
                                             public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "已屏蔽好友";
    static constexpr std::string_view kEmptyText =
        "暂无已屏蔽好友，在新鲜事页面点击新鲜事右上角的\"更多\"菜单即可屏蔽好友。";
    static constexpr std::string_view kLoadMoreText = "点击 或 上拉 加载更多";
    static constexpr std::string_view kCancelFailedText = "取消屏蔽失败啦～";
    static constexpr double kMessageSeconds = 1;

    static void registerClass();
    ~KNIgnoredFriendsViewController() override;
    void initWithParams(const base::Value&) override {}
    void loadView() override;
    void changeSkinAction(KCResManager& manager) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    void didFinishLoad(bool ok, const base::Array& records, const std::string& text) override;

    const base::Array& ignoreFriendsDataList() const { return list_; }
    KNIgnoredFriendsModel& ignoredModel() { return *model_; }
    const ui::HUDPtr& hud() const { return hud_; }
    const ui::TableViewCellPtr& loadMoreCell() const { return loadMoreCell_; }

protected:
    void didAttachToOwner() override;

private:
    void cancelIgnoreFriendAction(const base::Notification& notification);
    void cancelIgnoreFriendRequset(const base::Notification& notification);
    void showOverlayViewWithStatus(int32_t status);
    void showMessage(const std::string& text);
    void showLoadMoreLoading();
    // The index of the first record with that id, or size.
    size_t indexOf(int64_t uid) const;

    std::unique_ptr<KNIgnoredFriendsModel> model_ = std::make_unique<KNIgnoredFriendsModel>();
    base::Array list_;
    ui::HUDPtr hud_;
    ui::TableViewCellPtr loadMoreCell_;
    base::ObserverToken actionObserver_;
    base::ObserverToken outcomeObserver_;
};
