// A member's way to the hot shares in the assembled program, from a fresh device: sign in through the guide,
// open the menu and tap "热门分享". The page comes from the stand-in's web host with the common query and
// answers its bridge command on screen; with the host refusing connections, the page comes back from the page
// cache.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Floors/Main/KNCatalogCell.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Places/KNLBSNearbyBaseViewController.h"
#include "KNClasses/Places/KNNNearByMapViewController.h"
#include "KNClasses/Tessel/KNHotShareViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/LocationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::buttonOnScreen;

// Drives the assembled program through its screens: each helper taps or drags at points, moves the
// clock on, and polls until the expected screen stands on a navigation stack. Program state, user
// defaults and page settings are shared by the whole process, so the constructor clears or copies
// them before launch and the destructor puts the page settings back. A test signs in first, since
// the menu helpers use the main controller that only exists after that.
class HybridPagesLaunchTest : public netvanetest::NetvaneFixture {
protected:
    HybridPagesLaunchTest() {
        launchtest::resetProgram();
        auto& defaults = base::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(std::string(KCMainUser::kLastLoginUserIdKey));
        // The key ends in the client's version, so this forgets the feature pages for the running
        // version only; signIn waits for those pages to be presented.
        defaults.removeObjectForKey(std::string(KNSettingManager::kFeaturesShowedKeyPrefix) +
                                    KCConfig::globalConfig()->version());
        // The copies are taken before SetUp adds the testing host, so what the destructor writes
        // back does not contain it.
        TesselSettings& pages = TesselSettings::shareInstance();
        savedHosts_ = pages.hostArray();
        savedDefaultHost_ = pages.defaultHost();
        savedMap_ = pages.urlMapSettings();
    }
    void SetUp() override {
        NetvaneFixture::SetUp();
        // As the program does with the stand-in's web host.
        TesselSettings::shareInstance().addTestingHost(hostOf(server::Endpoint::Web));
    }
    // The program is reset before the settings go back. The additional query is not among the
    // saved values; it is emptied instead.
    ~HybridPagesLaunchTest() override {
        launchtest::resetProgram();
        TesselSettings& pages = TesselSettings::shareInstance();
        pages.setHostArray(savedHosts_);
        pages.setDefaultHost(savedDefaultHost_);
        pages.setUrlMapSettings(savedMap_);
        pages.additionalQuery().clear();
    }

    static std::shared_ptr<ui::NavigationController> root() { return KNNavigation::appRootNavController(); }
    // The last controller on the root stack, or null while there is no navigation or its stack is
    // empty, so it can be polled at any moment of the launch.
    static std::shared_ptr<ui::ViewController> top() {
        const auto navigation = root();
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }
    // Calls `where` anew on each poll, and the cast gives null until a controller of type T is
    // there. A timeout records a failure but does not stop the test, because a function returning
    // a value cannot use ASSERT: callers must check for null before using the result. T cannot be
    // deduced and has to be named.
    template <class T> std::shared_ptr<T> waitFor(const std::function<std::shared_ptr<ui::ViewController>()>& where) {
        std::shared_ptr<T> screen;
        EXPECT_TRUE(within(30, [&] { return (screen = std::dynamic_pointer_cast<T>(where())) != nullptr; }));
        return screen;
    }
    // The injector takes a point, not a view: the centre of the bounds, converted out of the
    // view's own coordinates. The view therefore has to be laid out and at rest, which is why
    // callers move the clock on before tapping something that slides in.
    void tapOn(const ui::View& view) { input.tap(view.convertPointTo(view.bounds().center(), nullptr)); }
    // Only records a picture in the working directory. Nothing is compared, so the look of a
    // screen does not decide the test.
    void look(const std::string& name) {
        ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / (name + ".png"));
    }

    // Goes from the guide to the login form, through the feature pages and on to the main screen.
    // A failed ASSERT returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void signIn() {
        const auto delegate = KSAppLaunch::prepare({});
        ASSERT_TRUE(delegate) << delegate.error();
        ui::Application::sharedInstance().launch(*delegate);
        runUntilIdle();
        const auto guide = waitFor<KNLoginGuideViewController>(&top);
        ASSERT_NE(guide, nullptr);
        tapOn(*guide->loginBtn());
        const auto login = waitFor<KNLoginController>(&top);
        ASSERT_NE(login, nullptr);
        advanceBy(1);
        for (const auto& [field, text] : {std::pair(login->emailField(), "xiaoming@kelvor.test"),
                                          std::pair(login->passwordField(), "xiaoming123")}) {
            // The keyboard is told only the text, not the field, so the tap has to give the field
            // the focus first.
            tapOn(*field);
            ui::Keyboard::sharedInstance().typeText(text);
        }
        runUntilIdle();
        tapOn(*login->loginBtn());
        // The feature pages are presented over the root navigation, not pushed on it, so `top`
        // would not find them.
        const auto pages = waitFor<KNFeaturesViewController>([] { return root()->presentedViewController(); });
        ASSERT_NE(pages, nullptr);
        // Counting from 1 gives one drag fewer than there are pages: three pages would take two
        // drags. Each goes 240 points to the left, from x 280 to 40, and the second after it lets
        // the page settle before the next.
        for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
            input.drag({280, 300}, {40, 300}, 0.2);
            advanceBy(1);
        }
        tapOn(*pages->startButton());
        // Both conditions are needed: the main screen can already be the top of the stack while
        // the feature pages still cover it.
        ASSERT_TRUE(within(30, [] {
            const auto main = KNNavigation::mainViewController();
            return main && top() == main && !root()->presentedViewController();
        }));
    }

    // Opens the menu and taps the row with the title.
    void chooseFromTheMenu(const std::string& title) {
        const auto main = KNNavigation::mainViewController();
        main->revealCatalogView();
        main->bringMainCatlogViewToFront();
        advanceBy(1);
        const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
            main->catalogNavViewController()->topViewController());
        ASSERT_NE(menu, nullptr);
        // Applies any pending layout, so that the visible cells asked for next are those of the
        // menu as it now stands.
        menu->view()->layoutIfNeeded();
        // Only rows on screen are searched, by their exact title. The menu is not scrolled, so a
        // title further down ends in the failure after the loop.
        for (const auto& visible : menu->tableView()->visibleCells()) {
            const auto cell = std::dynamic_pointer_cast<KNCatalogCell>(visible);
            if (cell && cell->lblTitle()->text() == title) {
                tapOn(*cell);
                advanceBy(1);
                return;
            }
        }
        FAIL() << "no menu row " << title;
    }
    // Looks in the content navigation inside the main screen, not in the root stack, whose top
    // stays the main screen itself.
    std::shared_ptr<KNHotShareViewController> hotShares() {
        return waitFor<KNHotShareViewController>([] {
            const auto main = KNNavigation::mainViewController();
            const auto content = main ? main->activeContentViewController() : nullptr;
            return content ? content->topViewController() : nullptr;
        });
    }
    // The network text alone could appear while the page is still loading, so the end of loading
    // is awaited too. The result is returned, not asserted, which lets a caller print the page's
    // text. The page must not be null.
    bool answered(const std::shared_ptr<KNHotShareViewController>& page) {
        return within(30, [&] {
            return page->webView()->pageText().find("当前网络：Wi-Fi") != std::string::npos && !page->isLoading();
        });
    }

    ui::EventInjector input;

private:
    std::vector<std::string> savedHosts_;
    std::optional<std::string> savedDefaultHost_;
    base::Value savedMap_;
};

TEST_F(HybridPagesLaunchTest, TheHotSharesComeFromTheWebHostThenFromThePageCache) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The client's agent is the web view's own with the client's name and version.
    const std::string webAgent = TesselSettings::shareInstance().webViewUserAgent();
    // With an empty agent the comparison below could still hold on the client's suffix alone.
    EXPECT_FALSE(webAgent.empty());
    EXPECT_EQ(base::UserDefaults::standardUserDefaults().stringForKey(KSAppDelegate::kUserAgentKey),
              webAgent + " KelVoriPhone/" + KCConfig::globalConfig()->version());
    ASSERT_TRUE(within(30, launchtest::startupChainEnded)) << "the start-up chain ends";
    // The first sign-in's slide to the chat list comes to its end.
    advanceBy(1);
    ASSERT_NO_FATAL_FAILURE(chooseFromTheMenu("热门分享"));
    const auto page = hotShares();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(answered(page)) << page->webView()->pageText();
    const auto queries = server.webHost().queries("/share/hot");
    // One showing makes one request; the last check of this test relies on that count.
    ASSERT_EQ(queries.size(), 1u);
    // Only `type` is checked with its value. The other keys end at the equals sign and need only
    // be present.
    for (const std::string key : {"client_info=", "appid=", "os_version=", "sid=", "type=8"}) {
        EXPECT_NE(queries.front().find(key), std::string::npos) << key << " in " << queries.front();
    }
    look("hybrid_hot_shares");

    // Away from the page, the host goes offline, and the page comes back from the cache.
    ASSERT_NO_FATAL_FAILURE(chooseFromTheMenu("新鲜事"));
    server.refuseConnections(server::Endpoint::Web);
    ASSERT_NO_FATAL_FAILURE(chooseFromTheMenu("热门分享"));
    const auto again = hotShares();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(answered(again));
    EXPECT_EQ(again->webView()->stringByEvaluatingJavaScriptFromString("Tessel.isLoadingFromCache"), "true");
    // Still the one request from the first showing: the second showing added none.
    EXPECT_EQ(server.webHost().requestCount("/share/hot"), 1u);
}

TEST_F(HybridPagesLaunchTest, TheNearbyPageLoadsAtTheMembersPositionAndItsFilterBarReloadsIt) {
    device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
    // A shared pointer made with a deleter calls it even when the pointer is null. The device
    // position is thus cleared on every way out of the test, including the early return of a
    // failed ASSERT.
    const std::shared_ptr<void> leave(nullptr, [](void*) { device::LocationManager::setDevicePosition(std::nullopt); });
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(within(30, launchtest::startupChainEnded)) << "the start-up chain ends";
    // The first sign-in's slide to the chat list comes to its end.
    advanceBy(1);
    ASSERT_NO_FATAL_FAILURE(chooseFromTheMenu("附近"));
    const auto page = waitFor<KNUserNearbyPageController>([] {
        const auto main = KNNavigation::mainViewController();
        const auto content = main ? main->activeContentViewController() : nullptr;
        return content ? content->topViewController() : nullptr;
    });
    ASSERT_NE(page, nullptr);
    // The page's script raises its filter bar once it has loaded.
    ASSERT_TRUE(within(30, [&] { return page->topTitleBarShow() == 1 && !page->isLoading(); }))
        << page->webView()->pageText();
    // A copy of the queries so far; its size is the mark by which the reload is recognised later.
    const auto queries = server.webHost().queries("/place/nearby-new");
    ASSERT_FALSE(queries.empty());
    EXPECT_NE(queries.back().find("uid=200000001"), std::string::npos) << queries.back();
    // A prefix of the latitude set above: 39.9928 is matched by its first two decimals.
    EXPECT_NE(queries.back().find("lat=39.99"), std::string::npos) << queries.back();
    EXPECT_NE(page->webView()->pageText().find("五道口烤鸭店"), std::string::npos);
    look("nearby_page");

    // 团购 in the left list reloads the page after a fresh fix, which then lists group purchases only.
    const auto bar = std::dynamic_pointer_cast<KNNNearByFilterToolbar>(page->topTitleBar());
    ASSERT_NE(bar, nullptr);
    tapOn(*bar->leftComboBox()->toolBarButton());
    advanceBy(1);
    ASSERT_NE(page->topTitleBarBackground(), nullptr);
    const auto& list = bar->leftComboBox()->listTable();
    // Rows count from zero, so this is the third row; the reload is then expected to carry
    // `type=2`.
    const auto row = list->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0));
    ASSERT_NE(row, nullptr);
    tapOn(*row);
    // The old page already satisfies the bar and loading conditions, so a new request with the
    // chosen type is required as well.
    ASSERT_TRUE(within(30, [&] {
        const auto sent = server.webHost().queries("/place/nearby-new");
        return sent.size() > queries.size() && sent.back().find("type=2") != std::string::npos &&
               page->topTitleBarShow() == 1 && !page->isLoading();
    }));
    EXPECT_EQ(page->webView()->pageText().find("五道口烤鸭店"), std::string::npos);
    EXPECT_NE(page->webView()->pageText().find("成府路火锅"), std::string::npos);
    // The test's own pointer keeps the old bar alive, so it can still be asked for its superview.
    EXPECT_EQ(bar->superview(), nullptr) << "the reload took the old bar away";
    // The bar is fetched again from the page, because the reload brought a new one, which must
    // show the chosen filter.
    EXPECT_EQ(std::dynamic_pointer_cast<KNNNearByFilterToolbar>(page->topTitleBar())
                  ->leftComboBox()
                  ->toolBarButton()
                  ->currentTitle(),
              std::optional<std::string>("团购"));
    advanceBy(1);
    look("nearby_page_group_purchases");

    // The page's map link opens the map with the places it lists, and logs it.
    page->webView()->stringByEvaluatingJavaScriptFromString("openMap()");
    const auto map = waitFor<KNNNearByMapViewController>([] {
        const auto main = KNNavigation::mainViewController();
        const auto content = main ? main->activeContentViewController() : nullptr;
        return content ? content->topViewController() : nullptr;
    });
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->annotations().size(), 2u) << "the two group purchases";
    // The log request may arrive after the map is shown, so it is awaited before its parameters
    // are read.
    ASSERT_TRUE(within(10, [&] { return server.log().last("place/callUrlLog").has_value(); }));
    EXPECT_EQ(server.log().last("place/callUrlLog")->params.value("action_type"), "MAP");
    ASSERT_TRUE(within(10, [&] { return map->mapRegion() > 0; })) << "centred on the member and the pins";
    // No pin has been tapped: the panel is already there and names one of the listed places.
    ASSERT_NE(map->layerView(), nullptr);
    EXPECT_EQ(map->layerView()->name()->text(), "成府路火锅");
    advanceBy(1);
    look("nearby_map_layer");
    // The panel opens the place's page natively, on the map's navigation.
    tapOn(*map->layerView());
    const auto place = waitFor<KNPOIBaseViewController>([] {
        const auto main = KNNavigation::mainViewController();
        const auto content = main ? main->activeContentViewController() : nullptr;
        return content ? content->topViewController() : nullptr;
    });
    ASSERT_NE(place, nullptr);
    // The request count shows that the host was asked for this very place, and the text that its
    // page has been rendered.
    ASSERT_TRUE(within(30, [&] {
        return server.webHost().requestCount("/place/poi/9003") > 0 &&
               place->webView()->pageText().find("四人火锅套餐") != std::string::npos;
    }));
}

} // namespace
