// The hybrid blog page made by the URL map: what its address gives the comment bar and the share editor, the
// docked bar and the buttons once the page has loaded, the owner's and the visitor's more actions, the blog's
// comment list from the bar's count button, and full screen asked by the page.

#include "KNClasses/Tessel/KNBlogViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Tessel/KNBaseCommentViewController.h"
#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "KCCommon/KCMainUser.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Signs in member 7, who owns /blog/7/9, and serves one and the same page at several addresses, so
// differences between the tests come from the address and the member, not from the content.
class KNBlogViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNBlogViewControllerTest() {
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(7);
        user->setSessionKey("session");
        user->setUserSecretKey("secret");
        for (const char* path : {"/blog/7/9", "/share/8/5", "/site/3/4", "/blog/4294967303/9"}) {
            // The page's script offers full(), which a test calls to reach the native plugin the
            // way a page would.
            host.setPage(path, R"(<html><head><title>日志</title></head><body><p>今天终于交了论文。</p>
                <script>function full() { Tessel.exec(null, null, 'com.tessel.tes', 'enterFullScreen', [], {}); }
                </script></body></html>)");
        }
    }

    // Goes through the URL map instead of naming the class, so the mapping is tested too; an
    // address mapped to some other controller gives null.
    std::shared_ptr<KNBlogViewController> make(const std::string& path) {
        return std::dynamic_pointer_cast<KNBlogViewController>(TesselURLAction::controllerByURLString(host.url(path)));
    }
    std::shared_ptr<KNBlogViewController> open(const std::string& path) {
        auto page = make(path);
        EXPECT_TRUE(page);
        show(page);
        EXPECT_TRUE(loadedWithin(30, [&] {
            return page->webView()->pageText().find("交了论文") != std::string::npos && !page->isLoading();
        }));
        return page;
    }
    // The titles in the order of the sheet, with its cancel entry included.
    static std::vector<std::string> sheetTitles(const KVActionSheet& sheet) {
        std::vector<std::string> titles;
        for (const auto& entry : sheet.blocks()) {
            titles.push_back(entry.title);
        }
        return titles;
    }
};

TEST_F(KNBlogViewControllerTest, TheAddressNamesTheCommentTargetAndTheSharedItem) {
    struct Case {
        std::string path;
        base::Dictionary comment;
        base::Dictionary share;
    };
    // Each address yields two sets of values that must not be mixed up. For /collection/7/5 the
    // comment target has type "1" as a string, while the share has type 0 as a number. For
    // /site/3/4 with f_share=1 both name site 3 and item 4, under the keys site_id and ugc_id.
    // Keys that are not listed are not checked.
    const Case cases[] = {
        {"/blog/7/9",
         {{"comment_type", base::Value("2")}, {"id", base::Value("9")}, {"user_id", base::Value("7")}},
         {{"id", base::Value("9")}, {"uid", base::Value("7")}, {"source_type", base::Value(int64_t{1})}}},
        {"/collection/7/5?no_whisper=1",
         {{"comment_type", base::Value("3")},
          {"id", base::Value("5")},
          {"type", base::Value("1")},
          {"no_whisper", base::Value("1")}},
         {{"id", base::Value("5")}, {"type", base::Value(int64_t{0})}}},
        {"/site/3/4?f_share=1",
         {{"comment_type", base::Value("9")}, {"site_id", base::Value("3")}, {"ugc_id", base::Value("4")}},
         {{"publishertype", base::Value(int64_t{14})}, {"site_id", base::Value("3")}, {"ugc_id", base::Value("4")}}},
    };
    for (const Case& c : cases) {
        const auto page = make(c.path);
        ASSERT_TRUE(page) << c.path;
        const base::Dictionary comment = page->blogCommentOptions();
        for (const auto& [key, value] : c.comment) {
            EXPECT_EQ(comment.find(key), value) << c.path << " comment " << std::string_view(key);
        }
        const base::Dictionary share = page->shareInformation();
        for (const auto& [key, value] : c.share) {
            EXPECT_EQ(share.find(key), value) << c.path << " share " << std::string_view(key);
        }
    }
}

TEST_F(KNBlogViewControllerTest, TheOwnersPageHasTheDockedBarAndDelete) {
    const auto page = make("/blog/7/9");
    show(page);
    const auto& buttons = page->navBar()->extendButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // The page is shown without open() here, because the state before the load ends has to be
    // seen.
    EXPECT_FALSE(buttons[0]->isEnabled());
    ASSERT_TRUE(loadedWithin(30, [&] {
        return page->webView()->pageText().find("交了论文") != std::string::npos && !page->isLoading();
    }));
    EXPECT_TRUE(buttons[1]->isEnabled());
    const auto plugin = std::dynamic_pointer_cast<KNTesCallOut>(page->getPluginInstance("com.tessel.tes"));
    ASSERT_TRUE(plugin->miniPublisher());
    EXPECT_TRUE(plugin->isKindOfBottomMiniPublisherController());
    advanceBy(1);
    // The load scrolled the page down to show a refresh header this page does not have: it is back at its top.
    EXPECT_EQ(page->webScrollView()->contentOffset().y, 0);
    writePicture(*window, "hybrid_blog_page");

    page->showMore();
    EXPECT_EQ(sheetTitles(*page->moreSheet()), (std::vector<std::string>{"收藏日志", "删除日志", "取消"}));
    // Closed without animation, so the sheet is out of the way before the next page is pushed.
    page->moreSheet()->dismissWithAnimated(false);

    // The bar's count button opens the blog's comments.
    plugin->onClickCommentCountButton();
    // Gives the push time to end before the top of the navigation stack is read.
    advanceBy(1);
    const auto comments = std::dynamic_pointer_cast<KNPublishCommentViewController>(navigation->topViewController());
    ASSERT_TRUE(comments);
    // The comment address is the blog's own with /comments added, and no_feed=1 goes along as a
    // query.
    EXPECT_EQ(comments->urlString(), host.url("/blog/7/9/comments?no_feed=1"));
}

// The signed-in member is 7 and the share belongs to 8, so the sheet offers the source author
// where an owner would get delete. A shared site item keeps one button of the usual two.
TEST_F(KNBlogViewControllerTest, VisitorsSeeTheSourceAuthorAndSiteSharesHaveNoMore) {
    const auto share = open("/share/8/5");
    share->showMore();
    EXPECT_EQ(sheetTitles(*share->moreSheet()), (std::vector<std::string>{"收藏日志", "查看源作者", "取消"}));
    share->moreSheet()->dismissWithAnimated(false);

    const auto site = open("/site/3/4?f_share=1");
    EXPECT_EQ(site->navBar()->extendButtons().size(), 1u);
}

TEST_F(KNBlogViewControllerTest, OwnershipComparesTheWholeId) {
    // 4294967303 is 2^32 + 7: its lower half is the signed-in member's id.
    const auto hasDelete = [](KNBlogViewController& page) {
        page.showMore();
        const auto titles = sheetTitles(*page.moreSheet());
        page.moreSheet()->dismissWithAnimated(false);
        return std::find(titles.begin(), titles.end(), "删除日志") != titles.end();
    };
    EXPECT_FALSE(hasDelete(*open("/blog/4294967303/9"))) << "another member's blog";
    // The address stays the same and only the signed-in id changes, so the answer can differ only
    // through the comparison of the two ids. A page is opened anew for each question.
    KCMainUser::sharedInstance()->setUserId(4294967303);
    EXPECT_TRUE(hasDelete(*open("/blog/4294967303/9"))) << "the member's own blog";
}

TEST_F(KNBlogViewControllerTest, ThePageAsksForFullScreen) {
    const auto page = open("/blog/7/9");
    page->webView()->stringByEvaluatingJavaScriptFromString("full()");
    runUntilIdle();
    // Lets the slide of the bar finish before the frames are read: the bar ends 44 points above
    // the top edge, just out of sight, and the web view starts at 0 in its place.
    advanceBy(0.6);
    EXPECT_EQ(page->navBar()->frame().y(), -44);
    EXPECT_EQ(page->webView()->frame().y(), 0);
    // The same call works as a switch: made while the page is in full screen, it brings the bar
    // back to 0.
    page->enterFullScreen();
    advanceBy(0.6);
    EXPECT_EQ(page->navBar()->frame().y(), 0);
}

} // namespace
