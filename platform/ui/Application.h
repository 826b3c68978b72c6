#pragma once
// The running application: its state (active, inactive, background, through base::Lifecycle), its delegate,
// its windows and the events that come from the host. There is one per process (Application::sharedInstance()).
//
// Host side: the window host, the headless host and tests tell the application what happens outside the
// client (launch, state changes, memory warnings, URLs, pushes) and feed it input (touches, shakes, status
// bar taps). Each of these calls the delegate and posts the state notices in the platform's order, then
// returns; work the client posts in response runs with the run loop.
//
// Client side: windows, the key window, the first responder, the icon badge, the network activity
// indicator, the idle timer, background tasks, push registration, local notifications and opening URLs. The
// device stand-ins behind them (platform/device) log what was asked.
//
// Main thread only.

#include "platform/base/Lifecycle.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"
#include "platform/device/LocalNotification.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Touch.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Event;
class Layer;
class Responder;
class View;
class Window;
enum class InterfaceOrientation : int;
enum class StatusBarAnimation : int;

// Status bar looks, numbered as the client numbers them.
enum class StatusBarStyle : int { Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

using BackgroundTaskId = std::uint64_t;
inline constexpr BackgroundTaskId kInvalidBackgroundTask = 0;

// One finger's change, as a host or test reports it. Points are in screen coordinates.
struct TouchInput {
    int finger = 0;
    TouchPhase phase = TouchPhase::Began;
    gfx::Point location;
};

class Application {
public:
    static Application& sharedInstance();

    // Height of the status bar in points when it shows.
    static constexpr double kStatusBarHeight = 20;
    // Seconds a background task may run after entering the background before its expiry handler is called.
    static constexpr double kBackgroundTaskTime = 600;
    // Taps closer than this in time (seconds) and distance (points) count up the tap count.
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr double kMultiTapDistance = 20;

    // ===== Host side
    // Starts the application: didFinishLaunching with the options, the URL (when there is one and the
    // delegate accepted the launch) to openURL, then the active state. False when already launched.
    bool launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options = {});
    bool isLaunched() const { return launched_; }
    // The real program: launch, then run the main run loop on the current clock until stop().
    void run(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options = {});

    // State changes, each calling the delegate and posting its notice. A change that is not legal from the
    // current state does nothing and returns false (see base::Lifecycle). enterBackground() from Active resigns
    // first; becomeActive() from Background comes to the foreground first.
    bool resignActive();
    bool becomeActive();
    bool enterBackground();
    bool enterForeground();
    // The delegate's willTerminate and the notice, once.
    void terminate();
    // The delegate's didReceiveMemoryWarning, then the notice (view controllers listen to it).
    void receiveMemoryWarning();
    // Another application opens a URL: true when the delegate took it.
    bool receiveOpenURL(const std::string& url, const std::string& sourceApplication);
    void receiveRemoteNotification(const base::Value& payload);
    // The member opens the newest push in the notification centre (or the one of that id): the application comes
    // forward (inactive), receives it, then becomes active. False when none (or not that one) is shown.
    bool openShownRemoteNotification(std::optional<uint64_t> id = std::nullopt);
    // The banner of the newest shown push, over the screen while the application is not active; a tap on it
    // opens that push. On by default; a host that shows pushes elsewhere (the desktop's notifications) turns it
    // off. The title names the application.
    struct PushBanner {
        gfx::Rect frame;
        std::string title;
        std::string text;
        uint64_t id = 0;
    };
    void setShowsPushBanner(bool shows) { showsPushBanner_ = shows; }
    void setPushBannerTitle(std::string title) { pushBannerTitle_ = std::move(title); }
    std::optional<PushBanner> pushBanner() const;
    // The text a push shows: its alert ("aps" "alert", a text or a dictionary's "body").
    static std::string alertOf(const base::Value& payload);
    void receiveLocalNotification(const device::LocalNotification& notification);

    // Input. One call is one event: the fingers listed change, the others keep still. A finger must go down
    // (Began) before it moves or ends; reports that break this are dropped with a log line.
    void injectTouches(const std::vector<TouchInput>& changes);
    // A shake: motion began and ended at the first responder (or the key window).
    void injectShake();
    // A tap on the status bar: the single scroll-to-top candidate of the key window scrolls.
    void injectStatusBarTap();
    // Cancels every finger that is down (touchesCancelled to their views).
    void cancelAllTouches();
    // Fingers down now.
    size_t activeTouchCount() const { return touches_.size(); }
    // Whether an animation that can show is still to start or end: a host keeps drawing frames while it is.
    bool hasRunningAnimations() const { return runningAnimationFramesPerSecond().has_value(); }
    // The frames a second those animations need (0: the display's full rate; see
    // Animation::preferredFramesPerSecond), nothing when none runs.
    std::optional<int> runningAnimationFramesPerSecond() const;
    // Whether the layer can show: in the layer tree of a visible window, no hidden layer on the way up. What
    // animates a layer that cannot show need not run.
    bool canShow(const Layer& layer) const;

    // Test fixtures: forgets the delegate, windows, touches, first responder, background tasks and settings.
    void resetForTesting();

    // ===== Client side
    base::ApplicationState applicationState() const;
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }

    // Visible windows bottom to top (by level, then order of showing).
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const;
    // The top-most view that takes a touch at `screenPoint`, through every visible window from the top.
    std::shared_ptr<View> hitTest(gfx::Point screenPoint) const;
    // The first responder, if any (searched the way the client's helpers do: the key window's tree).
    std::shared_ptr<Responder> firstResponder() const;

    // New fingers are ignored while the count is above zero (transitions set it); fingers already down go on.
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoreDepth_ > 0; }

    // The status bar (see StatusBar, which keeps its state and posts its notices).
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden);
    void setStatusBarHidden(bool hidden, StatusBarAnimation animation);
    StatusBarStyle statusBarStyle() const;
    void setStatusBarStyle(StatusBarStyle style);
    void setStatusBarStyle(StatusBarStyle style, bool animated);
    InterfaceOrientation statusBarOrientation() const;
    void setStatusBarOrientation(InterfaceOrientation orientation, bool animated);
    // Zero size when hidden.
    gfx::Rect statusBarFrame() const;

    // The icon badge and the network activity indicator (device stand-ins).
    int applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int number);
    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool visible);
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    // Background tasks: work that may go on after entering the background. The expiry handler runs (once)
    // when the background time runs out before the task ends. kInvalidBackgroundTask when not possible.
    BackgroundTaskId beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskId task);
    // Seconds left in the background (infinity when not in the background).
    double backgroundTimeRemaining() const;

    // Push registration: the delegate hears the token or the failure from the run loop.
    void registerForRemoteNotificationTypes(uint32_t types);
    void unregisterForRemoteNotifications();
    uint32_t enabledRemoteNotificationTypes() const;

    // Local notifications (kept by the device stand-in). When one comes due on the clock it is delivered to
    // the delegate while the application is active; otherwise it only shows (logged by the stand-in).
    void scheduleLocalNotification(const device::LocalNotification& notification);
    void presentLocalNotificationNow(const device::LocalNotification& notification);
    void cancelLocalNotification(const device::LocalNotification& notification);
    void cancelAllLocalNotifications();
    std::vector<device::LocalNotification> scheduledLocalNotifications() const;

    // Opening URLs in other applications (the device stand-in's registry of schemes).
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);

private:
    friend class Window;
    friend class base::NoDestructor<Application>;
    Application();

    struct Finger {
        std::shared_ptr<Touch> touch;
    };
    struct LastTap {
        gfx::Point location;
        double time = -1;
        int count = 0;
    };

    void addWindow(Window* window);
    void removeWindow(Window* window);
    void windowDidBecomeVisible(Window& window);
    void windowDidBecomeHidden(Window& window);
    void setKeyWindow(Window* window);
    void deliverTouchEvent(const TouchSet& changed);
    void expireBackgroundTasks();
    void scheduleLocalDelivery();
    void deliverDueLocalNotifications();
    // What the push service delivered: received at once when active (the delegate sees the active state),
    // else shown in the notification centre.
    void deliverRemoteNotifications();
    void scheduleBackgroundExpiry();
    void layoutWindows();

    std::shared_ptr<ApplicationDelegate> delegate_;
    bool launched_ = false;
    // Every window that exists, registered by its constructor and removed by its destructor, so that a window
    // can be shown (or made key) while it is being made.
    std::vector<Window*> windows_;
    Window* keyWindow_ = nullptr;
    uint64_t nextOrderStamp_ = 1;
    std::map<int, Finger> touches_;
    LastTap lastTap_;
    int ignoreDepth_ = 0;
    bool idleTimerDisabled_ = false;
    std::map<BackgroundTaskId, std::function<void()>> backgroundTasks_;
    BackgroundTaskId nextBackgroundTask_ = 1;
    double backgroundSince_ = -1;
    base::DelayedCall backgroundExpiry_;
    base::DelayedCall localDelivery_;
    bool showsPushBanner_ = true;
    std::string pushBannerTitle_;
    // A finger that went down on the push banner: the application never sees it.
    std::optional<int> bannerFinger_;
    base::SequenceChecker sequence_;
};

} // namespace ui
