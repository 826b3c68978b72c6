#pragma once
// The root container: the one screen on the application's root navigation controller while a member works in
// the client. Its view stacks the content (a navigation controller showing the section chosen in the menu)
// over one of two layers: the left-hand menu or the talk list. The content slides to x 290 to uncover the
// menu, to -290 to uncover the talk list (its last 30 points stay at the left edge), to -610 when a
// conversation opened from the talk list takes the whole screen, and back to 0.
//
// It also turns the two sign-in requests of the client into a sheet ("notificationShowActionLogin") and an
// alert that ends the session ("notificationShowAlertLogin"), each shown once per burst of posts.
//
// Make it with create(); it is registered as "mainViewController".
//
// Main thread only; animation completions run on the main run loop.

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNRevealContainer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

inline constexpr std::string_view kNotificationShowActionLogin = "notificationShowActionLogin";
// Object: the content's screen name (std::shared_ptr<std::string>).
inline constexpr std::string_view kSetSelCellNotification = "setSelCellNotification";
inline constexpr std::string_view kLeftNavCellEnableNotification = "leftNavCellEnableNotification";
inline constexpr std::string_view kSessionListViewControllerShowNotification =
    "sessionListViewControllerShowNotification";
inline constexpr std::string_view kFromFeedCtrToTalkCtrlNotification = "FromFeedCtrToTalkCtrlNotification";
// Object: the accepted member's id (std::shared_ptr<int64_t>).
inline constexpr std::string_view kAcceptFriendRequestNotification = "acceptFriendRequestNotification";
// Object: the message kind (std::shared_ptr<int64_t>); user info "user_id".
inline constexpr std::string_view kKNMessageNotification = "kKNMessageNotification";

class KNCatalogNavViewController;

class KNMainViewController : public KNBaseViewController, public KNRevealContainer {
public:
    enum ViewStatus : int32_t { kStatusCatalog = 3, kStatusTalkList = 4 };
    static constexpr double kCatalogLeft = 290.0;
    static constexpr double kTalkListLeft = -290.0;
    static constexpr double kOffLeft = -610.0;
    static constexpr double kNewSectionLeft = 320.0;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kSectionOutDuration = 0.2;
    static constexpr double kOffLeftDuration = 0.35;
    static constexpr double kShadowWidth = 6.0;
    static constexpr double kStatusBarHeight = 20.0;
    static constexpr std::string_view kShadowImageKey = "main_right_sbg";

    static std::shared_ptr<KNMainViewController> create();
    static std::shared_ptr<KNMainViewController> create(KNControllerInitInfo info);
    // The class of the screen registry.
    static void registerClass();

    // The default first content (KNControllerInitInfo::defaultControllerInitInfo).
    KNMainViewController();
    // Makes the info's screen through the factory and puts it into the content stack, at x 0 for a
    // signed-in member and 290 (menu uncovered) for a visitor.
    explicit KNMainViewController(KNControllerInitInfo info);
    ~KNMainViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override { (void)manager; }

    // --- Layers
    void bringMainCatlogViewToFront() override;
    void bringTalkListViewToFront() override;
    void removeTalkListView();

    // --- Content motion
    void revealCatalogView();
    // newSection: the content was just made and slides in from the right.
    void revealContentView(bool newSection);
    // The menu button of the content's first screen.
    void changeRevealView() override;
    // The talk-list button.
    void changeActiveContentViewPosition();
    void hideContentViewToLeft() override;
    void restoreContentViewFromLeft() override;
    void suitForRevealContent(bool contentInFront);
    void dealAtPanGesture() override;
    void dealAfterPanGesture(bool inside) override;

    // --- Sections
    void creatContentViewControllerWithInitInfo(const KNControllerInitInfo& info);
    void pushViewControllerWithInitInfo(const KNControllerInitInfo& info) {
        creatContentViewControllerWithInitInfo(info);
    }
    // Pops the content to its root (not animated) and returns the root screen.
    std::shared_ptr<ui::ViewController> activeContentRootViewController();
    // 3 while the content's left edge is at x >= 0, else 4.
    int32_t mainViewStatus();

    // --- Sign-in requests
    void notifyMessage(const base::Notification& notice);
    void showLogReg();
    void showLogAlert(const base::Notification& notice);

    // --- Fields
    const std::shared_ptr<KNCatalogNavViewController>& catalogNavViewController() const { return catalogNav_; }
    const std::shared_ptr<KNNavigationController>& talkListController() const { return talkList_; }
    const std::shared_ptr<KNNavigationController>& activeContentViewController() const { return activeContent_; }
    const std::shared_ptr<KNNavigationController>& oldContentViewController() const { return oldContent_; }
    const KNControllerInitInfo& controllerInitInfo() const { return controllerInitInfo_; }
    int32_t viewStatus() const { return viewStatus_; }
    // The left edge of the content view.
    double contentLeft();
    void setContentLeft(double left);

protected:
    void didAttachToOwner() override;

private:
    std::shared_ptr<KNNavigationController> makeContent(const KNControllerInitInfo& info, double left);
    std::shared_ptr<KNCatalogNavViewController> makeCatalogLayer();
    // Shows a layer that is already in the view, or puts it below the content.
    void showLayer(const std::shared_ptr<ui::ViewController>& layer);
    void hideLayer(const std::shared_ptr<ui::ViewController>& layer);
    bool isInView(const std::shared_ptr<ui::ViewController>& layer);
    // Both side layers that exist.
    std::vector<std::shared_ptr<ui::ViewController>> layers() const;
    void addShadows(const std::shared_ptr<KNNavigationController>& content);
    // Sends the call to the content's navigation controller and to its top screen.
    void tellContent(void (KNContentControllerDelegate::*call)());
    void slideContent(double left, double duration, std::function<void()> completion);
    void observeActionLogin();
    void observeAlertLogin();
    std::weak_ptr<KNMainViewController> weakSelf();

    std::shared_ptr<KNCatalogNavViewController> catalogNav_;
    std::shared_ptr<KNNavigationController> talkList_;
    std::shared_ptr<KNNavigationController> activeContent_;
    std::shared_ptr<KNNavigationController> oldContent_;
    KNControllerInitInfo controllerInitInfo_;
    int32_t viewStatus_ = kStatusCatalog;

    base::ObserverToken actionLoginObserver_;
    base::ObserverToken alertLoginObserver_;
    std::vector<base::ObserverToken> messageObservers_;
};
