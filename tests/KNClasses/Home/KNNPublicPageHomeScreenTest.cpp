// The native public page home against the stand-in: the header from page/getInfo, the menu's sub-pages, the
// collapsing header, following and unfollowing from the more sheet, and the overlay of each failure.

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/UserHome/KNHomeWiring.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Main/KCStartupScreens.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "server/Fault.h"

#include <gtest/gtest.h>

namespace {

using Page = KNNPublicPageHomeViewController;
constexpr int64_t kNewsPage = 600100001;

class KNNPublicPageHomeScreenTest : public hometest::HomeScreenTest {
protected:
    // The page opened by its route, as the feed rows and the settings open it.
    std::shared_ptr<Page> showPage(int64_t pageId) {
        KNHomeWiring::install();
        KCStartupScreens::registerViewControllerURLs();
        auto page = std::dynamic_pointer_cast<Page>(HomeRoutes::kPageHome.make({pageId}));
        EXPECT_NE(page, nullptr);
        if (!page) {
            return nullptr;
        }
        root = ui::NavigationController::create(page);
        root->setNavigationBarHidden(true, false);
        KSAppDelegate::shared()->window()->setRootViewController(root);
        answered();
        return page;
    }
    void choose(Page& page, int32_t subPage) {
        const int32_t index = page.extendItemIndexForID(subPage);
        ASSERT_GE(index, 0) << subPage;
        page.selectExtendIndex(static_cast<uint32_t>(index));
        answered();
    }
    static bool moreEnabled(const Page& page) {
        const auto& buttons = page.navBar()->extendButtons();
        return !buttons.empty() && buttons.back()->isEnabled();
    }
    void look(const std::string& name) { writePicture(*KSAppDelegate::shared()->window(), name); }
};

TEST_F(KNNPublicPageHomeScreenTest, APageIdOpensTheHeaderAndTheNewsFeed) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sent("page/getInfo", "page_id"), std::to_string(kNewsPage));
    EXPECT_EQ(sent("page/getInfo", "fields"), "base_info");
    EXPECT_EQ(sent("page/getInfo", "head_url_switch"), "31");
    EXPECT_EQ(page->nameLabel()->text(), "凯沃新闻");
    EXPECT_NE(page->headUrl().find("600100001_head"), std::string::npos);
    // The name ends before the QR button.
    EXPECT_LE(page->nameLabel()->frame().maxX(), page->backScrollView()->bounds().width() - 36);
    EXPECT_EQ(page->shownPageId(), Page::kNewsFeedPage);
    EXPECT_EQ(sent("feed/get", "uid"), std::to_string(kNewsPage));
    EXPECT_GT(page->listCount(), 0u);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_EQ(page->extendItems().size(), 7u);
    EXPECT_EQ(page->extendItems()[6]->ID, Page::kBoardPage) << "the message board at index 6";
    EXPECT_EQ(page->navBar()->title(), "新鲜事");
    EXPECT_TRUE(moreEnabled(*page));
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"关注"});
    look("page_home_header");
    page->navBar()->didClickTitle();
    advanceBy(1.0);
    look("page_home_menu_open");
    page->navBar()->didClickTitle();
    advanceBy(1.0);

    // The header collapses to 150 once the list scrolls.
    page->tableView()->setContentOffset(gfx::Point(0, 10));
    advanceBy(0.5);
    EXPECT_DOUBLE_EQ(page->backScrollView()->contentOffset().y, Page::kCollapseOffset);
    EXPECT_FALSE(page->backScrollView()->isScrollEnabled());
    page->tableView()->setContentOffset(gfx::Point(0, -4));
    EXPECT_TRUE(page->backScrollView()->isScrollEnabled());
}

TEST_F(KNNPublicPageHomeScreenTest, TheMenuSwitchesSubPagesAndReloadsTheAlbumsEachTime) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    choose(*page, Page::kStatusesPage);
    EXPECT_EQ(page->shownPageId(), Page::kStatusesPage);
    EXPECT_EQ(page->navBar()->title(), "状态");
    choose(*page, Page::kAlbumsPage);
    EXPECT_EQ(sent("photos/getAlbums", "uid"), std::to_string(kNewsPage));
    EXPECT_EQ(sent("photos/getAlbums", "page"), "1");
    ASSERT_NE(page->albumGridView(), nullptr);
    const size_t albums = page->albumGridView()->cellCount();
    EXPECT_EQ(page->albumGridView()->frame().y(), 27);
    EXPECT_EQ(page->albumGridView()->frame().height(), Page::albumGridHeight(static_cast<int32_t>(albums)));
    look("page_home_albums");
    // Choosing the shown sub-page asks nothing; the albums again start from their first page.
    const size_t asked = callsOf("photos/getAlbums");
    choose(*page, Page::kAlbumsPage);
    EXPECT_EQ(callsOf("photos/getAlbums"), asked);
    choose(*page, Page::kNewsFeedPage);
    choose(*page, Page::kAlbumsPage);
    EXPECT_EQ(callsOf("photos/getAlbums"), asked + 1);
    EXPECT_EQ(page->contentScrollView()->subviews().size(), albums > 0 ? 3u + (page->moreBtn() ? 1u : 0u) : 1u)
        << "overlay, title and grid: nothing stacked from the first visit";
    for (const auto& [count, height] : {std::pair{0, 8.0}, {3, 272.0}, {4, 272.0}, {5, 404.0}}) {
        EXPECT_DOUBLE_EQ(Page::albumGridHeight(count), height);
    }
}

TEST_F(KNNPublicPageHomeScreenTest, FollowingSucceedsOnlyOnTheServersOne) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->isFan());
    // A refused follow (result 0) keeps the page unfollowed and gives the button back.
    server.failNext("page/becomeFan", server::Fault::body(R"({"result":0})"));
    page->addFriendbtnClick();
    EXPECT_FALSE(moreEnabled(*page)) << "no second tap while the first is on its way";
    ASSERT_TRUE(runUntil([&] { return hudText(*page) == "关注失败"; }));
    EXPECT_EQ(sent("page/becomeFan", "page_id"), std::to_string(kNewsPage));
    EXPECT_FALSE(page->isFan());
    EXPECT_TRUE(moreEnabled(*page));
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"关注"});

    page->addFriendbtnClick();
    answered();
    EXPECT_TRUE(page->isFan());
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"取消关注"});
    // The header says so too from now on.
    page->getUserInfo(false);
    answered();
    EXPECT_TRUE(page->isFan());

    page->delFriendbtnClick();
    answered();
    EXPECT_EQ(sent("page/quitFans", "page_id"), std::to_string(kNewsPage));
    EXPECT_FALSE(page->isFan());
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"关注"});
    page->getUserInfo(false);
    answered();
    EXPECT_FALSE(page->isFan());
}

TEST_F(KNNPublicPageHomeScreenTest, AFailedHeaderShowsTheStateOfItsCode) {
    struct Case {
        server::Fault fault;
        int32_t status;
        bool closed;
    };
    const Case cases[] = {
        {server::Fault::error(20601, "该公共主页已关闭"), KNOverlayView::kStatusError, true},
        {server::Fault::error(20006, "仅对粉丝开放"), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(104), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(200), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(10202), KNOverlayView::kStatusForbidden, false},
        {server::Fault::error(6), KNOverlayView::kStatusError, false},
        {server::Fault::EmptyBody, KNOverlayView::kStatusError, false},
        {server::Fault::TruncatedBody, KNOverlayView::kStatusError, false},
        {server::Fault::NonUtf8Body, KNOverlayView::kStatusError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.errorCode);
        server.failNext("page/getInfo", c.fault);
        const auto page = showPage(kNewsPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->overlayView()->status(), c.status);
        EXPECT_EQ(page->isClose(), c.closed);
        // Only the profile offers to follow a fans-only page.
        EXPECT_EQ(page->requestFriendBtn(), nullptr);
        if (c.closed) {
            EXPECT_EQ(page->overlayView()->errorText(), "该公共主页已关闭");
            EXPECT_FALSE(moreEnabled(*page)) << "a closed page offers nothing";
            look("page_home_closed");
        }
    }
}

TEST_F(KNNPublicPageHomeScreenTest, TheProfileShowsThePagesBoxesAndOffersToFollowAFansOnlyPage) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    choose(*page, Page::kProfilePage);
    EXPECT_EQ(sent("page/getInfo", "fields"), "base_info,detail_info,contact_info");
    EXPECT_EQ(page->shownPageId(), Page::kProfilePage);
    ASSERT_NE(page->profileView(), nullptr);
    std::vector<std::string> titles;
    for (const auto& section : page->profileView()->sections()) {
        titles.push_back(section->title());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"基本信息", "详细信息", "联系信息"}));
    EXPECT_EQ(page->tableView()->superview(), nullptr);
    EXPECT_DOUBLE_EQ(page->contentScrollView()->contentSize().height,
                     std::max(page->profileView()->frame().height(), page->contentScrollView()->bounds().height() + 1));
    look("page_home_profile");

    // Another visit lays the boxes out once more, never over the old ones.
    choose(*page, Page::kNewsFeedPage);
    choose(*page, Page::kProfilePage);
    EXPECT_EQ(page->profileView()->subviews().size(), 3u);

    // A fans-only page: the profile shows 关注 above the closed state; following opens it.
    choose(*page, Page::kNewsFeedPage);
    server.failNext("page/getInfo", server::Fault::error(20006, "仅对粉丝开放"));
    choose(*page, Page::kProfilePage);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusForbidden);
    ASSERT_NE(page->requestFriendBtn(), nullptr);
    EXPECT_EQ(page->requestFriendBtn()->titleForState(ui::ControlStateNormal), "关注");
    EXPECT_EQ(page->overlayView()->frame().y(), 57);
    look("page_home_fans_only");
    page->requestFriendBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered();
    EXPECT_TRUE(page->isFan());
    EXPECT_EQ(page->requestFriendBtn(), nullptr);
    EXPECT_EQ(page->shownPageId(), Page::kProfilePage);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_EQ(page->profileView()->sections().size(), 3u);

    // A profile without any row says so.
    server.failNext("page/getInfo", server::Fault::body(R"({"page_id":600100001})"));
    choose(*page, Page::kNewsFeedPage);
    choose(*page, Page::kProfilePage);
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(page->overlayView()->emptyText(), "还没有填写资料");
}

TEST_F(KNNPublicPageHomeScreenTest, TheHeadComesFromTheFlexPictureUnlessItIsTheDefaultFigure) {
    struct Case {
        const char* reply;
        const char* head;
        const char* name;
    };
    const Case cases[] = {
        {R"({"page_name":"A","user_urls":{"flex_url":"http://img/wap/figure/d.jpg","main_url":"http://img/m.jpg"}})",
         "http://img/m.jpg", "A"},
        {R"({"page_name":"B","user_urls":{"flex_url":"http://img/f.jpg","main_url":"http://img/m.jpg"}})",
         "http://img/f.jpg", "B"},
        {R"({"head_url":"http://img/h.jpg","user_urls":{"main_url":"http://img/m.jpg"}})", "http://img/h.jpg", " "},
        {R"({"user_urls":{"main_url":"http://img/m.jpg"}})", "http://img/m.jpg", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.failNext("page/getInfo", server::Fault::body(c.reply));
        const auto page = showPage(kNewsPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->headUrl(), c.head);
        EXPECT_EQ(page->nameLabel()->text(), c.name);
    }
}

TEST_F(KNNPublicPageHomeScreenTest, PushAndSettingsParametersNameThePage) {
    const auto screen = std::make_shared<Page>();
    screen->initWithParams(base::Value(base::Dictionary{{"pid", base::Value(std::to_string(kNewsPage))}}));
    EXPECT_EQ(screen->pageId(), kNewsPage);
    screen->initWithParams(base::Value(base::Dictionary{{"pageId", base::Value(kNewsPage)}}));
    EXPECT_EQ(screen->pageId(), kNewsPage);
    screen->initWithParams(base::Value(base::Dictionary{}));
    EXPECT_EQ(screen->pageId(), 0);
}

// The page's name strip carries its own QR button, answered by the one handler, which opens the page's card.
TEST_F(KNNPublicPageHomeScreenTest, TheNameStripsQRButtonOpensThePagesCard) {
    const auto page = showPage(kNewsPage);
    ASSERT_NE(page, nullptr);
    std::shared_ptr<KNNMetrixMiniButton> button;
    std::vector<ui::ViewPtr> views{page->view()};
    while (!views.empty() && !button) {
        const ui::ViewPtr view = views.back();
        views.pop_back();
        button = std::dynamic_pointer_cast<KNNMetrixMiniButton>(view);
        views.insert(views.end(), view->subviews().begin(), view->subviews().end());
    }
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->userId(), kNewsPage);
    EXPECT_EQ(button->userName(), "凯沃新闻") << "the name the page answered";
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered();
    const auto card = std::dynamic_pointer_cast<KNMyMetrixCodeController>(root->topViewController());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->currentUid(), kNewsPage);
    EXPECT_EQ(card->navBar()->title(), "凯沃新闻的二维码");
}

} // namespace
