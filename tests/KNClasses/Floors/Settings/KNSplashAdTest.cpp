// The day's advert against the stand-in: a first launch has no strategy and shows nothing, its refresh five
// seconds later stores the strategy and downloads the listed pictures (not the one that is gone), and the next
// launch shows today's picture centre-cropped above everything for its show time, then fades it out.

#include "KNClasses/Floors/Settings/KNSplashAdManager.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/ClientReset.h"

#include "platform/base/Date.h"
#include "platform/base/FileManager.h"
#include "platform/device/Device.h"
#include "platform/gfx/Screen.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using Controller = KNSplashAdViewController;

// 2026-03-01 08:00 in Shanghai.
constexpr double kMarch1At8 = 1772323200;

TEST(SplashAdItemTest, EntriesCropsAndOperatorsReadAsTheAdvertServiceMeansThem) {
    const NSSplashItem item = NSSplashItem::initItem(base::Value(base::Dictionary{
        {"datetime", base::Value(int64_t{20260301})},
        {"adgroup_id", base::Value(int64_t{7})},
        {"show_time", base::Value(int64_t{20000})},
        {"pic_url", base::Value("http://img.kelvor.com/ads/a/b.jpg")},
        {"ext1", base::Value(int64_t{1})},
    }));
    EXPECT_EQ(item.dateTime, "20260301");
    EXPECT_EQ(item.groupId, 7);
    EXPECT_DOUBLE_EQ(item.showTime, 20);
    EXPECT_EQ(item.picName, "b.jpg");
    EXPECT_EQ(item.ext1, "") << "a value of another kind is left out";

    const struct {
        gfx::Size picture;
        gfx::Rect shown;
    } crops[] = {
        {{640, 480}, {184.788732, 0, 270.422535, 480}}, // wider than the screen: the sides go
        {{320, 960}, {0, 196, 320, 568}},               // taller: top and bottom go
        {{160, 284}, {0, 0, 160, 284}},                 // the screen's shape: all of it
    };
    for (const auto& c : crops) {
        const gfx::Rect shown = KNSplashAdView::centreCrop(c.picture, {320, 568});
        EXPECT_NEAR(shown.x(), c.shown.x(), 1e-4);
        EXPECT_NEAR(shown.y(), c.shown.y(), 1e-4);
        EXPECT_NEAR(shown.width(), c.shown.width(), 1e-4);
        EXPECT_NEAR(shown.height(), c.shown.height(), 1e-4);
    }

    const struct {
        std::optional<std::string_view> code;
        std::string_view name;
        int value;
    } operators[] = {{std::nullopt, "", 0}, {"", "", 0},           {"00", "中国电信", 0}, {"00", "中国移动", 1},
                     {"01", "中国联通", 2}, {"01", "中国移动", 1}, {"02", "", 1},         {"03", "中国电信", 3},
                     {"03", "中国联通", 1}, {"07", "", 1}};
    for (const auto& c : operators) {
        EXPECT_EQ(Controller::mobileOperator(c.code, c.name), c.value) << c.code.value_or("none") << c.name;
    }
}

class SplashAdTest : public testsupport::ScreensTest {
protected:
    SplashAdTest() {
        zone = base::Date::deviceTimeZone();
        EXPECT_TRUE(base::Date::setDeviceTimeZone("Asia/Shanghai"));
        clock().setNow(kMarch1At8);
        profile = device::Device::profile();
    }
    ~SplashAdTest() override {
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        KCDataPersistenceAssistant::clearAdvertisementListCache();
        KCConfig::setGlobalConfig(nullptr);
        base::Date::setDeviceTimeZone(zone);
        device::Device::setProfile(profile);
        unsetenv("KELVOR_API_HOST");
    }
    void SetUp() override {
        ASSERT_TRUE(server.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        auto config = std::make_shared<KCConfig>();
        config->setDeviceModel("iPhone4,1");
        KCConfig::setGlobalConfig(config);
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        server.setDailyAdverts(true);
    }
    static bool pictureStored(const std::string& name) {
        return base::FileManager::fileExists(Controller::pictureFolder() / name);
    }
    // A launch: its check, then the refresh five seconds later, and the pictures it asked for.
    void launchAndRefresh(std::optional<bool>& told) {
        KNSplashAdManager::sharedInstance().loadSplashAdView([&told](bool shown) { told = shown; });
        advanceBy(Controller::kRefreshDelay + 0.1);
        ASSERT_TRUE(runUntil([&] {
            netvanetest::settleNetwork();
            return pictureStored("daily_20260301.jpg") && pictureStored("daily_20260302.jpg") &&
                   server.imageHost().requestCount("/ads/withdrawn_20260303.bmp") > 0;
        }));
    }

    server::StandInServer server;
    std::string zone;
    device::DeviceProfile profile;
};

TEST_F(SplashAdTest, TheRefreshStoresTheDaysAndTheNextLaunchShowsTodaysPictureForItsTime) {
    // A first launch: nothing stored, nothing shown, the completion hears false at once.
    std::optional<bool> told;
    ASSERT_NO_FATAL_FAILURE(launchAndRefresh(told));
    EXPECT_EQ(told, std::optional<bool>(false));
    const auto first = KNSplashAdManager::sharedInstance().splashAdViewController();
    EXPECT_FALSE(first->splashWindow());
    // The refresh said what the device is; the day whose picture is gone leaves no file.
    const auto asked = server.lastRequest("ads/getStrategies");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->params.value("adzone_id"), "100000000110");
    EXPECT_EQ(asked->params.value("mac_address"), "02:4B:56:00:00:01");
    EXPECT_EQ(asked->params.value("access_type"), "1");
    EXPECT_EQ(asked->params.value("mobile_operator"), "1");
    EXPECT_EQ(asked->params.value("ua").find(' '), std::string::npos) << asked->params.value("ua");
    EXPECT_FALSE(pictureStored("withdrawn_20260303.bmp"));
    EXPECT_EQ(KCDataPersistenceAssistant::getAdertisementList().size(), 3u);

    // The next launch shows today's picture, cut to the screen's shape, above the status bar for 5 s.
    testsupport::restart<KNSplashAdManager>();
    told.reset();
    KNSplashAdManager::sharedInstance().loadSplashAdView([&told](bool shown) { told = shown; });
    const auto controller = KNSplashAdManager::sharedInstance().splashAdViewController();
    ASSERT_TRUE(controller->splashWindow());
    EXPECT_FALSE(controller->splashWindow()->isHidden());
    EXPECT_GT(controller->splashWindow()->windowLevel(), ui::kWindowLevelStatusBar);
    EXPECT_DOUBLE_EQ(controller->timeout(), 5);
    const auto picture = controller->adView()->image();
    ASSERT_TRUE(picture);
    const gfx::Size screen = gfx::Screen::size();
    EXPECT_NEAR(picture->size().width / picture->size().height, screen.width / screen.height, 0.01);
    writePicture(*controller->splashWindow(), "splash_advert");
    EXPECT_FALSE(told.has_value());
    advanceBy(4.9);
    EXPECT_FALSE(told.has_value());
    advanceBy(0.2);
    EXPECT_EQ(told, std::optional<bool>(false));
    advanceBy(Controller::kFadeDuration + 0.1);
    EXPECT_TRUE(controller->splashWindow()->isHidden());

    // Tomorrow's advert asks for 20 s and gets 15; without a network nothing shows.
    clock().setNow(kMarch1At8 + 86400);
    testsupport::restart<KNSplashAdManager>();
    KNSplashAdManager::sharedInstance().loadSplashAdView();
    EXPECT_DOUBLE_EQ(KNSplashAdManager::sharedInstance().splashAdViewController()->timeout(), 15);
    testsupport::restart<KNSplashAdManager>();
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    told.reset();
    KNSplashAdManager::sharedInstance().loadSplashAdView([&told](bool shown) { told = shown; });
    EXPECT_EQ(told, std::optional<bool>(false));
    EXPECT_FALSE(KNSplashAdManager::sharedInstance().splashAdViewController()->splashWindow());
}

// A device whose day is still the day before Shanghai's (8 in the morning there, the afternoon before in Los
// Angeles) is still shown its advert: the stand-in lists the days of the device's zone.
TEST_F(SplashAdTest, ADeviceBehindShanghaisDayStillGetsItsAdvert) {
    ASSERT_TRUE(base::Date::setDeviceTimeZone("America/Los_Angeles"));
    KNSplashAdManager::sharedInstance().loadSplashAdView();
    advanceBy(Controller::kRefreshDelay + 0.1);
    ASSERT_TRUE(runUntil([&] {
        netvanetest::settleNetwork();
        return KCDataPersistenceAssistant::getAdertisementList().size() == 3u;
    }));
    // Its first day is the device's today, not Shanghai's.
    const base::Value days = KCDataPersistenceAssistant::getAdertisementList();
    ASSERT_EQ(days[0]["datetime"].asString(), std::optional<std::string_view>("20260228"));
    ASSERT_TRUE(runUntil([&] {
        netvanetest::settleNetwork();
        return pictureStored("daily_20260228.jpg");
    }));
    testsupport::restart<KNSplashAdManager>();
    KNSplashAdManager::sharedInstance().loadSplashAdView();
    const auto controller = KNSplashAdManager::sharedInstance().splashAdViewController();
    ASSERT_TRUE(controller->splashWindow());
    EXPECT_FALSE(controller->splashWindow()->isHidden());
}

TEST_F(SplashAdTest, AClearAllEntryEmptiesThePictureFolderAndAnEmptyListKeepsWhatWasStored) {
    std::optional<bool> told;
    ASSERT_NO_FATAL_FAILURE(launchAndRefresh(told));
    const auto controller = KNSplashAdManager::sharedInstance().splashAdViewController();
    ASSERT_TRUE(base::FileManager::createDirectories(Controller::pictureFolder()));
    const base::Value stored = KCDataPersistenceAssistant::getAdertisementList();

    // An empty list changes nothing.
    controller->fileStrategies(base::Value(base::Dictionary{{"daily_list", base::Value(base::Array{})}}));
    EXPECT_EQ(KCDataPersistenceAssistant::getAdertisementList(), stored);
    EXPECT_TRUE(pictureStored("daily_20260302.jpg"));

    // An entry asking to clear all: every picture goes, the flagged one is fetched again, an unlisted one not.
    base::Value flagged(base::Dictionary{
        {"datetime", base::Value("20260301")},
        {"pic_url", base::Value(server.imageUrl() + "/ads/daily_20260301.jpg")},
        {"ext1", base::Value(std::string(NSSplashItem::kClearAllPictures))},
    });
    controller->fileStrategies(base::Value(base::Dictionary{{"daily_list", base::Value(base::Array{flagged})}}));
    EXPECT_FALSE(pictureStored("daily_20260302.jpg"));
    ASSERT_TRUE(runUntil([&] {
        netvanetest::settleNetwork();
        return pictureStored("daily_20260301.jpg");
    }));
    EXPECT_EQ(KCDataPersistenceAssistant::getAdertisementList().size(), 1u);
}

TEST_F(SplashAdTest, WithoutAnEn0AddressTheRefreshSaysMinusOne) {
    device::DeviceProfile without = profile;
    without.en0Address.reset();
    device::Device::setProfile(without);
    EXPECT_EQ(Controller::macaddress(), "-1");
    without.en0Address = "0a:1b:2c:3d:4e:5f";
    device::Device::setProfile(without);
    EXPECT_EQ(Controller::macaddress(), "0A:1B:2C:3D:4E:5F");
}

} // namespace
