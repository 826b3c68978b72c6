// The nearby pages: the address written from the cached position (or "255"), the bars a page asks for and
// their removal after every load, a choice reloading with the merged address after a fresh fix, the dimming
// while a list is open, the offline first display, and the menu badge cleared when the page slides in.

#include "KNClasses/Places/KNLBSNearbyBaseViewController.h"

#include "tests/KNClasses/Places/PlacesFixture.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/LocationManager.h"
#include "platform/net/Reachability.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

// Text that does not parse becomes a null value instead of failing here, so a typing error in a
// test's JSON shows up only in the later expectations.
base::Value pageJson(std::string_view text) {
    return base::Json::read(text).value_or(base::Value());
}

// Location rights, stored data, the location cache and the web host are shared by the whole
// process. The fixture therefore sets them at both ends, or a position cached by one test would
// turn up in the address of the next.
class KNLBSNearbyPageTest : public placestest::PlacesTest {
protected:
    KNLBSNearbyPageTest() {
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        KCDataPersistenceAssistant::clearAllData();
        KCLBSCacheManager::destory();
    }
    ~KNLBSNearbyPageTest() override {
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
        TesselSettings::shareInstance().setDefaultHost(std::nullopt);
    }
    // The pages are loaded from the test server's web port; the destructor takes this host back by
    // setting std::nullopt.
    void SetUp() override {
        PlacesTest::SetUp();
        TesselSettings::shareInstance().setDefaultHost("127.0.0.1:" +
                                                       std::to_string(server.port(server::Endpoint::Web)));
    }
    // Positions are whole millionths of a degree: 39900000 stands for 39.9. The record is stamped
    // with the present time, and it has to be saved before showPage(), which already triggers the
    // first load.
    static void cacheAt(int64_t latitude, int64_t longitude) {
        auto record = std::make_shared<KCLocationCache>();
        record->setLatitude(latitude);
        record->setLongitude(longitude);
        record->setCacheTimeStamp(base::Date::now());
        KCLBSCacheManager::sharedInstance()->saveLocationCache(record);
    }
    // Shows the page as the root of a window of its own and settles, so the first load may already
    // be under way on return. Position, member id, rights and network state must all be set before
    // the call.
    std::shared_ptr<KNLBSNearbyBaseViewController> showPage() {
        auto page = KNBaseViewController::make<KNUserNearbyPageController>();
        auto navigation = ui::NavigationController::create(page);
        navigation->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->window()->setRootViewController(navigation);
        settle();
        return page;
    }
    // Both conditions are needed: the request is counted before the page has finished loading, and
    // a web view that has not begun yet is not loading either. The count is a total since the
    // start of the test, so each reload raises it by one.
    bool pageLoaded(KNLBSNearbyBaseViewController& page, size_t requests) {
        return runUntil([&] {
            return server.webHost().requestCount("/place/nearby-new") >= requests && !page.webView()->isLoading();
        });
    }
    // Without any request this gives an empty string, so a search in it fails as an expectation
    // instead of reading past an empty list.
    std::string lastQuery() {
        const auto queries = server.webHost().queries("/place/nearby-new");
        return queries.empty() ? std::string() : queries.back();
    }

    // The three entries cover a zero parameter, a real one and none at all; the tests pick them by
    // index, so their order matters.
    const base::Value left = pageJson(R"([{"title":"全部","itemInfo":{"parameters":{"type":0}}},
        {"title":"团购","itemInfo":{"parameters":{"type":2}}},{"title":"无参数","itemInfo":{}}])");
    const base::Value right = pageJson(R"([{"title":"1千米","itemInfo":{"parameters":{"range":1000}}}])");
};

TEST_F(KNLBSNearbyPageTest, TheAddressCarriesTheCachedPositionInDegreesAndTheMembersId) {
    cacheAt(39900000, 116400000);
    const auto page = showPage();
    ASSERT_TRUE(pageLoaded(*page, 1));
    const std::string query = lastQuery();
    // The last digit comes from single precision: the float nearest to 39.9 is about 39.9000015,
    // which prints as 39.900002 with six decimals. In the same way 116.4 becomes 116.400002.
    EXPECT_NE(query.find("lat=39.900002"), std::string::npos) << query;
    EXPECT_NE(query.find("lon=116.400002"), std::string::npos) << query;
    EXPECT_NE(query.find("uid=200000001"), std::string::npos) << query;
    // The page fills 504 of the screen's 568 points, starting 44 below the top of its view.
    EXPECT_EQ(page->webView()->frame(), gfx::Rect(0, 44, 320, 568 - 64));
}

TEST_F(KNLBSNearbyPageTest, AMembersIdBeyond32BitsReachesThePageWhole) {
    cacheAt(-33868800, 151209300);
    // This id is 2^32 + 101, so cutting it to 32 bits would send uid=101. It is set before the
    // page is shown because the address is built then.
    KCMainUser::sharedInstance()->setUserId(4294967397);
    const auto page = showPage();
    ASSERT_TRUE(pageLoaded(*page, 1));
    const std::string query = lastQuery();
    EXPECT_NE(query.find("uid=4294967397"), std::string::npos) << query;
    EXPECT_NE(query.find("lat=%2D33.868801"), std::string::npos) << query << " (the address encodes the sign)";
}

TEST_F(KNLBSNearbyPageTest, ABarStaysUntilTheNextLoadAndAChoiceReloadsWithItsParametersAfterAFreshFix) {
    cacheAt(39992800, 116305500);
    const auto page = showPage();
    ASSERT_TRUE(pageLoaded(*page, 1));
    // The last two arguments are the chosen entries of the left and right list. The left list has
    // three entries, so 7 is out of range.
    page->showTopTitleBar(1, "附近的优惠", left, right, 7, 0);
    const auto bar = std::dynamic_pointer_cast<KNNNearByFilterToolbar>(page->topTitleBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frame(), gfx::Rect(0, 44, 320, 70.012));
    EXPECT_EQ(bar->leftComboBox()->toolBarButton()->currentTitle(), std::optional<std::string>("全部"))
        << "an index past the entries leaves the first";
    // The bar pushes the page down and takes its height from it: the top moves to 114.012 and 504
    // - 70.012 = 433.988 remain, which is also the most an open list may use.
    EXPECT_NEAR(page->webView()->frame().y(), 44 + 70.012, 1e-9);
    EXPECT_NEAR(page->webView()->frame().height(), 568 - 64 - 70.012, 1e-9);
    EXPECT_DOUBLE_EQ(bar->leftComboBox()->maxHeight(), 568 - 64 - 70.012);
    page->showTopTitleBar(1, "另一个", right, left, 0, 0);
    EXPECT_EQ(page->topTitleBar(), bar) << "the mode shown already changes nothing";

    // An open list dims the page under the bar; a tap on the dimming closes it.
    bar->leftComboBox()->showOrHideList(false, true);
    advanceBy(0.4);
    ASSERT_NE(page->topTitleBarBackground(), nullptr);
    // The dimming is placed in the bar's own coordinates, right below its 70.012 points. The bar
    // grows to 504 while a list is open so that it can hold both, and shrinks back when the list
    // closes.
    EXPECT_NEAR(page->topTitleBarBackground()->frame().y(), 70.012, 1e-9);
    EXPECT_NEAR(page->topTitleBarBackground()->frame().height(), 568 - 64 - 70.012, 1e-9);
    EXPECT_NEAR(bar->frame().height(), 568 - 64, 1e-9);
    writePicture(*KSAppDelegate::sharedInstance()->window(), "nearby_page_open_list");
    page->hideAllComboBox();
    advanceBy(0.4);
    EXPECT_EQ(page->topTitleBarBackground(), nullptr);
    EXPECT_NEAR(bar->frame().height(), 70.012, 1e-9);

    // An entry without parameters changes nothing; one with them reloads with the merged address.
    page->didSelectComboBoxWithItem(bar->leftComboBox()->listItems()[2]);
    EXPECT_EQ(server.webHost().requestCount("/place/nearby-new"), 1u);
    page->didSelectComboBoxWithItem(bar->leftComboBox()->listItems()[1]);
    // The page counts as loading from the moment of the choice, although the request goes out only
    // after the position step; the clock is advanced for that.
    EXPECT_TRUE(page->isLoading());
    advanceBy(4.0);
    settle();
    ASSERT_TRUE(pageLoaded(*page, 2));
    const std::string query = lastQuery();
    // The choice is merged into the old address: type=2 is added and the uid stays. For the
    // latitude only its presence is checked, since a fresh fix need not equal the cached position.
    EXPECT_NE(query.find("type=2"), std::string::npos) << query;
    EXPECT_NE(query.find("uid=200000001"), std::string::npos) << query;
    EXPECT_NE(query.find("lat="), std::string::npos) << query;
    // Mode 0 means no bar. This also matters for the next request, because asking for the mode
    // already shown is ignored.
    EXPECT_EQ(page->topTitleBarShow(), 0) << "a finished load takes the bar away";
    EXPECT_EQ(page->topTitleBar(), nullptr);

    // After the bar went, the page may ask again; the button bar reports through its own delegate.
    page->showTopTitleBar(2, "排序", right, base::Value(), 0, 0);
    ASSERT_NE(std::dynamic_pointer_cast<KNNNearBySelectedToolbar>(page->topTitleBar()), nullptr);
    // The button bar hands over an entry's "parameters" directly, without the "itemInfo" level the
    // combo box entries have.
    page->toolbarClicked(pageJson(R"({"parameters":{"range":3000}})"));
    advanceBy(4.0);
    settle();
    ASSERT_TRUE(pageLoaded(*page, 3));
    EXPECT_NE(lastQuery().find("range=3000"), std::string::npos);
    EXPECT_NE(lastQuery().find("type=2"), std::string::npos) << "earlier choices are kept";
}

TEST_F(KNLBSNearbyPageTest, AnEmptyRightListStillOpensAndDimsThePage) {
    cacheAt(39992800, 116305500);
    const auto page = showPage();
    ASSERT_TRUE(pageLoaded(*page, 1));
    // A null value in place of the right list must leave a usable bar: its button has no title and
    // its table no height, yet opening it still dims the page.
    page->showTopTitleBar(1, std::nullopt, left, base::Value(), 0, 0);
    const auto bar = std::dynamic_pointer_cast<KNNNearByFilterToolbar>(page->topTitleBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->rightComboBox()->toolBarButton()->currentTitle(), std::nullopt);
    bar->rightComboBox()->showOrHideList(false, true);
    advanceBy(0.4);
    EXPECT_EQ(bar->rightComboBox()->listTable()->frame().height(), 0);
    EXPECT_NE(page->topTitleBarBackground(), nullptr);
    // Moving to the other list keeps the dimming; it goes with the last list.
    bar->leftComboBox()->showOrHideList(false, true);
    advanceBy(0.4);
    // Only one list is open at a time, so opening the left closes the right; the dimming must
    // survive that change instead of going with the first list.
    EXPECT_FALSE(bar->rightComboBox()->isListShowed());
    EXPECT_NE(page->topTitleBarBackground(), nullptr);
    page->hideAllComboBox();
    advanceBy(0.4);
    EXPECT_EQ(page->topTitleBarBackground(), nullptr);
    EXPECT_NEAR(bar->frame().height(), 70.012, 1e-9);
}

TEST_F(KNLBSNearbyPageTest, OfflineTheFirstDisplayShowsTheErrorStateAndAsksNothing) {
    // Set before the page is shown, because the first display decides by it. With no network the
    // page neither asks for a position, hence no delegate, nor sends a request.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    const auto page = showPage();
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusError);
    EXPECT_EQ(KCLBSCacheManager::sharedInstance()->delegate(), nullptr);
    EXPECT_EQ(server.webHost().requestCount("/place/nearby-new"), 0u);
}

TEST_F(KNLBSNearbyPageTest, ALocationFailureLoadsThePageWithNoPosition) {
    // Overrides the constructor's Authorized before the page asks. The 255 that then stands for
    // both coordinates lies outside any real latitude or longitude, so it cannot be mistaken for a
    // position.
    device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Denied);
    const auto page = showPage();
    advanceBy(1.0);
    ASSERT_TRUE(pageLoaded(*page, 1));
    EXPECT_NE(lastQuery().find("lat=255&lon=255"), std::string::npos) << lastQuery();
}

TEST_F(KNLBSNearbyPageTest, SlidingInClearsTheMenuBadgeAndNotesTheDateWhenItShowedACount) {
    // Being offline keeps loads out of this test; only the sliding in is of interest.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    const auto page = std::dynamic_pointer_cast<KNUserNearbyPageController>(showPage());
    ASSERT_NE(page, nullptr);
    std::vector<ui::IndexPath> cleared;
    // The token is declared after the list the observer writes to, so it is destroyed first.
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kMainCatalogClearTipNumNotification, [&](const base::Notification& notice) {
            if (const auto path = notice.objectAs<const ui::IndexPath>()) {
                cleared.push_back(*path);
            }
        });
    KNSettingManager::setLastNotificationDateForLBS(std::nullopt);
    page->viewDidInside();
    EXPECT_EQ(KNSettingManager::lastNotificationDateForLBS(), std::nullopt) << "no count shown";
    // The arguments are section 0 and row 3, while IndexPath::forRow below takes the row first;
    // both name the same menu entry.
    KNSettingManager::setTipNumWithIndexPath(0, 3, pageJson(R"({"tipNumInfoKeyNum":2})"));
    page->viewDidInside();
    EXPECT_TRUE(KNSettingManager::lastNotificationDateForLBS());
    // Both slides post the notification, with or without a count. Only the date depends on a count
    // being shown.
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_EQ(cleared[0], ui::IndexPath::forRow(3, 0));
}

} // namespace
