// The hybrid home of a public page and of a mini-site against the stand-in: opened from the address of its
// page, the native header over the page, the menu's sub-pages, the collapsing header, following and
// unfollowing as the page's own script tells, the message button, and a site's owners.

#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/Module/HomeModule.h"
#include "KNClasses/Home/UserHome/KNPublicHomeViewController.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "server/Fault.h"

#include <gtest/gtest.h>

namespace {

using Hybrid = KNPublicHomeViewController;
constexpr int64_t kHybridPage = 600100001;

class KNPublicHomeScreenTest : public hometest::HomeScreenTest {
protected:
    KNPublicHomeScreenTest() {
        savedDefaultHost_ = TesselSettings::shareInstance().defaultHost();
        savedHosts_ = TesselSettings::shareInstance().hostArray();
    }
    ~KNPublicHomeScreenTest() override {
        TesselSettings::shareInstance().setDefaultHost(savedDefaultHost_);
        TesselSettings::shareInstance().setHostArray(savedHosts_);
    }
    void SetUp() override {
        HomeScreenTest::SetUp();
        const std::string web = "127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web));
        TesselSettings::shareInstance().addTestingHost(web);
        TesselSettings::shareInstance().setDefaultHost(web);
        HomeModule::registerScreens();
    }
    std::shared_ptr<Hybrid> show(const std::shared_ptr<Hybrid>& page) {
        EXPECT_NE(page, nullptr);
        if (!page) {
            return nullptr;
        }
        root = ui::NavigationController::create(page);
        root->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
        answered();
        runUntil([&page] { return !page->isLoading(); });
        answered();
        return page;
    }
    std::shared_ptr<Hybrid> showPage() {
        const auto action = TesselURLAction::actionByURLString("http://m.kelvor.com/page/600100001");
        EXPECT_NE(action, nullptr);
        return action ? show(Hybrid::initWithURLAction(*action)) : nullptr;
    }
    std::shared_ptr<Hybrid> showSite() {
        auto site = KNBaseViewController::make<Hybrid>();
        site->initWithPageId(1, true);
        return show(site);
    }
    static std::vector<std::string> entries(const Hybrid& page) {
        std::vector<std::string> titles;
        for (const auto& [title, operation] : page.moreEntries()) {
            titles.push_back(title);
        }
        return titles;
    }
    static bool barEnabled(const Hybrid& page) {
        const auto& buttons = page.navBar()->extendButtons();
        return !buttons.empty() && buttons.back()->isEnabled();
    }

private:
    std::optional<std::string> savedDefaultHost_;
    std::vector<std::string> savedHosts_;
};

TEST_F(KNPublicHomeScreenTest, APagesAddressOpensItsHomeUnderTheNativeHeader) {
    const auto page = showPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isSite());
    EXPECT_EQ(page->extendItemsCode(), Hybrid::kPageMenuCode);
    EXPECT_EQ(page->extendItems().size(), 7u);
    EXPECT_EQ(sent("page/getInfo", "page_id"), std::to_string(kHybridPage));
    EXPECT_EQ(sent("photos/getCover", "uid"), std::to_string(kHybridPage));
    EXPECT_NE(page->urlString().find("/page/600100001"), std::string::npos);
    EXPECT_NE(page->webView()->pageText().find("北京今日有雪"), std::string::npos);
    EXPECT_EQ(page->nameLabel()->text(), "凯沃新闻");
    // The message and more buttons, on once the page has loaded.
    EXPECT_EQ(page->navBar()->extendButtons().size(), 2u);
    EXPECT_TRUE(barEnabled(*page));
    writePicture(*KSAppDelegate::sharedInstance()->window(), "hybrid_page_home");

    // The web page collapses the header only from 25 points on; pulled down by 3 it lets it open again.
    const auto web = page->webScrollView();
    ASSERT_NE(web, nullptr);
    web->setContentOffset(gfx::Point(0, 24));
    advanceBy(0.5);
    EXPECT_DOUBLE_EQ(page->backScrollView()->contentOffset().y, 0);
    web->setContentOffset(gfx::Point(0, 25));
    advanceBy(0.5);
    EXPECT_DOUBLE_EQ(page->backScrollView()->contentOffset().y, page->lockOffset());
    EXPECT_DOUBLE_EQ(page->lockOffset(), 150);
    web->setContentOffset(gfx::Point(0, -3));
    EXPECT_TRUE(page->backScrollView()->isScrollEnabled());

    // A sub-page of the menu is the page's own address for it.
    ASSERT_NE(page->extendViewController(), nullptr);
    page->navigationExtendViewControllerDidSelectIndex(*page->extendViewController(), 4);
    answered();
    EXPECT_NE(page->urlString().find("/page/600100001/statuses"), std::string::npos);
}

TEST_F(KNPublicHomeScreenTest, ThePagesScriptDecidesTheSheetAndOnlyAFollowerWritesOnTheBoard) {
    const auto page = showPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->isFriendAnswer(), 0);
    page->gossipbtnClick();
    EXPECT_EQ(hudText(*page), "加为好友后才能留言哦~");
    page->morebtnClick();
    ASSERT_EQ(entries(*page), std::vector<std::string>{"加为好友"});
    ASSERT_NE(page->moreSheet(), nullptr);
    page->moreSheet()->buttonAtIndex(0)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(hudText(*page), "正在加为好友");
    ASSERT_TRUE(runUntil([&] { return hudText(*page) == "加为好友成功"; }));
    EXPECT_EQ(sent("page/becomeFan", "page_id"), std::to_string(kHybridPage));
    EXPECT_EQ(entries(*page), std::vector<std::string>{"解除好友关系"});
    // The page loads again and now says the member follows it.
    ASSERT_TRUE(runUntil([&] { return !page->isLoading() && page->isFriendAnswer() == 1; }));
    answered();

    page->gossipbtnClick();
    settle();
    const auto screens = KSAppDelegate::sharedInstance()->modalStack()->viewControllers();
    ASSERT_EQ(screens.size(), 1u);
    const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(screens.back());
    ASSERT_NE(wrapper, nullptr);
    const auto publisher = std::dynamic_pointer_cast<KNPublisherViewController>(wrapper->viewControllers().front());
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kMessageBoard);
    KSAppDelegate::sharedInstance()->dismissModelViewController(0);
    settle();

    // A refused unfollow says so and keeps the entry.
    server.failNext("page/quitFans", server::Fault::body(R"({"result":0})"));
    page->delFriendbtnClick();
    ASSERT_TRUE(runUntil([&] { return hudText(*page) == "解除好友关系失败"; }));
    EXPECT_EQ(entries(*page), std::vector<std::string>{"解除好友关系"});
    answered();

    // With the menu open the first tap only closes it.
    page->navBar()->didClickTitle();
    ASSERT_TRUE(page->navBar()->isExpand());
    const auto sheet = page->moreSheet();
    page->morebtnClick();
    EXPECT_FALSE(page->navBar()->isExpand());
    EXPECT_EQ(page->moreSheet(), sheet) << "no new sheet";
}

TEST_F(KNPublicHomeScreenTest, ASiteAsksItsOwnCallsAndItsOwnersFindTheBarOff) {
    const auto site = showSite();
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->isSite());
    EXPECT_EQ(site->extendItemsCode(), Hybrid::kSiteMenuCode);
    EXPECT_EQ(sent("site/getSite", "site_id"), "1");
    EXPECT_EQ(sent("site/getCover", "site_id"), "1") << "the cover names its site";
    EXPECT_EQ(site->nameLabel()->text(), "凯沃小站") << "the name without its markup";
    EXPECT_NE(site->siteLargeUrl().find("600100001_main"), std::string::npos);
    EXPECT_FALSE(site->isOwners());
    EXPECT_EQ(site->navBar()->extendButtons().size(), 1u) << "no message button on a site";

    site->siteFollowClick();
    ASSERT_TRUE(runUntil([&] { return hudText(*site) == "关注小站成功"; }));
    EXPECT_EQ(sent("site/follow", "site_id"), "1");
    EXPECT_EQ(entries(*site), std::vector<std::string>{"取消关注"});
    answered();
    // A refused unfollow or follow changes nothing and says so.
    server.failNext("site/unfollow", server::Fault::body(R"({"result":0})"));
    site->siteUnFollowClick();
    ASSERT_TRUE(runUntil([&] { return hudText(*site) == "取消关注失败"; }));
    answered();
    EXPECT_EQ(entries(*site), std::vector<std::string>{"取消关注"});
    server.failNext("site/follow", server::Fault::body(R"({})"));
    site->siteFollowClick();
    ASSERT_TRUE(runUntil([&] { return hudText(*site) == "关注小站失败"; }));
    answered();
    EXPECT_EQ(entries(*site), std::vector<std::string>{"取消关注"});

    // A member among the super-owners finds the buttons off, also after the page loaded (the header is asked
    // when the screen opens and again when its page first loads).
    server.failNext("site/getSite",
                    server::Fault::body(R"({"name":"凯沃小站","owners":[200000003],"superOwners":["200000001"]})"), 2);
    const auto owned = showSite();
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(owned->isOwners());
    EXPECT_FALSE(barEnabled(*owned));
}

} // namespace
