#pragma once
// The application delegate, the first object of the shell. It runs the launch sequence, owns the main window
// and the three status-bar-sized overlays (send-queue strip, chat notice strip, brightness cover), keeps the
// delegate's own modal stack (KSModalViewStack), answers the profile, group and single-sign-on URLs, hands
// push registration and delivered notifications on, reacts to background and foreground changes, posts the
// news feed's red dots, cleans up once after an upgrade and registers the web user agent.
//
// Everything it asks of the subsystems above the shell goes through their interfaces (KSShellHooks.h).
// It keeps the flag that hides the network-activity indicator (the HTTP engine reads it) and, at every return
// to the foreground, puts the API URL back to the default, undoing a host switch of the failover.
//
// Made once by the application (create()), then handed to ui::Application::launch. Main thread.

#include "KNClasses/Floors/Shell/KSModalViewStack.h"

#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/PassKey.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNCoverWindow;

inline constexpr std::string_view kFeatureIntroNotification = "featureIntroNotification";
inline constexpr std::string_view kKNNotifyNewsFeedsBarShowing = "kKNNotifyNewsFeedsBarShowing";
inline constexpr std::string_view kMainCatalogTipNumNotification = "mainCatalogTipNumNotification";
// The device's time zone changed.
inline constexpr std::string_view kSystemTimeZoneDidChangeNotification = base::kSystemTimeZoneDidChangeNotification;

class KSAppDelegate : public ui::ApplicationDelegate, public std::enable_shared_from_this<KSAppDelegate> {
public:
    // How the process last became active.
    enum StartUpType : int32_t { kColdLaunch = 0, kFromBackground = 1, kFromSingleSignOn = 2 };

    static constexpr std::string_view kAppVersionKey = "kelvor_iphone_app_version";
    static constexpr std::string_view kUserAgentKey = "UserAgent";
    static constexpr double kOverlayHeight = 20.0;
    // A content view left between the edges slides to the nearer end on return.
    static constexpr double kHalfOpenContent = 145.0;
    static constexpr double kOpenContent = 290.0;
    static constexpr int kAppGamesRow = 6;

    explicit KSAppDelegate(base::PassKey<KSAppDelegate>);

    // A delegate wired to the engine's indicator flag and the API URL reset.
    static std::shared_ptr<KSAppDelegate> create();
    // The application's delegate when it is this class.
    static std::shared_ptr<KSAppDelegate> sharedInstance();

    // --- Application delegate
    bool didFinishLaunching(ui::Application& application, const ui::LaunchOptions& options) override;
    void willResignActive(ui::Application& application) override;
    void didBecomeActive(ui::Application& application) override;
    void didEnterBackground(ui::Application& application) override;
    void willEnterForeground(ui::Application& application) override;
    void didReceiveMemoryWarning(ui::Application& application) override;
    // Always taken.
    std::optional<bool> openURL(ui::Application& application, const std::string& url,
                                const std::string& sourceApplication) override;
    void didRegisterForRemoteNotifications(ui::Application& application, const base::Bytes& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(ui::Application& application, const std::string& error) override;
    void didReceiveRemoteNotification(ui::Application& application, const base::Value& payload) override;
    void didReceiveLocalNotification(ui::Application& application,
                                     const device::LocalNotification& notification) override;

    // --- Operations other subsystems call
    // Splash resources, then the automatic start-up chain.
    void backgroundRequest();
    void showLogGuide();
    void showFeatureIntro();
    // The user left the feature introduction.
    void startExperience();
    void loginSuccessAndShowedFeature();
    // The app-centre count ("app/getCount") onto the main menu's apps row.
    void updateAppGamesTips();
    void updateFriendPhotoTips() {}
    void checkVersion();
    void removeCacheNoUIIndicator();
    // Rebuilds the stored notice lists and red dots from the stored replies.
    void cleanUpOldNotify();
    void initClientUA();
    // The diagnostic memory line at the bottom of the screen; no flow calls it.
    void refreshMemoryMonitor();

    // The id of a "kelvor://profile?uid=N" or "kelvor://group?uid=N" link, 0 for anything else.
    static int64_t getUid(std::string_view url);
    // "profile", "group" or nothing.
    static std::optional<std::string> getUidType(std::string_view url);
    bool selfHandleOpenURL(const std::string& url);

    // --- The modal stack (see KSModalViewStack)
    const std::shared_ptr<KSModalViewStack>& modalStack() const { return modalStack_; }
    KSModalViewStack::ViewControllerPtr currentModelViewContrller() const;
    void presentModelViewController(const KSModalViewStack::ViewControllerPtr& screen, int animationType);
    void presentModelViewController(const KSModalViewStack::ViewControllerPtr& screen,
                                    const KSModalViewStack::DelegatePtr& delegate, int animationType);
    void dismissModelViewController(int animationType);
    void dismissAllModelViewControllersWithAnimation(int animationType);
    void setModelViewControllers(const std::vector<KSModalViewStack::ViewControllerPtr>& screens,
                                 const std::vector<KSModalViewStack::DelegatePtr>& delegates, int animationType);

    // --- Fields
    const std::shared_ptr<ui::Window>& window() const { return window_; }
    // Also the window's root; a stack that can pan gets its pan turned off.
    const std::shared_ptr<ui::NavigationController>& rootNavViewController() const { return rootNavViewController_; }
    void setRootNavViewController(std::shared_ptr<ui::NavigationController> controller);
    int32_t appStartUpType() const { return appStartUpType_; }
    bool isDisableNetWorkIndicator() const { return isDisableNetWorkIndicator_; }
    void setIsDisableNetWorkIndicator(bool disable) { isDisableNetWorkIndicator_ = disable; }
    bool isPublishShow() const { return isPublishShow_; }
    void setIsPublishShow(bool showing) { isPublishShow_ = showing; }
    ui::BackgroundTaskId taskID() const { return taskID_; }
    const std::optional<std::string>& pushType() const { return pushType_; }
    void setPushTypeByLanuchOption(const ui::LaunchOptions& options);
    // The notice fetch forgets the push type once its answer came.
    void setPushType(std::optional<std::string> type) { pushType_ = std::move(type); }
    const std::shared_ptr<KCSendQueueNotifyWindow>& sendQueueNotifyWnd() const { return sendQueueNotifyWnd_; }
    const std::shared_ptr<ui::Window>& chatNotifyWindow() const { return chatNotifyWindow_; }
    const std::shared_ptr<KNCoverWindow>& coverWindow() const { return coverWindow_; }
    const std::shared_ptr<ui::Window>& memoryMonitorWnd() const { return memoryMonitorWnd_; }
    const std::shared_ptr<ui::Label>& memoryMonitorLabel() const { return memoryMonitorLabel_; }
    uint64_t memoryPeak() const { return memoryPeak_; }

private:
    // A new, empty stack on the main window.
    void resetModalStack();
    // The start-up chain through its hook, else the application context's own.
    static void startup(int32_t type);
    void showRedDot(const base::Notification& notice);
    void endBackgroundTask();
    void observe(std::string_view name, std::function<void(KSAppDelegate&, const base::Notification&)> action);

    std::shared_ptr<ui::NavigationController> rootNavViewController_;
    std::shared_ptr<KSModalViewStack> modalStack_;
    int32_t appStartUpType_ = kColdLaunch;
    std::atomic<bool> isDisableNetWorkIndicator_{false};
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<KCSendQueueNotifyWindow> sendQueueNotifyWnd_;
    std::shared_ptr<ui::Window> memoryMonitorWnd_;
    std::shared_ptr<ui::Label> memoryMonitorLabel_;
    uint64_t memoryPeak_ = 0;
    bool isPublishShow_ = false;
    ui::BackgroundTaskId taskID_ = ui::kInvalidBackgroundTask;
    std::optional<std::string> pushType_;
    std::shared_ptr<KNCoverWindow> coverWindow_;
    std::shared_ptr<ui::Window> chatNotifyWindow_;

    base::ObserverToken foregroundObserver_;
    std::vector<base::ObserverToken> observers_;
};
