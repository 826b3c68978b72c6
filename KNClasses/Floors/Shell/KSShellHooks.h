#pragma once
// What the shell asks of the subsystems above it, one interface per subsystem. The shell sits below all of
// them, so the program assembly (KSAppLaunch) installs an implementation of each subsystem that exists, once
// at launch. An interface that nothing installed answers with its own functions: the defaults written here,
// which are what a client without that subsystem does. The program-assembly test lists the interfaces still
// at their default.
//
// Not for: the send queue's window (KCSendQueueNotifyWindow) or the chat services of the per-user store
// (KCUserChatServices), which have slots of their own in KCCommon.
//
// Main thread only, except where a function says otherwise.

#include "KCCommon/KCHookSlot.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "platform/base/Value.h"
#include "platform/device/LocalNotification.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TesselURLCache;

// A step of the start-up chain (KCStartup) given `done` calls it once when it has ended, after success and
// failure alike; the chain goes on from there. A default step ends at once.
using KSStepDone = std::function<void()>;

// The root container and navigation by screen name (KNMain).
class KSShellScreens : public KCHookSlot<KSShellScreens> {
public:
    virtual ~KSShellScreens() = default;
    // Registers the screen names of the router.
    virtual void registerViewControllerURLs() {}
    // Sign-out: the kept screens (the news feed) go with the member.
    virtual void releaseContainer() {}
    // The client's alert: a cancel button (first) only with a cancel title, then the done button. By default
    // nothing is shown.
    virtual void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                           const std::string& doneTitle, std::function<void()> done,
                           const std::optional<std::string>& cancelTitle) {
        (void)title, (void)message, (void)doneTitle, (void)done, (void)cancelTitle;
    }
    // What a launch opens: the screen a launching notification asks for, else the default screen.
    virtual void operatorOnApplicationLaunch(const ui::LaunchOptions& options) { (void)options; }
    // The root navigation controller with the login guide as its only screen (a launch without a member).
    virtual void openLoginGuideRoot() {}
    // The empty root navigation controller only.
    virtual void openEmptyRoot() {}
    // The application's root navigation controller, made over a blank screen when there is none yet. By
    // default none.
    virtual std::shared_ptr<ui::NavigationController> appRootNavController() { return nullptr; }
    // The main container on the default screen as the new root.
    virtual void openDefaultMainRoot() {}
    // The login guide made the only screen of the root navigation controller.
    virtual void showLoginGuide() {}
    // Brings up the talk list without animation, and its discussion-group list when it is the only screen.
    virtual void showIMNavigator() {}
    // Whether a main container is on the root stack.
    virtual bool hasMainViewController() { return false; }
    // The left edge of the main container's active content view; nothing when it has no active content.
    virtual std::optional<double> activeContentLeft() { return std::nullopt; }
    virtual void setActiveContentLeft(double left) { (void)left; }
    // Slides the content closed (revealContentView: NO) or the menu fully open.
    virtual void revealContentView() {}
    virtual void revealCatalogView() {}
    // Dismisses, without animation, a modal that the root navigation controller presents.
    virtual void dismissRootModal() {}
    // The navigation controller that wraps a screen of the delegate's modal stack, and the look of a modal
    // screen's back button when it has the custom navigation bar.
    virtual std::shared_ptr<ui::NavigationController>
    makeModalNavigationController(const std::shared_ptr<ui::ViewController>& root) {
        return ui::NavigationController::create(root);
    }
    virtual void styleModalBackButton(const std::shared_ptr<ui::ViewController>& screen) { (void)screen; }
    // Shows the news feed's tip icon with the count and the dot's name, when the news feed is the only screen
    // of the active content.
    virtual void showNewsFeedTipIcon(int64_t count, const std::string& dotName) { (void)count, (void)dotName; }
};

// The member's settings and the feature introduction (KNSettings).
class KSShellSettings : public KCHookSlot<KSShellSettings> {
public:
    virtual ~KSShellSettings() = default;
    // Whether this version's feature introduction was shown, and marking it shown.
    virtual bool featuresShowedValue() { return false; }
    virtual void setFeaturesShowedValue(bool shown) { (void)shown; }
    // Presents the feature introduction (first time) on the root navigation controller, not animated; it calls
    // KSAppDelegate::startExperience when the user leaves it.
    virtual void showFeatureIntro() {}
    // Whether the root navigation controller presents the feature introduction now.
    virtual bool isFeatureIntroPresented() { return false; }
    // One-time introductions show again (after an upgrade).
    virtual void resetFeatureItemShowedNum() {}
    virtual void changeTimeZone() {}
    // Whether the member watches the address book for changes.
    virtual bool watchAddressBookValue() { return false; }
    // The "lastTag" of the last update offer (empty when none), and storing a new one.
    virtual std::string lastTagForUpdate() { return {}; }
    virtual void setLastTagForUpdate(const std::string& tag) { (void)tag; }
};

// The registration guide and the second single-sign-on form (KNAccounts).
class KSShellAccounts : public KCHookSlot<KSShellAccounts> {
public:
    virtual ~KSShellAccounts() = default;
    virtual void continueRegGuide() {}
    // Whether the registration guide runs.
    virtual bool isRegGuiding() { return false; }
    // Ends the registration guide and shows the main screen.
    virtual void finishRegGuide() {}
    // Pushes the second form's ("kelvorios://...") authorise screen for the query (each key to its values).
    virtual void openAuthorize2(const base::Value& query) { (void)query; }
    // Pops every single-sign-on screen from the root stack, without animation.
    virtual void dropSingleSignOnScreens() {}
};

// The first single-sign-on form (kelvor scheme).
class KSShellAppAuthorize : public KCHookSlot<KSShellAppAuthorize> {
public:
    virtual ~KSShellAppAuthorize() = default;
    // The application id that the query names; nothing without one (then nothing opens).
    virtual std::optional<std::string> singleSignOnAppId(const base::Value& query) {
        (void)query;
        return std::nullopt;
    }
    virtual void openAuthorize1(const base::Value& query) { (void)query; }
};

// Content features that exist at launch: the emoticon list, the feed's stored records, the send-queue strip.
class KSShellContent : public KCHookSlot<KSShellContent> {
public:
    virtual ~KSShellContent() = default;
    // A start-up step: the emoticon list from the server.
    virtual void upEmotionList(KSStepDone done) { done(); }
    // The feed's stored records go (after an upgrade).
    virtual void cleanAllNewsfeedRecords() {}
    // The send-queue strip in the status bar; nullptr: none.
    virtual std::shared_ptr<KCSendQueueNotifyWindow> makeSendQueueNotifyWindow(const gfx::Rect& frame) {
        (void)frame;
        return nullptr;
    }
};

// The chat socket, controller and the public accounts.
class KSShellChat : public KCHookSlot<KSShellChat> {
public:
    virtual ~KSShellChat() = default;
    // The chat login helper's cold-start flag, and a reconnect with a new chat login.
    virtual void setSocketColdStart(bool coldStart) { (void)coldStart; }
    virtual void forceRestartSession() {}
    virtual bool isSocketConnected() { return false; }
    // 1: the client went to the background; 0: it is back.
    virtual void sendBackgroundOrForegroundMsg(int state) { (void)state; }
    // Pop-ups held back while the client was away show again.
    virtual void popMessageShowAgain() {}
    virtual void loadAllPublicAccounts() {}
};

// Notices, push registration and delivered notifications.
class KSShellNotifications : public KCHookSlot<KSShellNotifications> {
public:
    virtual ~KSShellNotifications() = default;
    // A start-up step: the notification list ("news/newsList").
    virtual void updateMessageList(KSStepDone done) { done(); }
    virtual void registerPushNotification() {}
    // The device token as hex text without spaces.
    virtual void loadDeviceToken(const std::string& token) { (void)token; }
    virtual void operatorOnBackgroundReceiveLocalNotification(const device::LocalNotification& notification) {
        (void)notification;
    }
    virtual void operatorOnBackgroundReceiveRemoteNotification(const base::Value& payload) { (void)payload; }
    // A launch: opens the screens its notification names and answers true; false leaves the default screen
    // to the shell.
    virtual bool operatorOnApplicationLaunch(const ui::LaunchOptions& options) { return (void)options, false; }
    virtual void registerFriendLocalNotification() {}
    // Cancels the scheduled local notifications of a kind (0 birthdays, 1 and 2 splashes, 3 a published photo).
    virtual void cancelAllKNLocalNotifications(int kind) { (void)kind; }
    // Notice types.
    virtual bool isSupportFriendsRequestMessage(int type) { return (void)type, false; }
    virtual bool isSupportMessage(int type) { return (void)type, false; }
    virtual bool isTipsMessage(int type) { return (void)type, false; }
    // The chat notice strip in the status bar (a plain window by default), and forcing it hidden and empty.
    virtual std::shared_ptr<ui::Window> makeChatNotifyWindow(const gfx::Rect& frame) {
        return ui::Window::create(frame);
    }
    virtual void clearChatNotifyWindow() {}
    // Slides the pop-up bar of new notices away (sign-out).
    virtual void hidePopView() {}
};

// A notifications interface that extends the one installed before it: every function goes on to that one
// unless the subclass answers it itself.
class KSShellNotificationsChain : public KSShellNotifications {
public:
    explicit KSShellNotificationsChain(std::shared_ptr<KSShellNotifications> others)
        : others_(others ? std::move(others) : std::make_shared<KSShellNotifications>()) {}

    void updateMessageList(KSStepDone done) override { others_->updateMessageList(std::move(done)); }
    void registerPushNotification() override { others_->registerPushNotification(); }
    void loadDeviceToken(const std::string& token) override { others_->loadDeviceToken(token); }
    void operatorOnBackgroundReceiveLocalNotification(const device::LocalNotification& notification) override {
        others_->operatorOnBackgroundReceiveLocalNotification(notification);
    }
    void operatorOnBackgroundReceiveRemoteNotification(const base::Value& payload) override {
        others_->operatorOnBackgroundReceiveRemoteNotification(payload);
    }
    bool operatorOnApplicationLaunch(const ui::LaunchOptions& options) override {
        return others_->operatorOnApplicationLaunch(options);
    }
    void registerFriendLocalNotification() override { others_->registerFriendLocalNotification(); }
    void cancelAllKNLocalNotifications(int kind) override { others_->cancelAllKNLocalNotifications(kind); }
    bool isSupportFriendsRequestMessage(int type) override { return others_->isSupportFriendsRequestMessage(type); }
    bool isSupportMessage(int type) override { return others_->isSupportMessage(type); }
    bool isTipsMessage(int type) override { return others_->isTipsMessage(type); }
    std::shared_ptr<ui::Window> makeChatNotifyWindow(const gfx::Rect& frame) override {
        return others_->makeChatNotifyWindow(frame);
    }
    void clearChatNotifyWindow() override { others_->clearChatNotifyWindow(); }
    void hidePopView() override { others_->hidePopView(); }

protected:
    const std::shared_ptr<KSShellNotifications>& others() const { return others_; }

private:
    std::shared_ptr<KSShellNotifications> others_;
};

// Locating the phone, the address book and the friends list.
class KSShellContacts : public KCHookSlot<KSShellContacts> {
public:
    virtual ~KSShellContacts() = default;
    // Locates once for the location cache, unless it is locating already; the chain does not wait for it.
    virtual void preLocate() {}
    // Renewing the watch on the address book.
    virtual void deregisterForAddressBookChanges() {}
    virtual void registerForAddressBookChanges() {}
    // Reads and uploads the address book, then answers on the main thread whether the upload was accepted. By
    // default the upload fails, at once.
    virtual void uploadAddressBook(std::function<void(bool uploaded)> done) { done(false); }
    // A start-up step: the member's friends list.
    virtual void sendFriendsRequest(KSStepDone done) { done(); }
};

// The crash log, the first-run report, the action log and the statistics parameters.
class KSShellTelemetry : public KCHookSlot<KSShellTelemetry> {
public:
    virtual ~KSShellTelemetry() = default;
    virtual void installUncaughtExceptionHandler() {}
    // Reports a first run once.
    virtual void reportFirstRun() {}
    virtual void uploadActionLog() {}
    // A start-up step: the statistics parameters.
    virtual void sendStatisticParaRequest(KSStepDone done) { done(); }
};

// Splash resources and adverts.
class KSShellSplash : public KCHookSlot<KSShellSplash> {
public:
    virtual ~KSShellSplash() = default;
    virtual void updateSplashResources() {}
    virtual void loadSplashAdView() {}
    virtual void splashBackgroundToForeground() {}
};

// Hybrid pages: the web view's agent, the page cache, finished app pages.
class KSShellPages : public KCHookSlot<KSShellPages> {
public:
    virtual ~KSShellPages() = default;
    // The web view's own agent, to which the client appends its name and version.
    virtual std::string webViewUserAgent() { return "Mozilla/5.0"; }
    virtual void savePageCacheMap() {}
    // The page cache installed at launch; nothing keeps the framework's plain cache.
    virtual std::shared_ptr<TesselURLCache> makePageCache() { return nullptr; }
    // Files of the page cache and the voice cache that may be deleted.
    virtual uint64_t deletableCacheFileCount() { return 0; }
    // Bytes those files take on disk: what clearing them frees.
    virtual uint64_t deletableCacheBytes() { return 0; }
    // Clears the page cache, then the voice cache's disk (any thread); `handled` (may be empty) hears the running
    // count of files gone, 1, 2 ..., page files first, on the clearing thread.
    virtual void clearPageAndVoiceCaches(const std::function<void(uint64_t handled)>& handled) { (void)handled; }
    // Dismisses, without animation, a finished hybrid app page (process 2, type 1) that the root navigation
    // controller presents.
    virtual void dismissFinishedAppModal() {}
    // A page is one tap away: the engine under the pages may start now, so that the tap finds it running.
    virtual void warmPages() {}
};

// Members' and groups' home pages.
class KSShellProfiles : public KCHookSlot<KSShellProfiles> {
public:
    virtual ~KSShellProfiles() = default;
    // Pushes, animated on the root navigation controller, a group's home or a member's home page.
    virtual void openGroupProfile(int64_t groupId) { (void)groupId; }
    virtual void openUserHome(int64_t userId) { (void)userId; }
};

// Engines set up once at launch: the audio manager's default player, recorder and stream player, and the
// shared style sheet of the styled-text labels.
class KSShellEngines : public KCHookSlot<KSShellEngines> {
public:
    virtual ~KSShellEngines() = default;
    virtual void setupAudio() {}
    virtual void installStyleSheet() {}
};

// Every interface above by name, so that the program-assembly test can list those at their default and test
// fixtures can put them all back.
struct KSShellHooks {
    static std::vector<KCHookSlotEntry> slots();
};
