#pragma once
// What the shell asks of the subsystems above it: screens, navigation, the start-up chain, notifications,
// splash pages, the chat socket, settings and telemetry. The shell sits below all of them, so each feature
// fills in its own entries at launch (the program's launch assembly fills in what exists); an entry left
// empty is skipped, and a question left empty has the answer written beside it.
//
// Not for: the send queue's window (KCSendQueueNotifyWindow) or the chat services of the per-user store
// (KCUserChatServices), which have slots of their own.
//
// Main thread only.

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

struct KSShellHooks {
    // The hooks of this process.
    static KSShellHooks& shared();
    // Test fixtures: every entry empty again.
    static void resetForTesting();

    // --- Launch
    // The web view's own agent, to which the client appends its name and version ("Mozilla/5.0" when empty).
    std::function<std::string()> webViewUserAgent;
    std::function<void()> installUncaughtExceptionHandler;
    // Gives the audio manager its default player, recorder and stream player.
    std::function<void()> setupAudio;
    // Installs the shared style sheet of the styled-text labels.
    std::function<void()> installStyleSheet;
    // The status-bar overlays; a plain window, or no send-queue strip, when empty.
    std::function<std::shared_ptr<KCSendQueueNotifyWindow>(const gfx::Rect& frame)> makeSendQueueNotifyWindow;
    std::function<std::shared_ptr<ui::Window>(const gfx::Rect& frame)> makeChatNotifyWindow;
    // Registers the screen names of the router.
    std::function<void()> registerViewControllerURLs;
    // Reports a first run once.
    std::function<void()> reportFirstRun;
    // Splash resources and the splash advert.
    std::function<void()> updateSplashResources;
    std::function<void()> loadSplashAdView;
    // Starts the start-up chain (0 automatic, 1 after a sign-in or the feature introduction): the program installs
    // the application context's (KCStartup); the delegate falls back to that one when this is empty.
    std::function<void(int type)> startupForType;

    // --- Steps of the start-up chain (KCStartup) in the subsystems above the shell
    // A step given `done` calls it once when it has ended, after success and failure alike; the chain goes on
    // from there. An empty step ends at once.
    using StepDone = std::function<void()>;
    // The notification list ("news/newsList").
    std::function<void(StepDone done)> updateMessageList;
    // The chat login helper's cold-start flag, and a reconnect with a new chat login.
    std::function<void(bool coldStart)> setSocketColdStart;
    std::function<void()> forceRestartSession;
    // Whether the member watches the address book for changes (false when empty), and renewing the watch.
    std::function<bool()> watchAddressBookValue;
    std::function<void()> deregisterForAddressBookChanges;
    std::function<void()> registerForAddressBookChanges;
    // Locates once for the location cache, unless it is locating already; the chain does not wait for it.
    std::function<void()> preLocate;
    // The emoticon list from the server.
    std::function<void(StepDone done)> upEmotionList;
    // The member's friends list.
    std::function<void(StepDone done)> sendFriendsRequest;
    std::function<void()> loadAllPublicAccounts;
    // The statistics parameters.
    std::function<void(StepDone done)> sendStatisticParaRequest;
    // The "lastTag" of the last update offer (empty when none), and storing a new one.
    std::function<std::string()> lastTagForUpdate;
    std::function<void(const std::string& tag)> setLastTagForUpdate;
    // The client's alert: a cancel button (first) only with a cancel title, then the done button. Nothing is
    // shown when empty.
    std::function<void(const std::optional<std::string>& title, const std::optional<std::string>& message,
                       const std::string& doneTitle, std::function<void()> done,
                       const std::optional<std::string>& cancelTitle)>
        showAlert;

    // --- Registration guide and feature introduction
    std::function<void()> continueRegGuide;
    // Whether the registration guide runs (false when empty).
    std::function<bool()> isRegGuiding;
    // Whether this version's feature introduction was shown (false when empty), and marking it shown.
    std::function<bool()> featuresShowedValue;
    std::function<void(bool shown)> setFeaturesShowedValue;
    // Presents the feature introduction (first time) on the root navigation controller, not animated; it calls
    // KSAppDelegate::startExperience when the user leaves it.
    std::function<void()> showFeatureIntro;
    // Whether the root navigation controller presents the feature introduction now (false when empty).
    std::function<bool()> isFeatureIntroPresented;
    // One-time introductions show again (after an upgrade).
    std::function<void()> resetFeatureItemShowedNum;

    // --- Navigation and root container
    // Sign-out: the kept screens (the news feed) go with the member.
    std::function<void()> releaseContainer;
    // The root navigation controller with the login guide as its only screen (a launch without a member).
    std::function<void()> openLoginGuideRoot;
    // The empty root navigation controller only.
    std::function<void()> openEmptyRoot;
    // The main container on the default screen as the new root.
    std::function<void()> openDefaultMainRoot;
    // The login guide made the only screen of the root navigation controller.
    std::function<void()> showLoginGuide;
    // Brings up the talk list without animation, and its discussion-group list when it is the only screen.
    std::function<void()> showIMNavigator;
    // Whether a main container is on the root stack (false when empty).
    std::function<bool()> hasMainViewController;
    // The left edge of the main container's active content view; nothing when it has no active content.
    std::function<std::optional<double>()> activeContentLeft;
    std::function<void(double left)> setActiveContentLeft;
    // Slides the content closed (revealContentView: NO) or the menu fully open.
    std::function<void()> revealContentView;
    std::function<void()> revealCatalogView;
    // Pushes, animated on the root navigation controller, a group's home or a member's home page.
    std::function<void(int64_t groupId)> openGroupProfile;
    std::function<void(int64_t userId)> openUserHome;
    // Dismisses, without animation, a modal that the root navigation controller presents.
    std::function<void()> dismissRootModal;
    // Same, only when it is a finished hybrid app page (process 2, type 1).
    std::function<void()> dismissFinishedAppModal;
    // Pops every single-sign-on screen from the root stack, without animation.
    std::function<void()> dropSingleSignOnScreens;
    // The navigation controller that wraps a screen of the delegate's modal stack (a plain one when empty),
    // and the look of a modal screen's back button when it has the custom navigation bar.
    std::function<std::shared_ptr<ui::NavigationController>(const std::shared_ptr<ui::ViewController>& root)>
        makeModalNavigationController;
    std::function<void(const std::shared_ptr<ui::ViewController>& screen)> styleModalBackButton;
    // Shows the news feed's tip icon with the count and the dot's name, when the news feed is the only screen
    // of the active content.
    std::function<void(int64_t count, const std::string& dotName)> showNewsFeedTipIcon;

    // --- Single sign-on (the query of the URL, each key to its values)
    // The application id that the query names; nothing without one (then nothing opens).
    std::function<std::optional<std::string>(const base::Value& query)> singleSignOnAppId;
    // Pushes the first form's (kelvor scheme) or the second form's ("kelvorios://...") authorise screen.
    std::function<void(const base::Value& query)> openAuthorize1;
    std::function<void(const base::Value& query)> openAuthorize2;

    // --- Notifications and push
    // Opens what a launching notification asks for, else the default screen.
    std::function<void(const ui::LaunchOptions& options)> operatorOnApplicationLaunch;
    std::function<void(const device::LocalNotification& notification)> operatorOnBackgroundReceiveLocalNotification;
    std::function<void(const base::Value& payload)> operatorOnBackgroundReceiveRemoteNotification;
    // The device token as hex text without spaces.
    std::function<void(const std::string& token)> loadDeviceToken;
    std::function<void()> registerPushNotification;
    std::function<void()> registerFriendLocalNotification;
    // Pop-ups held back while the client was away show again.
    std::function<void()> popMessageShowAgain;
    // Notice types (false when empty).
    std::function<bool(int type)> isSupportFriendsRequestMessage;
    std::function<bool(int type)> isSupportMessage;
    std::function<bool(int type)> isTipsMessage;
    // The chat notice strip: forced hidden and emptied (at sign-out).
    std::function<void()> clearChatNotifyWindow;

    // --- Chat
    // 1: the client went to the background; 0: it is back.
    std::function<void(int state)> sendBackgroundOrForegroundMsg;
    // Whether the chat socket is connected (false when empty).
    std::function<bool()> isSocketConnected;
    // Makes the chat controller exist (after a sign-in).
    std::function<void()> ensureChatController;

    // --- Settings, splash and telemetry
    std::function<void()> changeTimeZone;
    std::function<void()> splashBackgroundToForeground;
    std::function<void()> uploadActionLog;

    // --- Caches cleared after an upgrade
    std::function<void()> savePageCacheMap;
    // Files of the page cache and the voice cache that may be deleted (0 when empty).
    std::function<uint64_t()> deletableCacheFileCount;
    // Clears the page cache and the voice cache's disk (any thread).
    std::function<void()> clearPageAndVoiceCaches;
    std::function<void()> cleanAllNewsfeedRecords;
};
