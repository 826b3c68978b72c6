// The in-app browser of links the client does not handle: opened by name with its address, the page's title,
// the history buttons, foreign links loading in place, and a host that cannot be found.

#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"

#include <gtest/gtest.h>

namespace {

class KNTesWebViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNTesWebViewControllerTest() {
        host.setPage("/one", "<html><head><title>第一页</title></head><body><p>第一页的内容</p></body></html>");
        host.setPage("/two", "<html><head><title>第二页</title></head><body><p>第二页</p></body></html>");
    }
    std::shared_ptr<KNTesWebViewController> open(const std::string& url) {
        const auto screen = std::dynamic_pointer_cast<KNTesWebViewController>(KNControllerFactory::invoke(
            *KNControllerFactory::classNamed("KNTesWebViewController"), "initWithURLString:", {base::Value(url)}));
        EXPECT_NE(screen, nullptr);
        show(screen);
        return screen;
    }
    bool shows(const std::shared_ptr<KNTesWebViewController>& page, const std::string& title) {
        return loadedWithin(30, [&] {
            return page->navBar()->title() == title && !page->webView()->isLoading();
        });
    }
};

TEST_F(KNTesWebViewControllerTest, ShowsThePageWithItsTitleAndFollowsTheHistory) {
    // Visitors may not follow the product's links: the member is signed in.
    const auto user = KCMainUser::sharedInstance();
    user->setSessionKey(std::string("session"));
    user->setUserSecretKey(std::string("secret"));
    const auto page = open(host.url("/one"));
    EXPECT_EQ(page->navBar()->title(), "浏览网页");
    EXPECT_FALSE(page->gobackButton()->isEnabled());
    ASSERT_TRUE(shows(page, "第一页"));
    EXPECT_EQ(page->webView()->frame(), gfx::Rect(0, 44, 320, 460));
    EXPECT_EQ(page->bottomToolBar()->frame(), gfx::Rect(0, 504, 320, 44));
    EXPECT_EQ(page->refreshTableHeaderView(), nullptr) << "no pull-to-refresh";
    advanceBy(1);
    writePicture(*window, "tes_browser");

    // A foreign link loads in place and the history buttons follow.
    net::UrlRequest link;
    link.url = "http://foreign.test/x";
    EXPECT_TRUE(page->shouldStartLoadWithWildRequest(link));
    EXPECT_EQ(page->navBar()->title(), "http://foreign.test/x");
    net::UrlRequest second;
    second.url = host.url("/two");
    page->webView()->loadRequest(second);
    ASSERT_TRUE(shows(page, "第二页"));
    EXPECT_TRUE(page->gobackButton()->isEnabled());
    EXPECT_FALSE(page->nextButton()->isEnabled());
    page->goBack();
    // WebKit starts a history move on its own time: nothing is loading until it has.
    ASSERT_TRUE(runUntil([&] { return page->webView()->isLoading() || page->navBar()->title() == "第一页"; }));
    ASSERT_TRUE(shows(page, "第一页"));
    EXPECT_TRUE(page->nextButton()->isEnabled());
}

TEST_F(KNTesWebViewControllerTest, AHostThatCannotBeFoundShowsItCannotOpen) {
    const auto page = open(host.url("/one"));
    ASSERT_TRUE(shows(page, "第一页"));
    page->didFailLoadWithError(*page->webView(), net::Error(std::string(net::kURLErrorDomain),
                                                            static_cast<int64_t>(net::URLErrorCode::TimedOut)));
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusNone) << "other failures are ignored";
    page->didFailLoadWithError(*page->webView(), net::Error(std::string(net::kURLErrorDomain),
                                                            static_cast<int64_t>(net::URLErrorCode::CannotFindHost)));
    EXPECT_EQ(page->overlayView()->status(), KNOverlayView::kStatusError);
    EXPECT_EQ(page->overlayView()->label()->text(), "无法打开该页面");
}

} // namespace
