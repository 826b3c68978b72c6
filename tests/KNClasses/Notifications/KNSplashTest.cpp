// Splash pages against the stand-in: the list downloads and unpacks its packages with the member's data
// filled in (escaped), a package that leaves its folder is refused, the notices keep the quiet hours and the
// blacklist, and a later activation shows the latest-starting splash, whose timer closes only itself.

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/KNSplashManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Notifications/KNNotificationManager.h"
#include "KNClasses/Notifications/KNSplashViewController.h"
#include "KNClasses/Notifications/Module/NotificationsModule.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "tests/KCCommon/NetworkSettle.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/FileManager.h"
#include "platform/device/LocalNotificationCenter.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t kSplashMember = 200000001;
// 2026-03-01 08:00 in Shanghai: inside the stand-in's splash windows, before its announced times.
constexpr double kSplashMarch1At8 = 1772323200;

// A file that cannot be read gives an empty text, so a missing page fails the text checks instead
// of crashing the test.
std::string splashPageText(const std::filesystem::path& file) {
    const auto bytes = base::AtomicFile::read(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Runs the whole app against a local server, with the zone, the clock and the notification center
// under control. Most of the state involved is shared by the process, so what the constructor and
// SetUp change is largely undone in the destructor.
class SplashTest : public testsupport::ScreensTest {
protected:
    // The zone and the clock are set before SetUp() launches the app, so nothing started there
    // sees the machine's real time. The old zone is kept for the destructor.
    SplashTest() {
        zone = base::Date::deviceTimeZone();
        EXPECT_TRUE(base::Date::setDeviceTimeZone("Asia/Shanghai"));
        clock().setNow(kSplashMarch1At8);
        device::LocalNotificationCenter::reset();
    }
    // The manager goes first so that it starts nothing new, then requests, server and workers come
    // to rest. Work still queued on the main loop runs before the notices are reset, because it
    // could schedule more of them.
    ~SplashTest() override {
        KNSplashManager::destory();
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        device::LocalNotificationCenter::reset();
        KCConfig::setGlobalConfig(nullptr);
        base::Date::setDeviceTimeZone(zone);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    void SetUp() override {
        ASSERT_TRUE(server.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(),
               1);
        auto config = std::make_shared<KCConfig>();
        config->setDeviceModel("iPhone4,1");
        KCConfig::setGlobalConfig(config);
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        // The app must be running before a splash is asked for, because shownSplash() looks for
        // the current screen through the app delegate.
        ASSERT_TRUE(app().launch(KSAppDelegate::create()));
        KSAppDelegate::sharedInstance()->window()->makeKeyAndVisible();
        NotificationsModule::install();
        // The pages' links are built on this host, which is why the first test looks for
        // m.kelvor.com in the unpacked page.
        TesselSettings::shareInstance().setDefaultHost(std::string("m.kelvor.com"));
        const auto session = server.signIn(kSplashMember);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(kSplashMember);
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        // The angle brackets here and the ampersand in the head address are there to be escaped:
        // put into a page unescaped, they would be read as markup.
        user->setUserName(std::string("王<小>明"));
        user->setHeadurl(std::optional<std::string>("http://img.kelvor.com/head/1.jpg?a=1&b=2"));
    }

    // One pass is not enough, since a handled reply can start the next request: the list leads to
    // packages, and a package leads to a report back to the server. Four rounds let such a chain
    // run out.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(netvanetest::settleNetwork());
            runUntilIdle();
        }
    }
    // Fetches the list and waits until its packages are unpacked.
    void fetch() {
        // Two reports are awaited because the server's list leads to two downloaded packages,
        // 13200 and 13201. The report may arrive before the last local work is finished, hence the
        // settle() after it. The text after the check is built only on failure. A failure ends
        // this helper but not the test that called it.
        KNSplashManager::sharedInstance()->updateSplashResources();
        ASSERT_TRUE(runUntil([&] { return callsOf("activity/splashDownloaded") >= 2; })) << [&] {
            std::string seen;
            for (const auto& request : server.requests()) {
                seen += request.method + request.target + " " + std::to_string(request.errorCode) + "; ";
            }
            return seen + " ids " + std::to_string(KNSplashManager::sharedInstance()->splashIdArray().size()) +
                   " url " +
                   NSDictionaryKNAdditions::stringForKey(
                       KNSplashManager::sharedInstance()->splashConfigDic().find("13200"), "file_url", "?");
        }();
        settle();
    }
    size_t callsOf(std::string_view method) const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }
    // Gives the fire times in the order in which the center lists them, so a comparison with a
    // whole vector also checks that order. A notice without a fire time counts as 0 instead of
    // being dropped.
    static std::vector<double> scheduledOfKind(int kind) {
        std::vector<double> fires;
        for (const auto& notice : device::LocalNotificationCenter::scheduled()) {
            if (notice.userInfo["KNLocalNotificationKey"].asInt64() == kind) {
                fires.push_back(notice.fireDate.value_or(0));
            }
        }
        return fires;
    }
    // Null covers three situations: the current screen is no navigation controller, its stack is
    // empty, or its first screen is not a splash. Tests therefore use it both to find a splash and
    // to check that none is on top.
    std::shared_ptr<KNSplashViewController> shownSplash() const {
        const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
            KSAppDelegate::sharedInstance()->currentModelViewContrller());
        return navigation && !navigation->viewControllers().empty()
                   ? std::dynamic_pointer_cast<KNSplashViewController>(navigation->viewControllers().front())
                   : nullptr;
    }

    server::StandInServer server;
    std::string zone;
};

TEST_F(SplashTest, TheListUnpacksEachPackageWithTheMembersDataEscaped) {
    fetch();
    const auto manager = KNSplashManager::sharedInstance();
    // Three ids are listed although two packages are checked below: being listed does not mean
    // that a splash has files to show.
    EXPECT_EQ(manager->splashIdArray().size(), 3u);
    for (const char* id : {"13200", "13201"}) {
        ASSERT_TRUE(manager->isSplashExistWithId(id)) << id;
        // The zip lies directly in the member's document folder under the bare id, apart from the
        // folder it is unpacked into.
        EXPECT_FALSE(base::FileManager::fileExists(KCMainUser::sharedInstance()->userDocumentPath() / id))
            << "the zip goes once unpacked";
    }
    const std::string page = splashPageText(KNSplashManager::splashFolder("13200") / "index.html");
    EXPECT_NE(page.find("亲爱的王&lt;小&gt;明"), std::string::npos) << page;
    EXPECT_NE(page.find("http://img.kelvor.com/head/1.jpg?a=1&amp;b=2"), std::string::npos);
    EXPECT_NE(page.find("<title>13200</title>"), std::string::npos);
    EXPECT_NE(page.find("http://m.kelvor.com/activity/13200"), std::string::npos);
    EXPECT_NE(page.find("订阅：TRUE"), std::string::npos);
    EXPECT_EQ(server.lastRequest("activity/getSplashListByAbility")->params.value("client_ability"), "3");

    // 13201 is announced at its two times and on three days at noon; the quiet hours are off.
    EXPECT_EQ(scheduledOfKind(KNSplashManager::kServerSplashKind),
              (std::vector<double>{1906257600, 1906286400, 1906344000, 1906430400, 1906516800}));

    // The same list again downloads nothing more.
    const size_t downloads = callsOf("activity/splashDownloaded");
    // Waiting for the second list request and then settling gives an unwanted download time to
    // show up; comparing at once would pass too early.
    manager->updateSplashResources();
    ASSERT_TRUE(runUntil([&] { return callsOf("activity/getSplashListByAbility") == 2; }));
    settle();
    EXPECT_EQ(callsOf("activity/splashDownloaded"), downloads);
}

TEST_F(SplashTest, APackageLeavingItsFolderOrCutShortIsRefused) {
    // The packages' addresses are put into a made-up list reply, and they need the port this
    // server was given.
    const std::string image = "http://127.0.0.1:" + std::to_string(server.port(server::Endpoint::Image));
    server.failNext("activity/getSplashListByAbility",
                    server::Fault::body(R"({"splash_list":[{"splash_id":13300,"level":"H","status":1,)"
                                        R"("file_url":")" +
                                        image +
                                        R"(/splash/13300leaving.zip"},)"
                                        R"({"splash_id":"../13301","file_url":")" +
                                        image + R"(/splash/13301.zip"}]})"));
    KNSplashManager::sharedInstance()->updateSplashResources();
    // One report is enough here: 13300 is fetched and reported even though it is not unpacked, and
    // the entry with a path for an id is dropped before that.
    ASSERT_TRUE(runUntil([&] { return callsOf("activity/splashDownloaded") >= 1; }));
    settle();
    const auto manager = KNSplashManager::sharedInstance();
    // The id stays in the list while the next check finds no usable splash for it, so code that
    // shows a splash has to ask isSplashExistWithId() and not just look at the list.
    EXPECT_EQ(manager->splashIdArray(), std::vector<std::string>{"13300"}) << "an id that is no number is left out";
    EXPECT_FALSE(manager->isSplashExistWithId("13300"));
    const auto user = KCMainUser::sharedInstance()->userDocumentPath();
    // The file is looked for in the splash folder and in the member's folder above it, the places
    // where an entry climbing out of its own folder could land.
    EXPECT_FALSE(base::FileManager::fileExists(user / "splash" / "escaped.html"));
    EXPECT_FALSE(base::FileManager::fileExists(user / "escaped.html"));
    EXPECT_TRUE(base::FileManager::fileExists(user / "13300")) << "the refused zip stays";

    // A reply of the wrong shape changes nothing.
    server.failNext("activity/getSplashListByAbility", server::Fault::body(R"({"splash_list":"13200"})"));
    manager->updateSplashResources();
    ASSERT_TRUE(runUntil([&] { return callsOf("activity/getSplashListByAbility") == 2; }));
    settle();
    EXPECT_EQ(manager->splashIdArray(), std::vector<std::string>{"13300"});
}

TEST_F(SplashTest, NoticesKeepTheQuietHoursAndTheBlacklistIsASet) {
    // This window runs over midnight, so a plain check for start <= time < end would find nothing
    // quiet. 23:00 is refused and 22:59 allowed, while 09:30 still counts as quiet although the
    // end is set to 09:00; 10:00 is free again.
    KNSettingManager::setAntiDisturbValue(true);
    KNSettingManager::setAntiDisturbTimeValue({"23:00", "09:00"});
    const auto at = [](const char* text) {
        return base::Date::parse(std::string("2026-03-02 ") + text, "yyyy-MM-dd HH:mm")->timeIntervalSince1970();
    };
    EXPECT_FALSE(KNSplashManager::canRegisterNotificationWithDate(at("09:30")));
    EXPECT_FALSE(KNSplashManager::canRegisterNotificationWithDate(at("23:00")));
    EXPECT_TRUE(KNSplashManager::canRegisterNotificationWithDate(at("22:59")));
    EXPECT_TRUE(KNSplashManager::canRegisterNotificationWithDate(at("10:00")));
    // This window lies within one day, so the test turns round: 12:00 falls between the ends and
    // is refused, 23:00 falls outside and is allowed.
    KNSettingManager::setAntiDisturbTimeValue({"10:00", "22:00"});
    EXPECT_FALSE(KNSplashManager::canRegisterNotificationWithDate(at("12:00")));
    EXPECT_TRUE(KNSplashManager::canRegisterNotificationWithDate(at("23:00")));

    // Quiet from 10 to 22: the noon notices of 13201 are left out, and its daily series ends at its first.
    fetch();
    // In Shanghai the two announced times are 12:00 (1906257600) and 20:00 (1906286400) of one
    // day, and the daily ones are at 12:00 as well, 86400 seconds apart. They all fall between
    // 10:00 and 22:00, so nothing is left.
    EXPECT_EQ(scheduledOfKind(KNSplashManager::kServerSplashKind), (std::vector<double>{}));
    KNSettingManager::setAntiDisturbValue(false);
    // Turning quiet hours off brings the five notices back without another fetch, so they are
    // worked out again from the list already held.
    EXPECT_EQ(scheduledOfKind(KNSplashManager::kServerSplashKind).size(), 5u);

    const auto manager = KNSplashManager::sharedInstance();
    // Adding the same id twice must leave one entry, otherwise the single removal below would not
    // clear it. The notices go when the id is added and come back when it is removed.
    manager->addSplashToBlackListWithId("13201", true);
    manager->addSplashToBlackListWithId("13201", true);
    EXPECT_TRUE(scheduledOfKind(KNSplashManager::kServerSplashKind).empty());
    manager->addSplashToBlackListWithId("13201", false);
    EXPECT_FALSE(manager->isSplashInBlackListWithId("13201")) << "one removal takes it off";
    EXPECT_EQ(scheduledOfKind(KNSplashManager::kServerSplashKind).size(), 5u);
    settle();
    // Each change is told to the server; the three calls may reach it in any order.
    std::vector<std::string> statuses;
    for (const auto& sent : server.requests()) {
        if (sent.method == "activity/splashSubscribe") {
            statuses.push_back(sent.params.value("subscribe_status"));
        }
    }
    // Sorting makes the comparison independent of arrival order. Two additions and one removal
    // give two times "2" and one "1", so the repeated addition is reported as well, although it
    // changes nothing in the set.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<std::string>{"1", "2", "2"}));
}

TEST_F(SplashTest, ALaterActivationShowsTheLatestHSplashAndItsTimerClosesOnlyIt) {
    fetch();
    const auto manager = KNSplashManager::sharedInstance();
    manager->backgroundToForeground();
    EXPECT_FALSE(shownSplash()) << "the first activation of a run only notes the time";
    // One second past the interval since the noted activation is enough for the second one to show
    // a splash.
    clock().setNow(kSplashMarch1At8 + KNSplashManager::kStartUpInterval + 1);
    manager->backgroundToForeground();
    runUntilIdle();
    const auto splash = shownSplash();
    ASSERT_TRUE(splash);
    // Of the splashes on the list this one is chosen for its start time, and its package has to be
    // unpacked already, which fetch() made sure of.
    EXPECT_EQ(splash->splashIdText(), std::optional<std::string>("13200"));
    EXPECT_EQ(splash->splashType(), KNSplashManager::kTypeStartUp);
    EXPECT_TRUE(manager->isSplashShow());
    // The page loads in the engine's own time; the cover fades 0.8 s after.
    ASSERT_TRUE(runUntil([&] { return splash->webView() && !splash->webView()->isLoading(); }));
    // Ten steps of 0.2 make 2 seconds, well over the fade. Small steps let a delay that starts in
    // one step run out in a later one, which a single jump might miss.
    for (int i = 0; i < 10; ++i) {
        advanceBy(0.2);
    }
    // The cover is still held by the screen after the fade; what shows that it is gone is that it
    // has no parent view.
    ASSERT_TRUE(splash->loadingView());
    EXPECT_FALSE(splash->loadingView()->superview());
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("13203").asInt64(), 1);
    writePicture(*KSAppDelegate::sharedInstance()->window(), "splash_screen");

    // A screen shown over the splash stays when the splash's 15 s run out.
    auto over = KNNavigationController::create(KNBaseViewController::make<KNNavigationViewController>());
    // Presenting over the splash makes this controller the current one, so a timer that closed
    // whatever is on top would close the wrong screen.
    KSAppDelegate::sharedInstance()->presentModelViewController(over, KSModalViewStack::kNone);
    // Sixteen seconds take the clock past the timer's 15 even without counting the time that
    // passed during the fade.
    advanceBy(16);
    runUntilIdle();
    EXPECT_EQ(KSAppDelegate::sharedInstance()->currentModelViewContrller(), over);
    // These two are asked directly because shownSplash() would be null anyway with another screen
    // on top, and so could not tell whether the splash had ended.
    EXPECT_FALSE(manager->isSplashShow());
    EXPECT_FALSE(splash->isTimerRunning());
}

TEST_F(SplashTest, APushOrALocalNoticeShowsItsSplash) {
    fetch();
    // The push names the splash by its "sid", and the type recorded on the screen tells how it was
    // opened: push here, local for the notice further down.
    KNNotificationManager::operatorOnBackgroundReceiveRemoteNotifications(
        base::Value(base::Dictionary{{"type", base::Value("004")}, {"sid", base::Value("13201")}}));
    runUntilIdle();
    ASSERT_TRUE(shownSplash());
    EXPECT_EQ(shownSplash()->splashType(), KNSplashManager::kTypePush);
    shownSplash()->closeSplash();
    // Closing takes some time, so the clock moves on a second before the screen is expected to be
    // gone and the next one is opened.
    advanceBy(1);
    EXPECT_FALSE(shownSplash());

    device::LocalNotification notice;
    // A local notice carries the id under "splash_id" instead of "sid", together with the kind
    // under the same key that scheduledOfKind() reads.
    notice.userInfo = base::Value(
        base::Dictionary{{"splash_id", base::Value("13200")}, {"KNLocalNotificationKey", base::Value(int64_t{1})}});
    KNNotificationManager::operatorOnBackgroundReceiveLocalNotifications(notice);
    runUntilIdle();
    ASSERT_TRUE(shownSplash());
    EXPECT_EQ(shownSplash()->splashType(), KNSplashManager::kTypeLocal);

    // A pushed splash that is not here yet is downloaded into an empty splash screen.
    shownSplash()->closeSplash();
    advanceBy(1);
    // 13400 was not in the fetched list, so the push itself has to say where the package can be
    // found.
    const std::string image = "http://127.0.0.1:" + std::to_string(server.port(server::Endpoint::Image));
    KNNotificationManager::operatorOnBackgroundReceiveRemoteNotifications(
        base::Value(base::Dictionary{{"type", base::Value("004")},
                                     {"sid", base::Value("13400")},
                                     {"url", base::Value(image + "/splash/13400.zip")},
                                     {"act", base::Value("30")}}));
    runUntilIdle();
    // The pointer is kept so that the last check looks at this very screen: once the package is
    // unpacked, the page address must be filled in here and not in a newly opened splash.
    const auto empty = shownSplash();
    ASSERT_TRUE(empty);
    ASSERT_TRUE(runUntil([&] { return KNSplashManager::sharedInstance()->isSplashExistWithId("13400"); }));
    settle();
    EXPECT_NE(empty->urlString().find("13400/index.html"), std::string::npos);
}

} // namespace
