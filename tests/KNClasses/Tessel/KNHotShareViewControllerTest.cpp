// The hot shares page and the public-page list against the stand-in's web host: the page and its common query,
// the bridge's answer shown by the page, the cached copy when the host refuses connections, the hot-list menu,
// and the list's page for members and visitors with its tool bar and swipe-back.

#include "KNClasses/Tessel/KNHotShareViewController.h"
#include "KNClasses/Tessel/KNPublicHomeListViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Shell/KCServerKVManager.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "server/StandInServer.h"
#include "server/WebPages.h"

#include <gtest/gtest.h>

namespace {

class KNHotShareViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNHotShareViewControllerTest() {
        EXPECT_TRUE(standIn.start());
        // The port is asked for only once the server has started, and webHost is then reused to
        // build the addresses the tests expect.
        webHost = "127.0.0.1:" + std::to_string(standIn.port(server::Endpoint::Web));
        TesselSettings::shareInstance().addTestingHost(webHost);
        // This entry is why the expected addresses read "?appid=2080&type=8": the common query
        // stands ahead of the page's own parameters.
        TesselSettings::shareInstance().additionalQuery().set("appid", base::Value("2080"));
    }
    std::string text(const std::shared_ptr<KNTesViewController>& page) { return page->webView()->pageText(); }
    std::shared_ptr<KNHotShareViewController> open() {
        auto page = KNBaseViewController::make<KNHotShareViewController>();
        show(page);
        // Text and loading state are waited for together, since either may come first. EXPECT is
        // used because a gtest ASSERT cannot return from a function with a result, so after a
        // time-out the failure is noted and the page is still returned.
        EXPECT_TRUE(loadedWithin(30, [&] {
            return text(page).find("当前网络：Wi-Fi") != std::string::npos && !page->isLoading();
        }));
        return page;
    }

    server::StandInServer standIn;
    std::string webHost;
};

TEST_F(KNHotShareViewControllerTest, LoadsTheHotListWithTheCommonQueryThenFromTheCacheWhenTheHostIsAway) {
    const auto page = open();
    EXPECT_EQ(page->urlString(), "http://" + webHost + "/share/hot?appid=2080&type=8");
    const auto queries = standIn.webHost().queries("/share/hot");
    // The size is asserted first because front() on an empty vector is undefined.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries.front(), "appid=2080&type=8");
    EXPECT_NE(text(page).find("毕业季最美照片合集"), std::string::npos);
    // The title is the hot list's, not the page's.
    EXPECT_EQ(page->navBar()->title(), "热门分享");
    advanceBy(1);
    writePicture(*window, "hot_shares");
    // The cache is asked with the full address, common query included. The second open below must
    // build the same address to find this copy.
    EXPECT_TRUE(TesselURLCache::sharedURLCache()->hasCacheForURLString(page->urlString()));

    // Offline: the page comes from the cache and answers its command all the same.
    standIn.refuseConnections(server::Endpoint::Web);
    const auto again = open();
    // Still the single request of the first open, so the second page's text did not come from the
    // server.
    EXPECT_EQ(standIn.webHost().requestCount("/share/hot"), 1u);
    // A script's result comes back as text, so the boolean is compared with the string "true".
    EXPECT_EQ(again->webView()->stringByEvaluatingJavaScriptFromString("Tessel.isLoadingFromCache"), "true");
}

TEST_F(KNHotShareViewControllerTest, AnyAddressOpensTheStandardListAndTheMenuSwitchesLists) {
    const auto page = KNBaseViewController::make<KNHotShareViewController>(
        TesselURLAction::actionByURLString("http://elsewhere.test/x"));
    // The address handed to the constructor leaves no trace: host, path and type are those of the
    // standard list.
    EXPECT_EQ(page->urlString(), "http://" + webHost + "/share/hot?appid=2080&type=8");

    // The menu is stored after the page is made but before it is shown, and both entries still
    // appear. In an actionURL "%@" stands for the web host, and appid is put in ahead of type; the
    // topic address has no placeholder and is used unchanged.
    KCServerKVManager::shareManager()->setKvDictionary(base::Dictionary{
        {"60007", base::Value(R"({"count":2,"items":[{"id":1,"title":"热门","actionURL":"http://%@/share/hot?type=8"},)"
                              R"({"id":703,"title":"话题","actionURL":"http://topic.test/list"}]})")}});
    show(page);
    ASSERT_EQ(page->extendItems().size(), 2u);
    // The index is the zero-based place in the menu, not the entry's id: 1 picks the topic entry
    // with id 703.
    page->navigationExtendViewControllerDidSelectIndex(*page->extendViewController(), 1);
    EXPECT_EQ(page->urlString(), "http://topic.test/list");
    page->navigationExtendViewControllerDidSelectIndex(*page->extendViewController(), 0);
    EXPECT_EQ(page->urlString(), "http://" + webHost + "/share/hot?appid=2080&type=8");
}

TEST_F(KNHotShareViewControllerTest, TheMenusHotBlogsAreAListOfTheirOwn) {
    KCServerKVManager::shareManager()->setKvDictionary(base::Dictionary{
        {"60007",
         base::Value(R"({"count":2,"items":[{"id":701,"title":"热门分享","actionURL":"http://%@/share/hot?type=8"},)"
                     R"({"id":702,"title":"热门日志","actionURL":"http://%@/share/hot?type=1"}]})")}});
    const auto page = open();
    page->navigationExtendViewControllerDidSelectIndex(*page->extendViewController(), 1);
    EXPECT_EQ(page->urlString(), "http://" + webHost + "/share/hot?appid=2080&type=1");
    // The network line alone would not do, because the first list already shows it. The blog title
    // is what proves that the new list has arrived.
    ASSERT_TRUE(loadedWithin(30, [&] {
        return text(page).find("周末去爬山") != std::string::npos &&
               text(page).find("当前网络：Wi-Fi") != std::string::npos && !page->isLoading();
    })) << text(page);
    // The new list must replace the old one rather than be added to it.
    EXPECT_EQ(text(page).find("十个让人心动的小众旅行地"), std::string::npos);
}

TEST_F(KNHotShareViewControllerTest, ThePublicPagesAreTheExploreListForMembersAndTheFeedForVisitors) {
    // No session has been set yet, so this controller takes the visitor's path, /page/feed.
    const auto visitors = KNBaseViewController::make<KNPublicHomeListViewController>();
    show(visitors);
    // Checked before the load is waited for, so this is the screen's own title; the loaded page's
    // title replaces it further down.
    EXPECT_EQ(visitors->navBar()->title(), "公共主页");
    ASSERT_TRUE(loadedWithin(30, [&] {
        return text(visitors).find("凯沃校园 发布了新活动") != std::string::npos && !visitors->isLoading();
    }));
    EXPECT_EQ(standIn.webHost().requestCount("/page/feed"), 1u);
    // Then the page's own title.
    EXPECT_EQ(visitors->navBar()->title(), "主页动态");
    // The areas meet without a gap: the web view starts under the 44 point bar and ends at 44 +
    // 460 = 504, where the tool bar begins.
    EXPECT_EQ(visitors->webView()->frame(), gfx::Rect(0, 44, 320, 460));
    EXPECT_EQ(visitors->bottomToolBar()->frame(), gfx::Rect(0, 504, 320, 44));
    EXPECT_FALSE(visitors->gobackButton()->isEnabled());

    // The page's keyboard switches swipe-back off until it hides.
    base::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification);
    EXPECT_EQ(navigation->panGestureType(), 1);
    base::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);
    EXPECT_EQ(navigation->panGestureType(), KNNavigationController::kPanGestureWholeView);

    // Session and secret keys are set before the second controller is made; with them in place it
    // asks for /newpage/explore instead of the visitors' feed.
    const auto user = KCMainUser::sharedInstance();
    user->setSessionKey(std::string("session"));
    user->setUserSecretKey(std::string("secret"));
    const auto members = KNBaseViewController::make<KNPublicHomeListViewController>();
    show(members);
    ASSERT_TRUE(loadedWithin(30, [&] {
        return text(members).find("凯沃旅行") != std::string::npos && !members->isLoading();
    }));
    EXPECT_EQ(standIn.webHost().requestCount("/newpage/explore"), 1u);
    // Each public page of the list is a link to its own page on the host.
    const std::string shown = text(members);
    EXPECT_NE(shown.find("推荐的公共主页"), std::string::npos) << shown;
    EXPECT_NE(shown.find("凯沃新闻"), std::string::npos) << shown;
    EXPECT_NE(server::WebPages::pageFor("/newpage/explore")->html.find("href=\"/page/600100001\""), std::string::npos);
    const auto news = server::WebPages::pageFor("/page/600100001");
    ASSERT_TRUE(news);
    EXPECT_EQ(news->title, "凯沃新闻");
    // An id without a page gives an empty result, not a default page.
    EXPECT_FALSE(server::WebPages::pageFor("/page/1"));
    advanceBy(1);
    writePicture(*window, "public_pages");
}

} // namespace
