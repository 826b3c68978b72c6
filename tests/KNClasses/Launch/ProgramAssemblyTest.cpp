// The program as `kelvor --client` assembles and launches it: every hook, installed interface and screen name
// that the built code calls is installed, except those of subsystems not built yet. Those are listed by name
// in kNotBuiltYet below; the list only shrinks, and a name on it that is installed fails too, so it is taken
// off when its subsystem lands.
//
// Each wiring point is a name and a question "is it installed?". The hook tables are checked against the hook
// headers themselves, so a new hook cannot go unlisted.

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNChangepassowrdViewController.h"
#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Shell/KSShellHooks.h"
#include "KNClasses/Shell/Main/KNControllerFactory.h"
#include "KNClasses/Shell/Main/KNControllerInitInfo.h"
#include "KNClasses/Shell/Main/KNMainScreenKinds.h"
#include "KNClasses/Shell/Main/KNNavURLUtil.h"
#include "KNClasses/Shell/Screens/KNNavigationScreenKinds.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCPhotosUploadManager.h"
#include "KCCommon/KCPublishLocationCache.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/KCUserLoader.h"
#include "KCCommon/KCVoiceFileStore.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Wiring that the built code calls but whose subsystem is not built yet: "<interface>.<entry>" or
// "route <name>". Take a name off when its subsystem lands; never add one for a subsystem that exists.
const std::set<std::string, std::less<>> kNotBuiltYet = {
    // Audio and voice: the audio manager and the voice cache's disk.
    "KSShellHooks.setupAudio",
    "KCVoiceFileStore",
    // Chat core: the transport exists, but not the dispatch, stores and controller that a session feeds.
    "KSShellHooks.setSocketColdStart",
    "KSShellHooks.forceRestartSession",
    "KSShellHooks.isSocketConnected",
    "KSShellHooks.sendBackgroundOrForegroundMsg",
    "KSShellHooks.ensureChatController",
    "KSShellHooks.popMessageShowAgain",
    "KSShellHooks.loadAllPublicAccounts",
    // Chat home: the talk list's root and the other screen kinds of the root container.
    "KNMainScreenKinds",
    // Hybrid pages: the web view's agent, the page cache's map and files, finished app pages.
    "KSShellHooks.webViewUserAgent",
    "KSShellHooks.savePageCacheMap",
    "KSShellHooks.deletableCacheFileCount",
    "KSShellHooks.clearPageAndVoiceCaches",
    "KSShellHooks.dismissFinishedAppModal",
    // The styled-text labels' style sheet.
    "KSShellHooks.installStyleSheet",
    // Accounts, first share: the first authorise form and its sign-on query; the password-reset page, which is
    // not among the registered names.
    "KSShellHooks.singleSignOnAppId",
    "KSShellHooks.openAuthorize1",
    "route KNRegistrationViewController",
    // News feed screens: the members' default screen, and the visitors' popular shares.
    "route newsfeed",
    "route hotshare",
    // Publishing and photos: the publisher's place cache and the photo upload queue.
    "KCPublishLocationCache",
    "KCPhotosUploadManager",
    // User home and groups: the pages that profile and group links open; the freshman steps of registration.
    "KSShellHooks.openUserHome",
    "KSShellHooks.openGroupProfile",
    "route KNFreshManSelectSchoolViewController",
    "route KNJoinFreshmanGroupViewController",
    // Friends and contacts: the friends list and the address book. The guide names the matching screen by its
    // class; its registered name is "MatchForUnReg".
    "KSShellHooks.sendFriendsRequest",
    "KSShellHooks.deregisterForAddressBookChanges",
    "KSShellHooks.registerForAddressBookChanges",
    "KNAccountsHooks.uploadAddressBook",
    "route KNMatchForUnRegController",
    // Location: locating the phone.
    "KSShellHooks.preLocate",
    "KNAccountsHooks.locate",
    // Notifications and push.
    "KSShellHooks.updateMessageList",
    "KSShellHooks.registerPushNotification",
    "KSShellHooks.loadDeviceToken",
    "KSShellHooks.operatorOnBackgroundReceiveLocalNotification",
    "KSShellHooks.operatorOnBackgroundReceiveRemoteNotification",
    "KSShellHooks.registerFriendLocalNotification",
    "KSShellHooks.isSupportFriendsRequestMessage",
    "KSShellHooks.isSupportMessage",
    "KSShellHooks.isTipsMessage",
    "KSShellHooks.makeChatNotifyWindow",
    "KSShellHooks.clearChatNotifyWindow",
    // Settings, splash and telemetry: the crash log, the first-run report and the action log's upload, the
    // statistics parameters, the splash pages and adverts.
    "KSShellHooks.installUncaughtExceptionHandler",
    "KSShellHooks.reportFirstRun",
    "KSShellHooks.uploadActionLog",
    "KSShellHooks.sendStatisticParaRequest",
    "KSShellHooks.updateSplashResources",
    "KSShellHooks.loadSplashAdView",
    "KSShellHooks.splashBackgroundToForeground",
};

struct Wiring {
    std::string name;
    std::function<bool()> installed;
};

#define SHELL_HOOK(entry)                                                                                              \
    Wiring {                                                                                                           \
        "KSShellHooks." #entry, [] { return bool(KSShellHooks::shared().entry); }                                      \
    }
#define ACCOUNTS_HOOK(entry)                                                                                           \
    Wiring {                                                                                                           \
        "KNAccountsHooks." #entry, [] { return bool(KNAccountsHooks::shared().entry); }                                \
    }
#define SLOT(Interface)                                                                                                \
    Wiring {                                                                                                           \
#Interface, [] { return Interface::current() != nullptr; }                                                     \
    }

std::vector<Wiring> shellHooks() {
    return {SHELL_HOOK(webViewUserAgent),
            SHELL_HOOK(installUncaughtExceptionHandler),
            SHELL_HOOK(setupAudio),
            SHELL_HOOK(installStyleSheet),
            SHELL_HOOK(makeSendQueueNotifyWindow),
            SHELL_HOOK(makeChatNotifyWindow),
            SHELL_HOOK(registerViewControllerURLs),
            SHELL_HOOK(reportFirstRun),
            SHELL_HOOK(updateSplashResources),
            SHELL_HOOK(loadSplashAdView),
            SHELL_HOOK(startupForType),
            SHELL_HOOK(updateMessageList),
            SHELL_HOOK(setSocketColdStart),
            SHELL_HOOK(forceRestartSession),
            SHELL_HOOK(watchAddressBookValue),
            SHELL_HOOK(deregisterForAddressBookChanges),
            SHELL_HOOK(registerForAddressBookChanges),
            SHELL_HOOK(preLocate),
            SHELL_HOOK(upEmotionList),
            SHELL_HOOK(sendFriendsRequest),
            SHELL_HOOK(loadAllPublicAccounts),
            SHELL_HOOK(sendStatisticParaRequest),
            SHELL_HOOK(lastTagForUpdate),
            SHELL_HOOK(setLastTagForUpdate),
            SHELL_HOOK(showAlert),
            SHELL_HOOK(continueRegGuide),
            SHELL_HOOK(isRegGuiding),
            SHELL_HOOK(featuresShowedValue),
            SHELL_HOOK(setFeaturesShowedValue),
            SHELL_HOOK(showFeatureIntro),
            SHELL_HOOK(isFeatureIntroPresented),
            SHELL_HOOK(resetFeatureItemShowedNum),
            SHELL_HOOK(releaseContainer),
            SHELL_HOOK(openLoginGuideRoot),
            SHELL_HOOK(openEmptyRoot),
            SHELL_HOOK(openDefaultMainRoot),
            SHELL_HOOK(showLoginGuide),
            SHELL_HOOK(showIMNavigator),
            SHELL_HOOK(hasMainViewController),
            SHELL_HOOK(activeContentLeft),
            SHELL_HOOK(setActiveContentLeft),
            SHELL_HOOK(revealContentView),
            SHELL_HOOK(revealCatalogView),
            SHELL_HOOK(openGroupProfile),
            SHELL_HOOK(openUserHome),
            SHELL_HOOK(dismissRootModal),
            SHELL_HOOK(dismissFinishedAppModal),
            SHELL_HOOK(dropSingleSignOnScreens),
            SHELL_HOOK(makeModalNavigationController),
            SHELL_HOOK(styleModalBackButton),
            SHELL_HOOK(showNewsFeedTipIcon),
            SHELL_HOOK(singleSignOnAppId),
            SHELL_HOOK(openAuthorize1),
            SHELL_HOOK(openAuthorize2),
            SHELL_HOOK(operatorOnApplicationLaunch),
            SHELL_HOOK(operatorOnBackgroundReceiveLocalNotification),
            SHELL_HOOK(operatorOnBackgroundReceiveRemoteNotification),
            SHELL_HOOK(loadDeviceToken),
            SHELL_HOOK(registerPushNotification),
            SHELL_HOOK(registerFriendLocalNotification),
            SHELL_HOOK(popMessageShowAgain),
            SHELL_HOOK(isSupportFriendsRequestMessage),
            SHELL_HOOK(isSupportMessage),
            SHELL_HOOK(isTipsMessage),
            SHELL_HOOK(clearChatNotifyWindow),
            SHELL_HOOK(sendBackgroundOrForegroundMsg),
            SHELL_HOOK(isSocketConnected),
            SHELL_HOOK(ensureChatController),
            SHELL_HOOK(changeTimeZone),
            SHELL_HOOK(splashBackgroundToForeground),
            SHELL_HOOK(uploadActionLog),
            SHELL_HOOK(savePageCacheMap),
            SHELL_HOOK(deletableCacheFileCount),
            SHELL_HOOK(clearPageAndVoiceCaches),
            SHELL_HOOK(cleanAllNewsfeedRecords)};
}

std::vector<Wiring> accountsHooks() {
    return {ACCOUNTS_HOOK(pushFromRootViewController),
            ACCOUNTS_HOOK(createControllerWithPath),
            ACCOUNTS_HOOK(openLoginWithAccount),
            ACCOUNTS_HOOK(enterMainViewController),
            ACCOUNTS_HOOK(showMainAsOnlyScreen),
            ACCOUNTS_HOOK(showLoginGuideAsOnlyScreen),
            ACCOUNTS_HOOK(makeWebPage),
            ACCOUNTS_HOOK(locate),
            ACCOUNTS_HOOK(uploadAddressBook)};
}

// The interfaces that lower layers ask the layers above for. The member's chat services and the feed's voice
// store are per member: they are installed at a sign-in, not at launch.
std::vector<Wiring> installedInterfaces() {
    return {SLOT(KNMainScreenKinds),
            SLOT(KNNavigationScreenKinds),
            SLOT(KCLoginSuccessSteps),
            SLOT(KCSendQueueNotifyWindow),
            SLOT(KCPublishLocationCache),
            SLOT(KCPhotosUploadManager),
            SLOT(KCVoiceFileStore),
            Wiring{"KCUserLoader", [] { return KCUserLoader::installed() != nullptr; }},
            Wiring{"KLAlertPresenter", [] { return KLAlertPresenter::current() != nullptr; }}};
}

// Names the built screens and the shell open through the screen registry.
std::vector<std::string> routesOpened() {
    std::vector<std::string> routes{
        std::string(KNLoginGuideViewController::kRegisterScreen),
        std::string(KNLoginGuideViewController::kMatchForUnRegScreen),
        std::string(KNLoginGuideViewController::kLoginScreen),
        std::string(KNLoginController::kFindPasswordScreen),
        std::string(KNCofirmRegisterViewController::kLoginScreen),
        std::string(KNChangepassowrdViewController::kLoginScreen),
        KNAccountsRouting::kLoginScreen,
        KNAccountsRouting::kLoginGuideScreen,
        KNAccountsRouting::kWebScreen,
        std::string(KNRegisterGuideManager::kLoginGuide),
        // The main container's first content (a visitor's, a member's), and the sign-in sheet and alert of
        // the root container.
        KNControllerInitInfo::defaultControllerInitInfo().classURL(),
        KNNavURLUtil::parse(KNNavURLUtil::defaultURL())->path.substr(1),
        "login",
        "loginGuide",
    };
    for (int64_t step = 0; step <= 8; ++step) {
        for (const bool signedIn : {false, true}) {
            if (const auto route = KNRegisterGuideManager::routeForStep(step, signedIn)) {
                routes.emplace_back(*route);
            }
        }
    }
    return routes;
}

// The names of the std::function entries that a hook header declares.
std::set<std::string> declaredHooks(const std::string& header) {
    const auto bytes = base::AtomicFile::read(testsupport::sourcePath(header));
    const std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    std::set<std::string> names;
    for (size_t at = text.find("std::function<"); at != std::string::npos; at = text.find("std::function<", at)) {
        size_t end = at + std::string_view("std::function<").size();
        for (int depth = 1; end < text.size() && depth > 0; ++end) {
            depth += text[end] == '<' ? 1 : text[end] == '>' ? -1 : 0;
        }
        std::smatch match;
        const std::string rest = text.substr(end, 200);
        if (std::regex_search(rest, match, std::regex(R"(^\s*(\w+)\s*;)"))) {
            names.insert(match[1]);
        }
        at = end;
    }
    return names;
}

std::set<std::string> listedNames(const std::vector<Wiring>& wiring, std::string_view prefix) {
    std::set<std::string> names;
    for (const Wiring& entry : wiring) {
        names.insert(entry.name.substr(prefix.size()));
    }
    return names;
}

class ProgramAssemblyTest : public netvanetest::NetvaneFixture {
protected:
    ProgramAssemblyTest() { launchtest::resetProgram(); }
    ~ProgramAssemblyTest() override { launchtest::resetProgram(); }

    // As the program does: assembled, then launched on a device without a sign-in.
    void assembleAndLaunch() {
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        std::string error;
        const auto delegate = KSAppLaunch::prepare({}, error);
        ASSERT_NE(delegate, nullptr) << error;
        ui::Application::shared().launch(delegate);
        runUntilIdle();
    }

    // Installed, or on the list; not both.
    static void expectWired(const std::vector<Wiring>& wiring) {
        for (const Wiring& entry : wiring) {
            const bool listed = kNotBuiltYet.contains(entry.name);
            if (entry.installed()) {
                EXPECT_FALSE(listed) << entry.name << " is installed now: take it off kNotBuiltYet";
            } else {
                EXPECT_TRUE(listed) << entry.name << " is called but nothing installs it";
            }
        }
    }
};

TEST_F(ProgramAssemblyTest, TheHookTablesListEveryHook) {
    EXPECT_EQ(listedNames(shellHooks(), "KSShellHooks."), declaredHooks("KNClasses/Shell/KSShellHooks.h"));
    EXPECT_EQ(listedNames(accountsHooks(), "KNAccountsHooks."), declaredHooks("KNClasses/Accounts/KNAccountsHooks.h"));
}

TEST_F(ProgramAssemblyTest, EveryHookAndInterfaceIsInstalled) {
    ASSERT_NO_FATAL_FAILURE(assembleAndLaunch());
    expectWired(shellHooks());
    expectWired(accountsHooks());
    expectWired(installedInterfaces());
}

TEST_F(ProgramAssemblyTest, EveryScreenNameThatIsOpenedIsRegistered) {
    ASSERT_NO_FATAL_FAILURE(assembleAndLaunch());
    std::vector<Wiring> routes;
    for (const std::string& route : routesOpened()) {
        routes.push_back(
            {"route " + route, [route] { return KNControllerFactory::registeredClass(route) != nullptr; }});
    }
    expectWired(routes);
}

} // namespace
