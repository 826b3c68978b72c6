#pragma once
// The news feed as a hybrid page: the default web host's feed, loaded cache-first, with the server's feed
// lists in the pull-down menu (60001), the camera, status and check-in buttons in the bar, and the tip bar of
// feeds pushed over the chat connection, which hands their ids to the page ("TES.updateFeed") when tapped. The
// page hears of the application going to the background and back, and answers the page's place command with
// the place the member chose.
//
// The pushed feeds wait in the user defaults under the member's own key, so another member never sees them.
//
// Main thread only.

#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/TesselPage/KNNewsFeedNotificationBtn.h"
#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "platform/base/RunLoop.h"

#include <optional>
#include <vector>

class KNNewsFeedViewController;

// The tip bar's cancel button and the photo picker of the bar: handed to the page while it lives.
class KNNewsFeedPageListener final : public KNNewsFeedNotificationBtnDelegate, public KNPickPhotoHelperDelegate {
public:
    explicit KNNewsFeedPageListener(std::weak_ptr<KNNewsFeedViewController> page) : page_(std::move(page)) {}
    void onClickNotificationCancelButton() override;
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override;
    void pickPhotoCanceled() override;

private:
    std::weak_ptr<KNNewsFeedViewController> page_;
};

class KNNewsFeedViewController : public KNTesViewController,
                                 public KNTesFeedPage,
                                 public KNQuickReportViewControllerDelegate,
                                 public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNNewsFeedViewController";
    static constexpr std::string_view kNewsFeedBarKey = "kNewsFeedBarKey";
    static constexpr int32_t kMenuCode = 60001;
    static constexpr int32_t kTipBarItemID = 100;
    static constexpr int32_t kBadgeItemID = 101;
    static constexpr double kTipBarTimeOut = 180;
    static constexpr std::string_view kUpdatingTitle = "更新中...";

    KNNewsFeedViewController();
    static void registerClass();

    // initWithParams: and a later switch of list by "NewFeedPushTypeKey" (0 or 2).
    void initWithParams(const base::Value& params) override;
    void refreshWithParams(const base::Value& params);

    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
    void navigationBar(KNNavigationBar& bar, bool didClickExpand) override;
    void startLoading() override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    bool shouldFinishLoadWithTesselJS(web::WebView& webView) override;
    void changeSkinAction(KCResManager& manager) override;

    // --- The bar's buttons
    void photobtnClick();
    void statusbtnClick();
    void localebtnClick();
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic);
    void pickPhotoCanceled();
    // The place the member chose in the page's place list goes to the page's waiting callback.
    void quickReportSendPOIInfo(const base::Dictionary& place) override;

    // --- The tip bar
    void onGetNewsFeedNotification(int64_t kind, const base::Value& userInfo);
    void onShowNewsFeedBar();
    void showNewsFeedBar(int32_t count);
    void onClickNotifyBtn();
    void newsFeedNotifyReset(bool hide);
    void hideNewsFeedNotificationBar() override;
    void onNewsFeedNotificationTimeOut();
    void onClickNotificationCancelButton() { hideNewsFeedNotificationBar(); }
    // Each feed id once, at its last place.
    static std::optional<base::Array> filterNewsFeedData(const base::Array& messages);
    std::optional<base::Array> newsFeedBarData() const;
    void setNewsFeedBarData(const std::optional<base::Array>& data);
    void clearNewsFeedBarData();
    void updateNavigatorIndex();

    const std::shared_ptr<KNNewsFeedNotificationBtn>& notificationBtn() const { return notificationBtn_; }
    bool bUpdateLocationSignal() const { return bUpdateLocationSignal_; }

private:
    static std::string feedAddress();
    std::string itemAddress(const KNNavigationExtendItem& item) const;
    void setBadgeOfItem(int32_t id, int32_t badge);
    void presentPublisher(const base::Value& info, int32_t publishType);

    std::shared_ptr<KNPickPhotoHelper> iphotocon_;
    std::shared_ptr<KNNewsFeedNotificationBtn> notificationBtn_;
    bool bUpdateLocationSignal_ = true;
    base::DelayedCall tipBarTimeOut_;
    std::vector<base::ObserverToken> observations_;
    std::shared_ptr<KNNewsFeedPageListener> listener_;
};
