// The application delegate's launch, life cycle, URLs, pushes and red dots, seen through the shell's
// interfaces to the features above it and through what reached the application and the stand-in.

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KNCoverWindow.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"
#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/IndexPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// What the subsystems above the shell were asked, and what they answer.
struct Recorded {
    // Entries land in call order across the recorders, and most tests compare the whole list, so
    // an added, missing or swapped call makes them fail.
    Log log;
    // The recorders read these answers at the time of the question, so a test may change them
    // between launch and a later event.
    bool featuresShown = true;
    bool guiding = false;
    bool introPresented = false;
    bool socketConnected = false;
    // One field gives two answers: empty means there is no main view controller, while 100.0 means
    // there is one whose content sits at 100.
    std::optional<double> contentLeft;

    void note(std::string entry) { log.push_back(std::move(entry)); }
};
using RecordedPtr = std::shared_ptr<Recorded>;

struct RecordingStartup final : KSStartupChain {
    // Inside the initializer the inner name is the parameter, which hides the member; the pointer
    // is moved from the argument into the field. The other recorders are built the same way.
    explicit RecordingStartup(RecordedPtr r) : r(std::move(r)) {}
    // The number tells the occasions apart: the tests expect "startup 0" for a launch or a return
    // to the foreground and "startup 1" when the feature introduction is left.
    void startupForType(int type) override { r->note("startup " + std::to_string(type)); }
    RecordedPtr r;
};

struct RecordingScreens final : KSShellScreens {
    explicit RecordingScreens(RecordedPtr r) : r(std::move(r)) {}
    void registerViewControllerURLs() override { r->note("registerViewControllerURLs"); }
    void operatorOnApplicationLaunch(const ui::LaunchOptions&) override { r->note("operatorOnApplicationLaunch"); }
    void openLoginGuideRoot() override { r->note("openLoginGuideRoot"); }
    void openEmptyRoot() override { r->note("openEmptyRoot"); }
    void openDefaultMainRoot() override { r->note("openDefaultMainRoot"); }
    void showLoginGuide() override { r->note("showLoginGuide"); }
    void showIMNavigator() override { r->note("showIMNavigator"); }
    bool hasMainViewController() override { return r->contentLeft.has_value(); }
    std::optional<double> activeContentLeft() override { return r->contentLeft; }
    // The cast cuts the fraction, so 290.0 is noted as "contentLeft 290". The new position is not
    // written back, so contentLeft keeps what the test set.
    void setActiveContentLeft(double left) override { r->note("contentLeft " + std::to_string(int(left))); }
    void revealContentView() override { r->note("revealContentView"); }
    void revealCatalogView() override { r->note("revealCatalogView"); }
    void dismissRootModal() override { r->note("dismissRootModal"); }
    void showNewsFeedTipIcon(int64_t count, const std::string& name) override {
        // Count first, then the dot's name: two tips give "tip 2 kTipsRedDot".
        r->note("tip " + std::to_string(count) + " " + name);
    }
    RecordedPtr r;
};

// Unlike the other recorders, this one changes the shared answers: a value set through it is what
// the next question returns.
struct RecordingSettings final : KSShellSettings {
    explicit RecordingSettings(RecordedPtr r) : r(std::move(r)) {}
    bool featuresShowedValue() override { return r->featuresShown; }
    void setFeaturesShowedValue(bool shown) override {
        // The entry does not carry the value, so a test that cares which one was set has to look
        // at featuresShown.
        r->featuresShown = shown;
        r->note("setFeaturesShowed");
    }
    void showFeatureIntro() override { r->note("showFeatureIntro"); }
    bool isFeatureIntroPresented() override { return r->introPresented; }
    void resetFeatureItemShowedNum() override { r->note("resetFeatureItemShowedNum"); }
    void changeTimeZone() override { r->note("changeTimeZone"); }
    RecordedPtr r;
};

struct RecordingAccounts final : KSShellAccounts {
    explicit RecordingAccounts(RecordedPtr r) : r(std::move(r)) {}
    void continueRegGuide() override { r->note("continueRegGuide"); }
    bool isRegGuiding() override { return r->guiding; }
    void openAuthorize2(const base::Value& query) override {
        // A query key holds a list of values and the first one is taken. A missing key leaves the
        // entry as "authorize2 " with its trailing space, which the URL test relies on. The index
        // is spelled size_t{0} because a bare 0 is also a null pointer constant and could be taken
        // for a key.
        r->note("authorize2 " + std::string(query["client_id"][size_t{0}].asString().value_or("")));
    }
    void dropSingleSignOnScreens() override { r->note("dropSingleSignOnScreens"); }
    RecordedPtr r;
};

struct RecordingAppAuthorize final : KSShellAppAuthorize {
    explicit RecordingAppAuthorize(RecordedPtr r) : r(std::move(r)) {}
    // The question itself is not noted; it shows only through what the delegate opens afterwards.
    // No application id in the query gives nullopt rather than an empty string.
    std::optional<std::string> singleSignOnAppId(const base::Value& query) override {
        if (auto id = query["app_id"][size_t{0}].asString()) {
            return std::string(*id);
        }
        return std::nullopt;
    }
    void openAuthorize1(const base::Value& query) override {
        r->note("authorize1 " + std::string(query["app_id"][size_t{0}].asString().value_or("")));
    }
    RecordedPtr r;
};

struct RecordingContent final : KSShellContent {
    explicit RecordingContent(RecordedPtr r) : r(std::move(r)) {}
    void cleanAllNewsfeedRecords() override { r->note("cleanAllNewsfeedRecords"); }
    RecordedPtr r;
};

struct RecordingChat final : KSShellChat {
    explicit RecordingChat(RecordedPtr r) : r(std::move(r)) {}
    bool isSocketConnected() override { return r->socketConnected; }
    // The tests expect 1 on entering the background and 0 on becoming active again.
    void sendBackgroundOrForegroundMsg(int state) override { r->note("chatState " + std::to_string(state)); }
    void popMessageShowAgain() override { r->note("popMessageShowAgain"); }
    RecordedPtr r;
};

struct RecordingNotifications final : KSShellNotifications {
    explicit RecordingNotifications(RecordedPtr r) : r(std::move(r)) {}
    void registerPushNotification() override { r->note("registerPushNotification"); }
    void loadDeviceToken(const std::string& token) override { r->note("token " + token); }
    // The notice is dropped, so the log proves that one was passed on but not which one.
    void operatorOnBackgroundReceiveLocalNotification(const device::LocalNotification&) override {
        r->note("localNotification");
    }
    void operatorOnBackgroundReceiveRemoteNotification(const base::Value&) override { r->note("remoteNotification"); }
    void registerFriendLocalNotification() override { r->note("registerFriendLocalNotification"); }
    RecordedPtr r;
};

struct RecordingTelemetry final : KSShellTelemetry {
    explicit RecordingTelemetry(RecordedPtr r) : r(std::move(r)) {}
    void installUncaughtExceptionHandler() override { r->note("installUncaughtExceptionHandler"); }
    void reportFirstRun() override { r->note("reportFirstRun"); }
    void uploadActionLog() override { r->note("uploadActionLog"); }
    RecordedPtr r;
};

struct RecordingSplash final : KSShellSplash {
    explicit RecordingSplash(RecordedPtr r) : r(std::move(r)) {}
    void updateSplashResources() override { r->note("updateSplashResources"); }
    void loadSplashAdView() override { r->note("loadSplashAdView"); }
    void splashBackgroundToForeground() override { r->note("splashBackgroundToForeground"); }
    RecordedPtr r;
};

struct RecordingPages final : KSShellPages {
    explicit RecordingPages(RecordedPtr r) : r(std::move(r)) {}
    // A fixed answer that is not noted; the launch test finds it again at the front of the stored
    // user agent.
    std::string webViewUserAgent() override { return "TestAgent/1.0"; }
    void savePageCacheMap() override { r->note("savePageCacheMap"); }
    void dismissFinishedAppModal() override { r->note("dismissFinishedAppModal"); }
    RecordedPtr r;
};

struct RecordingProfiles final : KSShellProfiles {
    explicit RecordingProfiles(RecordedPtr r) : r(std::move(r)) {}
    void openGroupProfile(int64_t id) override { r->note("group " + std::to_string(id)); }
    void openUserHome(int64_t id) override { r->note("home " + std::to_string(id)); }
    RecordedPtr r;
};

struct RecordingEngines final : KSShellEngines {
    explicit RecordingEngines(RecordedPtr r) : r(std::move(r)) {}
    void setupAudio() override { r->note("setupAudio"); }
    void installStyleSheet() override { r->note("installStyleSheet"); }
    RecordedPtr r;
};

// Runs a real delegate inside the shared application object with recorders in place of the
// subsystems above the shell. Constructor and destructor both clear the process-wide settings a
// launch writes, so the tests do not depend on their order.
class LaunchTest : public apitest::ApiFixture {
protected:
    // The fields at the end of the class are initialized before this body runs, so recordHooks()
    // can already hand out recorded_.
    LaunchTest() {
        gfx::Screen::reset();
        KSStartupChain::install(nullptr);
        // A "sid" left by a signed-in launch would break the test that expects none without a
        // member.
        TesselSettings::shareInstance().additionalQuery().clear();
        // With no version stored, a launch counts as a first install and runs no upgrade clean-up,
        // whose entries would otherwise turn up in the compared logs.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KSAppDelegate::kAppVersionKey);
        recordHooks();
    }
    ~LaunchTest() override {
        KSStartupChain::install(nullptr);
        // recordHooks() does not set this hook; it is cleared here so that nothing put there
        // during a test outlives it.
        KCSendQueueNotifyWindow::install(nullptr);
        TesselSettings::shareInstance().additionalQuery().clear();
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KSAppDelegate::kAppVersionKey);
        gfx::Screen::reset();
    }

    ui::Application& app() { return ui::Application::sharedInstance(); }

    // Every subsystem notes what it was asked (and the argument) in `log`; questions answer from the fields
    // below.
    void recordHooks() {
        // The recorders share one record, which gives a single order across subsystems. They also
        // share its ownership, so a hook that stays installed after the fixture is gone still
        // writes to a live object.
        KSStartupChain::install(std::make_shared<RecordingStartup>(recorded_));
        KSShellScreens::install(std::make_shared<RecordingScreens>(recorded_));
        KSShellSettings::install(std::make_shared<RecordingSettings>(recorded_));
        KSShellAccounts::install(std::make_shared<RecordingAccounts>(recorded_));
        KSShellAppAuthorize::install(std::make_shared<RecordingAppAuthorize>(recorded_));
        KSShellContent::install(std::make_shared<RecordingContent>(recorded_));
        KSShellChat::install(std::make_shared<RecordingChat>(recorded_));
        KSShellNotifications::install(std::make_shared<RecordingNotifications>(recorded_));
        KSShellTelemetry::install(std::make_shared<RecordingTelemetry>(recorded_));
        KSShellSplash::install(std::make_shared<RecordingSplash>(recorded_));
        KSShellPages::install(std::make_shared<RecordingPages>(recorded_));
        KSShellProfiles::install(std::make_shared<RecordingProfiles>(recorded_));
        KSShellEngines::install(std::make_shared<RecordingEngines>(recorded_));
    }

    // The part of the log from `first` up to and including `last`.
    Log between(const std::string& first, const std::string& last) const {
        // If `first` is missing, both searches end at the end of the log and the result is empty.
        auto from = std::find(log.begin(), log.end(), first);
        auto to = std::find(from, log.end(), last);
        // If `last` is missing, the rest of the log is returned, so a comparison fails and shows
        // what came instead. The + 1 keeps `last` itself in the result.
        return to == log.end() ? Log(from, log.end()) : Log(from, to + 1);
    }
    bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    // Goes through the application object rather than calling the delegate, so the window, the
    // application state and later events such as enterBackground() belong to this delegate.
    std::shared_ptr<KSAppDelegate> launch(const ui::LaunchOptions& options = {}) {
        auto delegate = KSAppDelegate::create();
        app().launch(delegate, options);
        return delegate;
    }
    // Restarts the member object directly instead of going through the application's own sign-out.
    static void signOutLocally() { testsupport::restart<KCMainUser>(); }

    // Must stay above the references below: fields are initialized in declaration order, and these
    // bind into the object made here. For the same reason the pointer must not be given another
    // record later, or the references would still mean the old one.
    RecordedPtr recorded_ = std::make_shared<Recorded>();
    Log& log = recorded_->log;
    bool& featuresShown = recorded_->featuresShown;
    bool& guiding = recorded_->guiding;
    bool& introPresented = recorded_->introPresented;
    bool& socketConnected = recorded_->socketConnected;
    std::optional<double>& contentLeft = recorded_->contentLeft;
};

TEST_F(LaunchTest, WithoutAMemberTheLoginGuideOpensOverTheThreeOverlays) {
    // Has to come before the launch, which picks its first screen by whether a member is signed
    // in.
    signOutLocally();
    auto delegate = launch();

    // The whole log is compared, so this also proves that no "startup 0" is noted: the chain does
    // not run without a member.
    EXPECT_EQ(log, (Log{"installUncaughtExceptionHandler", "setupAudio", "installStyleSheet",
                        "registerViewControllerURLs", "reportFirstRun", "openLoginGuideRoot", "loadSplashAdView",
                        "splashBackgroundToForeground", "registerPushNotification"}));
    // The cover and the chat notice have windows of their own, but the main window must stay the
    // key window.
    EXPECT_EQ(app().keyWindow(), delegate->window());
    EXPECT_EQ(delegate->window()->frame(), gfx::Screen::bounds());
    EXPECT_EQ(delegate->appStartUpType(), KSAppDelegate::kColdLaunch);

    // The brightness cover lies over everything, takes no touch and starts clear.
    const auto cover = delegate->coverWindow();
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->isHidden());
    EXPECT_EQ(cover->windowLevel(), ui::kWindowLevelStatusBar);
    EXPECT_FALSE(cover->isUserInteractionEnabled());
    // Only the window is a strip 20 high; the view inside it, checked next, has the size of the
    // whole screen and reaches beyond the window's frame.
    EXPECT_EQ(cover->frame(), gfx::Rect(0, 0, 320, 20));
    EXPECT_EQ(cover->coverView()->frame(), gfx::Screen::bounds());
    EXPECT_DOUBLE_EQ(cover->coverView()->alpha(), 0.0);
    cover->setCoverAlpha(0.4);
    EXPECT_DOUBLE_EQ(cover->coverView()->alpha(), 0.4);
    EXPECT_EQ(delegate->chatNotifyWindow()->frame(), gfx::Rect(0, 0, 320, 20));

    const std::string version = KCConfig::globalConfig()->version();
    // The agent string is the page subsystem's answer, a space, then the client name with the
    // running version.
    EXPECT_EQ(base::UserDefaults::standardUserDefaults().stringForKey(KSAppDelegate::kUserAgentKey),
              "TestAgent/1.0 KelVoriPhone/" + version);
    const base::Dictionary& query = TesselSettings::shareInstance().additionalQuery();
    EXPECT_EQ(query.find("os_version").asString(), device::Device::systemName() + device::Device::systemVersion());
    EXPECT_EQ(query.find("client_info").asString(), KCConfig::globalConfig()->clientInfo());
    // Without a ticket the key is absent altogether, not present with an empty value.
    EXPECT_FALSE(query.contains("sid"));
}

TEST_F(LaunchTest, ASignedInMemberStartsTheChainAndGoesWhereTheFlagsSay) {
    struct Case {
        const char* name;
        bool newUser;
        bool featuresShown;
        Log expected;
    };
    // The first row has featuresShown set and still expects the registration guide, so being a new
    // user is decided before the introduction flag is looked at.
    const Case cases[] = {
        {"new member", true, true, {"updateSplashResources", "startup 0", "continueRegGuide", "loadSplashAdView"}},
        {"introduction shown",
         false,
         true,
         {"updateSplashResources", "startup 0", "operatorOnApplicationLaunch", "loadSplashAdView"}},
        {"introduction not shown",
         false,
         false,
         {"updateSplashResources", "startup 0", "openEmptyRoot", "showFeatureIntro", "loadSplashAdView"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application object makes each pass a cold launch instead of a second launch in
        // one that is already running.
        testsupport::restart<ui::Application>();
        log.clear();
        // The flag, the new-user mark and the ticket are set before launch() because the launch
        // reads them to choose the screen.
        featuresShown = c.featuresShown;
        KCMainUser::sharedInstance()->setCheckIsNewUser(c.newUser);
        KCMainUser::sharedInstance()->setTicket("ticket-1");
        auto delegate = launch();
        // Cuts out the engine set-up before the member's part and the entries after the splash,
        // which do not differ between the rows.
        EXPECT_EQ(between("updateSplashResources", "loadSplashAdView"), c.expected);
        EXPECT_EQ(app().keyWindow(), delegate->window());
        // The ticket set above comes back as "sid" in the query added to requests.
        EXPECT_EQ(TesselSettings::shareInstance().additionalQuery().find("sid").asString(), "ticket-1");
        // A cold launch does not run the chain a second time when it becomes active.
        EXPECT_EQ(std::count(log.begin(), log.end(), "startup 0"), 1);
    }
}

TEST_F(LaunchTest, LeavingTheFeatureIntroductionOpensTheMainScreenAndRunsTheChainAfterSignIn) {
    featuresShown = false;
    auto delegate = launch();
    // Drops the launch entries, so what follows is the work of startExperience() alone.
    log.clear();
    delegate->startExperience();
    EXPECT_EQ(log,
              (Log{"setFeaturesShowed", "openDefaultMainRoot", "popMessageShowAgain", "startup 1", "showIMNavigator"}));
    // The log shows only that the setter was called; this shows that it was called with true.
    EXPECT_TRUE(featuresShown);
}

TEST_F(LaunchTest, TheUpgradeCleanUpRunsOncePerNewVersion) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const std::string running = KCConfig::globalConfig()->version();
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool cleansUp;
        // An update is on disk before its clean-up starts; a first install, with nothing to lose, does not wait
        // for the disk: its value is written behind.
        bool onDiskAtOnce;
    };
    // Traced by row: no stored version is written but cleans nothing; the running version changes
    // nothing; "0.0.1" differs from the running version, so the stored notices are reset and the
    // records cleaned.
    const Case cases[] = {{"first install", std::nullopt, false, false},
                          {"same version", running, false, true},
                          {"update", "0.0.1", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        if (c.stored) {
            defaults.setObject(base::Value(*c.stored), KSAppDelegate::kAppVersionKey);
        } else {
            defaults.removeObjectForKey(KSAppDelegate::kAppVersionKey);
        }
        // Puts the starting state on disk first, so the later look at the file cannot find a value
        // from the previous row.
        ASSERT_TRUE(defaults.synchronize());
        // Called on a delegate that was never launched, so the log holds only what the version
        // check asks for.
        KSAppDelegate::create()->checkVersion();
        EXPECT_EQ(defaults.stringForKey(KSAppDelegate::kAppVersionKey), running);
        EXPECT_EQ(logged("resetFeatureItemShowedNum"), c.cleansUp);
        EXPECT_EQ(logged("cleanAllNewsfeedRecords"), c.cleansUp);
        // A second object on the same file sees what is on disk, not what the shared one holds in
        // memory. For the first install it finds nothing, which differs from the running version
        // and gives the expected false; for the same version it finds what was synchronized above.
        EXPECT_EQ(base::UserDefaults(defaults.file()).stringForKey(KSAppDelegate::kAppVersionKey) == running,
                  c.onDiskAtOnce);
    }
}

TEST_F(LaunchTest, CleanUpSortsTheStoredNoticesIntoListsAndRedDots) {
    // Replaces the recorder for this test with plain rules: 1 is a friend request; 2, 3 and 543
    // are messages; of these only 3 is a tips type. It shows that 543 reaches the tips list
    // without being a tips type.
    struct NoticeTypes final : KSShellNotifications {
        bool isSupportFriendsRequestMessage(int type) override { return type == 1; }
        bool isSupportMessage(int type) override { return type == 2 || type == 3 || type == 543; }
        bool isTipsMessage(int type) override { return type == 3; }
    };
    KSShellNotifications::install(std::make_shared<NoticeTypes>());
    // An older tip, stored beforehand to show that the clean-up adds to the list and does not
    // replace it.
    KCDataPersistenceAssistant::saveTipsList(base::Value(base::Array{base::Dictionary{{"type", 543}, {"id", "old"}}}));
    // A reply dot with no notice behind it; it must be gone afterwards, since the reply dots are
    // built anew from the stored list.
    KCDataPersistenceAssistant::sharedInstance()->addRedDotValueWithArray(
        base::Array{base::Value("99:")}, KCDataPersistenceAssistant::kRedDotReplyMessage);
    // One entry per path through the sorting. The third has its type as the text "2" and must be
    // treated like the number.
    KCDataPersistenceAssistant::saveReplyMessageList(base::Value(base::Array{
        base::Dictionary{{"type", 1}, {"user_id", 7}},                      // friend request
        base::Dictionary{{"type", 1}, {"user_id", 8}, {"processed", true}}, // answered: no dot
        base::Dictionary{{"type", "2"}, {"source_id", 20}},                 // reply
        base::Dictionary{{"type", 2}, {"source_id", 21}, {"likeMsg", 1}},   // a like: tips
        base::Dictionary{{"type", 3}, {"source_id", 30}},                   // tips type
        base::Dictionary{{"type", 543}, {"source_id", 40}, {"processed", true}},
    }));

    KSAppDelegate::create()->cleanUpOldNotify();

    const auto assistant = KCDataPersistenceAssistant::sharedInstance();
    // Sorted because only the set of dots matters here, not the order in which the store returns
    // them.
    auto dots = [&](int type) {
        std::vector<std::string> texts;
        for (const auto& value : assistant->getRedDotValueArray(type).asArray()) {
            texts.emplace_back(value.asString().value_or(""));
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    // A dot is the id followed by a colon. User 7 is unanswered and gives "7:"; user 8 is
    // processed and gives none.
    EXPECT_EQ(dots(KCDataPersistenceAssistant::kRedDotFriendRequest), (std::vector<std::string>{"7:"}));
    // The old reply dots are removed on the store's queue; a marker queued behind that work shows it is done.
    assistant->addRedDotValue("marker:", KCDataPersistenceAssistant::kRedDotChat);
    ASSERT_TRUE(runUntil([&] { return !dots(KCDataPersistenceAssistant::kRedDotChat).empty(); }));
    EXPECT_EQ(dots(KCDataPersistenceAssistant::kRedDotReplyMessage), (std::vector<std::string>{"20:"}));
    // Source 21 is here because of its like, source 30 because of its type. Source 40 is
    // processed, so it has no dot although it is moved to the tips list.
    EXPECT_EQ(dots(KCDataPersistenceAssistant::kRedDotTips), (std::vector<std::string>{"21:", "30:"}));

    // Likes and type 543 go to the tips list, ahead of the tips stored before; the rest stay replies.
    const base::Value tips = KCDataPersistenceAssistant::getTipsList();
    // Two moved notices, 21 and 40, plus the one stored before make three.
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_EQ(tips[size_t{0}]["source_id"].asInt64(), 21);
    EXPECT_EQ(tips[size_t{1}]["source_id"].asInt64(), 40);
    EXPECT_EQ(tips[size_t{2}]["id"].asString(), "old");
    // Six stored notices less the two moved leave four: users 7 and 8 and sources 20 and 30.
    // Source 30 has a tips dot yet stays in the reply list, so the dot and the list are decided
    // separately.
    EXPECT_EQ(KCDataPersistenceAssistant::getReplyMessageList().size(), 4u);
}

TEST_F(LaunchTest, ProfileAndGroupLinksOpenTheirPagesAndTheRestIsSignOn) {
    struct Case {
        std::string url;
        int64_t uid;
        Log opened;
        int32_t startUpType;
    };
    const Case cases[] = {
        {"kelvor://profile?uid=123", 123, {"home 123"}, KSAppDelegate::kColdLaunch},
        {"kelvor://group?uid=77", 77, {"group 77"}, KSAppDelegate::kColdLaunch},
        // More than one parameter reads as id 0: a sign-on request without an application id opens nothing.
        {"kelvor://profile?uid=123&x=1", 0, {"dismissRootModal"}, KSAppDelegate::kFromSingleSignOn},
        {"kelvor://profile?id=123", 0, {"dismissRootModal"}, KSAppDelegate::kFromSingleSignOn},
        {"kelvorios://", 0, {"dismissRootModal"}, KSAppDelegate::kFromSingleSignOn},
        // The whole URL is split, so the first key is glued to the scheme and path: each form starts with the
        // parameter whose glued key it reads.
        {"kelvorios://authorize?scope=all&client_id=abc",
         0,
         {"dismissRootModal", "authorize2 abc"},
         KSAppDelegate::kFromSingleSignOn},
        {"kelvorios://authorize?client_id=abc",
         0,
         {"dismissRootModal", "authorize2 "},
         KSAppDelegate::kFromSingleSignOn},
        {"kelvoriphone://authorize?api_key=k&app_id=900&app_secretkey=s",
         0,
         {"dismissRootModal", "authorize1 900"},
         KSAppDelegate::kFromSingleSignOn},
        {"kelvorsso://login?app_id=900&redirect=a%20b", 0, {"dismissRootModal"}, KSAppDelegate::kFromSingleSignOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(KSAppDelegate::getUid(c.url), c.uid);
        // The start-up type is kept by the delegate, so each link needs a new launch; otherwise a
        // sign-on link would leave its type for the next row.
        testsupport::restart<ui::Application>();
        auto delegate = launch();
        delegate->setRootNavViewController(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
        log.clear();
        // True is expected for every row, including the links that open nothing.
        EXPECT_TRUE(app().receiveOpenURL(c.url, "com.example.other"));
        // Profile and group links leave the root modal alone; only the sign-on links close it
        // first.
        EXPECT_EQ(log, c.opened);
        EXPECT_EQ(delegate->appStartUpType(), c.startUpType);
    }
}

// The order of events matters: the URL arrives between entering the foreground and becoming
// active, and the type it sets is what the last step looks at.
TEST_F(LaunchTest, AfterASignOnRequestBecomingActiveSkipsTheForegroundWork) {
    auto delegate = launch();
    app().enterBackground();
    // Opened by another application: back to the foreground, the URL, then active.
    app().enterForeground();
    app().receiveOpenURL("kelvorios://", "");
    // Cleared after the URL, so the "dismissRootModal" it causes is not counted as work of
    // becoming active.
    log.clear();
    app().becomeActive();
    EXPECT_EQ(delegate->appStartUpType(), KSAppDelegate::kFromSingleSignOn);
    // An ordinary return would also note "startup 0", "updateSplashResources" and more; here only
    // the splash is told.
    EXPECT_EQ(log, (Log{"splashBackgroundToForeground"}));
}

TEST_F(LaunchTest, BackgroundSavesBadgesAndHoldsATaskThatSavesTheQueueOnExpiry) {
    auto delegate = launch();
    app().setApplicationIconBadgeNumber(5);
    log.clear();
    app().enterBackground();
    EXPECT_EQ(log, (Log{"uploadActionLog", "dropSingleSignOnScreens", "dismissFinishedAppModal", "savePageCacheMap",
                        "chatState 1"}));
    // The 5 set above must give way to the count the store works out, not merely be kept.
    EXPECT_EQ(app().applicationIconBadgeNumber(), KCDataPersistenceAssistant::getAppIconBadgeNumber());
    const auto task = delegate->taskID();
    EXPECT_NE(task, ui::kInvalidBackgroundTask);

    // One past the time allowed, so the expiry handler is due; runUntilIdle() then lets it finish
    // before the task id is read.
    advanceBy(ui::Application::kBackgroundTaskTime + 1);
    runUntilIdle();
    EXPECT_EQ(delegate->taskID(), ui::kInvalidBackgroundTask);

    // Without a member: badge 0 and no task.
    signOutLocally();
    // The application has to leave the background first, or the second enterBackground() would not
    // be a change of state.
    app().becomeActive();
    app().setApplicationIconBadgeNumber(3);
    app().enterBackground();
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
    EXPECT_EQ(delegate->taskID(), ui::kInvalidBackgroundTask);
}

TEST_F(LaunchTest, ReturningToTheForegroundResetsTheHostAndRepairsAHalfOpenContent) {
    auto delegate = launch();
    struct Case {
        const char* name;
        std::optional<double> left;
        bool guiding;
        Log repair;
    };
    // The row 100 is pushed on to 290 and the content revealed, while 200 goes to the catalog, so
    // the turning point lies between them. At 290 there is nothing to repair. Without a main
    // screen the default one is opened, unless the registration guide is running.
    const Case cases[] = {
        {"slid a little", 100.0, false, {"contentLeft 290", "revealContentView"}},
        {"slid most of the way", 200.0, false, {"revealCatalogView"}},
        {"fully open", 290.0, false, {}},
        {"no main screen", std::nullopt, false, {"openDefaultMainRoot"}},
        {"no main screen while guiding", std::nullopt, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contentLeft = c.left;
        guiding = c.guiding;
        // All rows share one launch, so each goes to the background again to make becoming active
        // count as a return.
        app().enterBackground();
        const auto config = KCConfig::globalConfig();
        const std::string standard = config->apiURL();
        // Moves the host away from the standard one; becoming active must put back the address
        // remembered in the line above.
        config->setApiURL("http://10.0.0.9:8080/api");
        socketConnected = true;
        // Drops the entries of entering the background, which the test above covers.
        log.clear();
        app().becomeActive();
        EXPECT_EQ(config->apiURL(), standard);
        EXPECT_EQ(delegate->appStartUpType(), KSAppDelegate::kFromBackground);
        // Still 1 on the fifth pass, so a return starts the counter afresh instead of adding to
        // it.
        EXPECT_EQ(KSAppContext::shareAppContext()->webCounterSinceApplicationLoaded(), 1);
        EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
        EXPECT_EQ(delegate->taskID(), ui::kInvalidBackgroundTask);
        // The fixed part comes first and the repair last: the screens are touched only after the
        // chain and the stored messages have been dealt with.
        const Log expected = [&] {
            Log all{"dismissFinishedAppModal",
                    "splashBackgroundToForeground",
                    "chatState 0",
                    "updateSplashResources",
                    "startup 0",
                    "registerFriendLocalNotification",
                    "popMessageShowAgain"};
            all.insert(all.end(), c.repair.begin(), c.repair.end());
            return all;
        }();
        EXPECT_EQ(log, expected);
    }
}

TEST_F(LaunchTest, TheIntroductionStillShowingKeepsTheContentAsItIs) {
    // Both flags are set before the launch: one makes it choose the introduction, the other
    // answers that it is still on screen when the application returns.
    featuresShown = false;
    introPresented = true;
    auto delegate = launch();
    app().enterBackground();
    log.clear();
    app().becomeActive();
    // No chain without the introduction, and nothing opens under it.
    EXPECT_FALSE(logged("startup 0"));
    // contentLeft is empty here, which would otherwise open the default main screen as in the "no
    // main screen" row above.
    EXPECT_FALSE(logged("openDefaultMainRoot"));
    EXPECT_TRUE(logged("popMessageShowAgain"));
}

TEST_F(LaunchTest, DeliveredNotificationsAreActedOnOnlyWhenTheUserOpenedThem) {
    const base::Value payload(base::Dictionary{{"type", "12"}, {"aps", base::Dictionary{}}});
    ui::LaunchOptions options;
    // The type is a number here and text in the payload above; pushType() gives text for both, "9"
    // and "12".
    options.remoteNotification = base::Value(base::Dictionary{{"type", 9}});
    auto delegate = launch(options);
    EXPECT_EQ(delegate->pushType(), "9");

    log.clear();
    // The application is in front, so the notice has not been tapped: the type stays "9" and
    // nothing is noted.
    app().receiveRemoteNotification(payload); // active
    EXPECT_EQ(delegate->pushType(), "9");
    EXPECT_TRUE(log.empty());

    app().resignActive(); // inactive: the user tapped the notice
    log.clear();
    // Hidden on purpose, so the check below proves that opening a notice brings the status bar
    // back.
    app().setStatusBarHidden(true);
    app().receiveRemoteNotification(payload);
    EXPECT_EQ(delegate->pushType(), "12");
    EXPECT_FALSE(app().isStatusBarHidden());
    // The root modal goes first, so that the screen the notice leads to is not opened beneath it.
    EXPECT_EQ(log, (Log{"dismissRootModal", "remoteNotification"}));

    log.clear();
    app().receiveLocalNotification(device::LocalNotification{});
    EXPECT_EQ(log, (Log{"dismissRootModal", "localNotification"}));

    delegate->didRegisterForRemoteNotifications(app(), base::Bytes{0x0a, 0xff, 0x00, 0x42});
    // Two lowercase digits per byte, leading zeros kept: 0x0a gives "0a" and 0x00 gives "00".
    // Without the padding the token would read "aff042".
    EXPECT_EQ(log.back(), "token 0aff0042");
}

TEST_F(LaunchTest, RedDotsReachTheNewsFeedTipWithTheirCount) {
    auto delegate = launch();
    const auto assistant = KCDataPersistenceAssistant::sharedInstance();
    // The notification carries the dot's name as a shared string, so it stays alive until the main
    // loop delivers it.
    auto post = [](std::string name) {
        base::NotificationCenter::defaultCenter().post(kNavRedDotNotification, std::make_shared<std::string>(name));
    };
    log.clear();
    // Posted from the store's queue: the delegate hears it on the main loop (it checks that it runs there).
    assistant->addRedDotValueWithArray(base::Array{base::Value("5:"), base::Value("6:")},
                                       KCDataPersistenceAssistant::kRedDotTips);
    // Two waits in this order: first the store's queue finishes and posts, then the main loop
    // delivers what was posted. The other way round the loop could go idle before anything
    // arrived.
    KCDataPersistenceAssistant::drainBackgroundWorkForTesting();
    runUntilIdle();
    EXPECT_EQ(log, (Log{"tip 2 kTipsRedDot"}));
    log.clear();
    post(std::string(kMessageRedDot));
    runUntilIdle();
    // No message or friend-request dot: the tips count, under the tips name.
    EXPECT_EQ(log, (Log{"tip 2 kTipsRedDot"}));

    assistant->addRedDotValueWithArray(base::Array{base::Value("9:")},
                                       KCDataPersistenceAssistant::kRedDotFriendRequest);
    KCDataPersistenceAssistant::drainBackgroundWorkForTesting();
    runUntilIdle();
    // Adding the friend-request dot posts a notice of its own; its entry is dropped so that only
    // the message post is checked.
    log.clear();
    post(std::string(kMessageRedDot));
    runUntilIdle();
    // The count is 1, not 3: once there is a friend-request dot, the two tips are no longer
    // counted and the message name is kept.
    EXPECT_EQ(log, (Log{"tip 1 kMessageRedDot"}));

    // The chat dot counts unread chat messages; none without the chat services.
    log.clear();
    post(std::string(kChatRedDot));
    runUntilIdle();
    EXPECT_EQ(log, (Log{"tip 0 kChatRedDot"}));
}

TEST_F(LaunchTest, TheModalStackIsOnTheMainWindowAndStartsEmptyAtEveryLaunch) {
    auto delegate = KSAppDelegate::create();
    // Presented before there is a launch, to show that the stack accepts a controller early and
    // that the launch then empties it.
    delegate->presentModelViewController(std::make_shared<ui::ViewController>(), KSModalViewStack::kNone);
    EXPECT_EQ(delegate->modalStack()->viewControllers().size(), 1u);
    app().launch(delegate);
    EXPECT_EQ(delegate->currentModelViewContrller(), nullptr);

    delegate->presentModelViewController(std::make_shared<ui::ViewController>(), KSModalViewStack::kSlideUp);
    const auto shown = delegate->currentModelViewContrller();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->view()->superview(), delegate->window());
    // Lets the slide finish, so the dismissal acts on a settled screen and not on a running
    // animation.
    advanceBy(KSModalViewStack::kDuration);
    delegate->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
    // With kNone the view has left the window as soon as the call returns; no time is advanced in
    // between.
    EXPECT_EQ(shown->view()->superview(), nullptr);
    EXPECT_EQ(delegate->currentModelViewContrller(), nullptr);
}

TEST_F(LaunchTest, TheMemoryLineShowsUseFreeAndPeakInKilobytes) {
    auto delegate = KSAppDelegate::create();
    delegate->refreshMemoryMonitor();
    const auto window = delegate->memoryMonitorWnd();
    ASSERT_NE(window, nullptr);
    // A strip 20 high along the bottom, from 460 to 480.
    EXPECT_EQ(window->frame(), gfx::Rect(0, 460, 320, 20));
    EXPECT_EQ(window->windowLevel(), ui::kWindowLevelStatusBar);
    EXPECT_FALSE(window->isHidden());
    // The first refresh made the window; a second must update that same one and not lay another
    // over it.
    delegate->refreshMemoryMonitor();
    EXPECT_EQ(delegate->memoryMonitorWnd(), window);

    double used = 0, free = 0, peak = 0;
    const std::string text = delegate->memoryMonitorLabel()->text();
    // sscanf returns the number of values it read, so 3 means the text matched through the last
    // number. The text is printed if it did not.
    ASSERT_EQ(std::sscanf(text.c_str(), "used:%lfkb free:%lfkb peak:%lfkb", &used, &free, &peak), 3) << text;
    EXPECT_GT(used, 0);
    EXPECT_GE(peak, used);
    // The label shows kilobytes and memoryPeak() counts bytes. The allowed difference is 0.05 kb,
    // or 51.2 bytes, which is the most that rounding to one decimal can lose.
    EXPECT_NEAR(peak * 1024, static_cast<double>(delegate->memoryPeak()), 0.05 * 1024);
    EXPECT_EQ(delegate->memoryMonitorLabel()->frame().height(), 20);
}

TEST_F(LaunchTest, NoticesOfTheShellReachTheirHooks) {
    auto delegate = launch();
    log.clear();
    auto& center = base::NotificationCenter::defaultCenter();
    // The log is checked without running the main loop, so these three must be handled during the
    // post itself, unlike the red dots, and in the order posted.
    center.post(kNotificationShowLoginGuide);
    center.post(kFeatureIntroNotification);
    center.post(kSystemTimeZoneDidChangeNotification);
    EXPECT_EQ(log, (Log{"showLoginGuide", "showFeatureIntro", "changeTimeZone"}));
}

TEST_F(LaunchTest, TheAppCentreCountIsAskedWithTheSessionAndFailsQuietly) {
    auto delegate = launch();
    // The launch sends the request without waiting for it, so the test runs the loop until the
    // server has seen it.
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("app/getCount").has_value(); }));
    const auto request = *server.lastRequest("app/getCount");
    EXPECT_EQ(request.params.get("os"), "1");
    EXPECT_EQ(request.params.get("session_key"), session.sessionKey);
    // Lets the answer be handled first; otherwise the two checks below would pass merely because
    // nothing had come back yet.
    settle();
    EXPECT_TRUE(shown->headsUps().empty());
    EXPECT_TRUE(shown->alerts().empty());
}

} // namespace
