// The comment pages: the comment target read from the page's address, the docked comment bar and the share and
// favourite buttons that work once the page has loaded, and the pages whose address limits them.

#include "KNClasses/Tessel/KNBaseCommentViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KCCommon/KCMainUser.h"

#include "platform/ui/HUD.h"

#include <gtest/gtest.h>

namespace {

// Serves comment pages for a status and a share to signed-in member 7001. Only these two paths get
// a page, because the test that goes through many addresses makes its controllers without showing
// them.
class KNBaseCommentViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNBaseCommentViewControllerTest() {
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(7001);
        user->setSessionKey("session");
        user->setUserSecretKey("secret");
        for (const char* path : {"/status/7/9/comments", "/share/7/5/comments"}) {
            host.setPage(path, "<html><head><title>评论</title></head><body><p>赵敏：写得真好！</p>"
                               "<p>周杰：同感</p></body></html>");
        }
    }

    // Waits for the text as well as for the end of loading, since either one alone can be true too
    // early: the text may be there while the load still runs, and a page that has not begun is not
    // loading either. The extra second lets what the load set off finish.
    template <class Page> std::shared_ptr<Page> open(const std::string& path) {
        auto page = KNBaseViewController::make<Page>(host.url(path));
        show(page);
        EXPECT_TRUE(loadedWithin(30, [&] {
            return page->webView()->pageText().find("写得真好") != std::string::npos && !page->isLoading();
        }));
        advanceBy(1);
        return page;
    }
    // Gives null when the page has no such plugin or it is of another type.
    static std::shared_ptr<KNTesCallOut> plugin(const std::shared_ptr<KNTesViewController>& page) {
        return std::dynamic_pointer_cast<KNTesCallOut>(page->getPluginInstance("com.tessel.tes"));
    }
};

TEST_F(KNBaseCommentViewControllerTest, TheTargetComesFromTheAddress) {
    struct Case {
        std::string path;
        base::Dictionary expected;
        std::vector<std::string> absent;
    };
    // The expected options come from the path and the query together. In the share address
    // f_share=1 makes ugc_id the target, so id is 88 and not the 5 of the path. In the photo
    // address the 3 is given both as pid and as id. The absent list holds keys that must not leak
    // in from another kind of item.
    const Case cases[] = {
        {"/status/7/9/comments",
         {{"comment_type", base::Value("4")},
          {"owner_id", base::Value("7")},
          {"status_id", base::Value("9")},
          {"forward_owner_id", base::Value("7")},
          {"forward_doing_id", base::Value("9")}},
         {"uid", "id"}},
        {"/share/7/5/comments?f_share=1&ugc_id=88&source_owner_id=3",
         {{"comment_type", base::Value("9")},
          {"site_id", base::Value("7")},
          {"ugc_id", base::Value("88")},
          {"f_share", base::Value("1")},
          {"source_owner_id", base::Value("3")},
          {"uid", base::Value("7")},
          {"id", base::Value("88")}},
         {"user_id"}},
        {"/collection/7/5/blog/comments?user_name=Li",
         {{"comment_type", base::Value("3")},
          {"user_id", base::Value("7")},
          {"id", base::Value("5")},
          {"type", base::Value("1")},
          {"user_name", base::Value("Li")}},
         {}},
        {"/photo/7/3/comments?head_photo=1",
         {{"uid", base::Value("7")},
          {"pid", base::Value("3")},
          {"id", base::Value("3")},
          {"head_photo", base::Value("1")}},
         {}},
    };
    for (const Case& c : cases) {
        const auto page = KNBaseViewController::make<KNPublishCommentViewController>(host.url(c.path));
        const base::Dictionary& options = page->miniPublisherOptions();
        for (const auto& [key, value] : c.expected) {
            // Only the listed keys are compared, so options beyond them do not fail a case;
            // numbers taken from the address are expected as strings.
            EXPECT_EQ(options.find(key), value) << c.path << " " << std::string_view(key);
        }
        for (const std::string& key : c.absent) {
            EXPECT_TRUE(options.find(key).isNull()) << c.path << " " << std::string_view(key);
        }
    }
    // A member's head photo has neither button; other items have both.
    EXPECT_FALSE(
        KNBaseViewController::make<KNPublishCommentViewController>(host.url("/photo/7/3/comments?head_photo=1"))
            ->bShowBarItemShare());
    EXPECT_TRUE(KNBaseViewController::make<KNPublishCommentViewController>(host.url("/photo/7/3/comments"))
                    ->bShowBarItemCollect());
}

TEST_F(KNBaseCommentViewControllerTest, TheBarIsDockedAndTheButtonsWorkOnceThePageHasLoaded) {
    auto page = KNBaseViewController::make<KNShareCommentViewController>(host.url("/share/7/5/comments"));
    show(page);
    const auto& buttons = page->navBar()->extendButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // Checked before the clock or the load moves on, since the buttons are enabled by the end of
    // the load.
    EXPECT_FALSE(buttons[0]->isEnabled());
    const auto bar = plugin(page)->miniPublisher();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), page->view());
    EXPECT_FALSE(plugin(page)->transparentView()->superview()) << "a docked bar leaves the page to the finger";

    ASSERT_TRUE(loadedWithin(30, [&] {
        return page->webView()->pageText().find("写得真好") != std::string::npos && !page->isLoading();
    }));
    advanceBy(1);
    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_TRUE(buttons[1]->isEnabled());
    writePicture(*window, "comment_page");

    // A refresh takes them away again until it ends.
    page->startLoading();
    EXPECT_FALSE(buttons[1]->isEnabled());
}

TEST_F(KNBaseCommentViewControllerTest, AnAbilityLimitOnlyExplains) {
    // The query is part of the registered path, so this page is separate from the plain one set in
    // the constructor. Its ability text is the percent-encoded beginning of both messages below,
    // and each button adds its own verb to it.
    host.setPage("/status/7/9/comments?ability=%E5%A5%BD%E5%8F%8B%E5%8F%AF%E4%BB%A5",
                 "<html><head><title>评论</title></head><body><p>写得真好</p></body></html>");
    const auto page =
        open<KNStatusCommentViewController>("/status/7/9/comments?ability=%E5%A5%BD%E5%8F%8B%E5%8F%AF%E4%BB%A5");
    // Taken before either button is pressed; the same log at the end proves that a limited button
    // explains and records no action.
    const auto before = KNActionLogManager::sharedInstance()->actionLogDic();
    page->sharebtnClick();
    const auto hud = ui::HUD::HUDForView(*page->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), "好友可以分享");
    page->favoritebtnClick();
    // The first message may still be showing, because the clock has not moved, so the newest one
    // is taken from the end of the list.
    EXPECT_EQ(ui::HUD::allHUDsForView(*page->view()).back()->labelText(), "好友可以收藏");
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic(), before);
}

} // namespace
