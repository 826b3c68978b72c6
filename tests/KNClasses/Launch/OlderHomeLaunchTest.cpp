// A member's older home in the assembled program, from a fresh device: a person signs in, opens the hot shares
// from the menu, taps the first one (张伟's blog, shared by 李娜), and in the blog's more sheet chooses
// "查看源作者": 张伟's older home opens with his name, his profile summary and the menu's page under its header.

#include "KNClasses/Floors/Main/KNCatalogCell.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Home/UserHome/KNUserHomeViewController.h"
#include "KNClasses/Tessel/KNBlogViewController.h"
#include "KNClasses/Tessel/KNHotShareViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::buttonOnScreen;

// Drives one walk through the running client with injected taps, from menu row to shared page,
// blog, sheet and home. Each step polls with a time limit until the expected screen or page text
// is there, because a tap lands on whatever is laid out at that moment. The fixture changes the
// process-wide TesselSettings, so it copies the host settings when constructed and puts them back
// when destroyed. Sign-in and the start-up chain have to finish before the menu helper is called.
constexpr int64_t kOlderHomeAuthor = 200000003;

class OlderHomeLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // The copies are taken in the constructor because SetUp, which runs later, adds the test host;
    // the destructor then restores settings without it.
    OlderHomeLaunchTest() {
        const TesselSettings& pages = TesselSettings::shareInstance();
        savedHosts_ = pages.hostArray();
        savedDefaultHost_ = pages.defaultHost();
        savedMap_ = pages.urlMapSettings();
    }
    ~OlderHomeLaunchTest() override {
        TesselSettings& pages = TesselSettings::shareInstance();
        pages.setHostArray(savedHosts_);
        pages.setDefaultHost(savedDefaultHost_);
        pages.setUrlMapSettings(savedMap_);
        // The additional query has no saved copy, so it is emptied here instead of restored.
        pages.additionalQuery().clear();
    }
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        TesselSettings::shareInstance().addTestingHost(hostOf(server::Endpoint::Web));
    }

    // Null while the main controller or its content is not there yet, which lets the waits poll it
    // during start-up and transitions.
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // Each poll casts the top screen again, and the cast stays null while another kind of screen
    // is on top. A timeout is only a non-fatal failure and returns null, so callers assert on the
    // pointer before using it.
    template <class T> std::shared_ptr<T> waitForContent() {
        std::shared_ptr<T> screen;
        EXPECT_TRUE(within(30, [&] { return (screen = std::dynamic_pointer_cast<T>(shownContent())) != nullptr; }));
        return screen;
    }
    // Both conditions must hold in the same poll: the text alone could belong to a page that is
    // still loading.
    bool loaded(const KNTesViewController& page, const std::string& text) {
        return within(30,
                      [&] { return page.webView()->pageText().find(text) != std::string::npos && !page.isLoading(); });
    }
    // Taps the row whose title matches exactly, searching only the visible cells, so a row
    // scrolled out of view counts as missing. The fatal assertions leave just this helper; callers
    // need ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void chooseFromTheMenu(const std::string& title) {
        const auto main = KNNavigation::mainViewController();
        main->revealCatalogView();
        main->bringMainCatlogViewToFront();
        advanceBy(1);
        const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
            main->catalogNavViewController()->topViewController());
        ASSERT_NE(menu, nullptr);
        menu->view()->layoutIfNeeded();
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

private:
    std::vector<std::string> savedHosts_;
    std::optional<std::string> savedDefaultHost_;
    base::Value savedMap_;
};

TEST_F(OlderHomeLaunchTest, ASharedBlogsSourceAuthorOpensHisOlderHome) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The start-up chain ends before the menu is used.
    ASSERT_NO_FATAL_FAILURE(passStartupChain());
    ASSERT_NO_FATAL_FAILURE(chooseFromTheMenu("热门分享"));
    const auto shares = waitForContent<KNHotShareViewController>();
    ASSERT_NE(shares, nullptr);
    ASSERT_TRUE(loaded(*shares, "毕业季最美照片合集")) << shares->webView()->pageText();

    // The first share's title is a link at the top of the page. A tap while the page is still being replaced
    // by the server's copy goes nowhere, and the person taps again.
    std::shared_ptr<KNBlogViewController> blog;
    // A missed tap is no failure by itself: the result of the five-second wait is ignored and the
    // next attempt measures the link afresh. The assertion after the loop decides.
    for (int attempt = 0; attempt < 3 && !blog; ++attempt) {
        ASSERT_TRUE(loaded(*shares, "毕业季最美照片合集"));
        advanceBy(1);
        // Where the page laid out its first link.
        const std::string at = shares->webView()->stringByEvaluatingJavaScriptFromString(
            "(function () { var a = document.querySelector('a'); if (!a) return '';"
            " var r = a.getBoundingClientRect(); return (r.left + 4) + ' ' + (r.top + r.height / 2); })()");
        // The script answers with a point 4 inside the link's left edge and halfway down it: left
        // 10, top 20 and height 18 give "14 29". Without two numbers to read, the assertion ends
        // the test.
        double x = 0;
        double y = 0;
        ASSERT_EQ(std::sscanf(at.c_str(), "%lf %lf", &x, &y), 2) << "the page has a link";
        input.tap(shares->webView()->pageView()->convertPointTo(gfx::Point(x, y), nullptr));
        within(5, [&] { return (blog = std::dynamic_pointer_cast<KNBlogViewController>(shownContent())) != nullptr; });
    }
    ASSERT_NE(blog, nullptr) << "the share opens in the blog reader";
    ASSERT_TRUE(loaded(*blog, "四年一晃而过"));
    advanceBy(1);
    tapOn(*blog->navBar()->extendButtons().back());
    std::shared_ptr<ui::Button> author;
    ASSERT_TRUE(within(5, [&] { return (author = buttonOnScreen("查看源作者")) != nullptr; }));
    advanceBy(1);
    look("older_home_launch_sheet");
    tapOn(*author);

    const auto home = waitForContent<KNUserHomeViewController>();
    ASSERT_NE(home, nullptr) << "the author's older home is pushed";
    EXPECT_EQ(home->userId(), kOlderHomeAuthor);
    EXPECT_FALSE(home->isOwnPage());
    ASSERT_TRUE(within(30, [&] { return home->nameLabel() && home->nameLabel()->text() == "张伟"; }));
    EXPECT_EQ(server.lastRequest("profile/getInfo")->params.value("uid"), std::to_string(kOlderHomeAuthor));
    ASSERT_TRUE(loaded(*home, "发表了状态")) << home->webView()->pageText();
    // The path holds the same id as kOlderHomeAuthor, which shows that the page under the header
    // is the author's too.
    EXPECT_NE(home->urlString().find("/profile/200000003/feed"), std::string::npos) << home->urlString();
    advanceBy(1);
    look("older_home_launch");
}

} // namespace
