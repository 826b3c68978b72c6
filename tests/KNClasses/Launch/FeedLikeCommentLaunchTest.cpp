// Liking and commenting a feed in the assembled program, from a fresh device: a person signs in through the
// login guide and the login screen, leaves the new-features pages, and in the running news feed taps a
// friend's status row's like button, then its comment button, types and sends. Both reach the stand-in, and
// the row shows the new like line and the comment.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedUserOperationView.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"
#include "tests/support/ClientReset.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::buttonOnScreen;

// 张伟's status in the stand-in's world: not liked yet, 7 likes, no comments.
constexpr int64_t kStatusFeed = 9100000000098;

class FeedLikeCommentLaunchTest : public netvanetest::NetvaneFixture {
protected:
    // The reset runs before the test and again in the destructor, so neither an earlier test's
    // sign-in nor this one's carries over into the next.
    FeedLikeCommentLaunchTest() { freshDevice(); }
    ~FeedLikeCommentLaunchTest() override { freshDevice(); }

    static void freshDevice() {
        launchtest::resetProgram();
        auto& defaults = base::UserDefaults::standardUserDefaults();
        // These keys outlive resetProgram's work on the running program, so they are removed by
        // hand. The features key ends in the current config's version and must be built from the
        // same version the program will look up. signIn waits for the login guide and the
        // new-features pages, and times out if either does not appear.
        for (const std::string& key :
             {std::string(KCMainUser::kLastLoginUserIdKey),
              std::string(KNSettingManager::kFeaturesShowedKeyPrefix) + KCConfig::globalConfig()->version(),
              std::string(KNNewsFeedNativeViewController::kTimeOrderKey)}) {
            defaults.removeObjectForKey(key);
        }
    }
    static std::shared_ptr<ui::ViewController> top() {
        // Null while there is no root navigation or its stack is empty. Casting that null gives
        // null again, so the waits in signIn can poll this from the moment of launch.
        const auto navigation = KNNavigation::appRootNavController();
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }
    // The tap lands at the view's centre in screen coordinates, whatever is there, so the view
    // must already be on screen and at rest.
    void tapOn(const ui::View& view) { input.tap(view.convertPointTo(view.bounds().center(), nullptr)); }
    void look(const std::string& name) {
        ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / (name + ".png"));
    }

    // A failed ASSERT only returns from this method, so the caller has to wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    void signIn() {
        const auto delegate = KSAppLaunch::prepare({});
        ASSERT_TRUE(delegate) << delegate.error();
        ui::Application::sharedInstance().launch(*delegate);
        std::shared_ptr<KNLoginGuideViewController> guide;
        ASSERT_TRUE(within(
            30, [&] { return (guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(top())) != nullptr; }));
        tapOn(*guide->loginBtn());
        std::shared_ptr<KNLoginController> login;
        ASSERT_TRUE(
            within(30, [&] { return (login = std::dynamic_pointer_cast<KNLoginController>(top())) != nullptr; }));
        // The login screen can be top of the stack before it has settled, and the taps below are
        // aimed at where its fields are at that moment.
        advanceBy(1);
        for (const auto& [field, text] : {std::pair{login->emailField(), "xiaoming@kelvor.test"},
                                          std::pair{login->passwordField(), "xiaoming123"}}) {
            // typeText names no field, so the tap decides which one receives the text.
            tapOn(*field);
            ui::Keyboard::sharedInstance().typeText(text);
        }
        runUntilIdle();
        tapOn(*login->loginBtn());
        std::shared_ptr<KNFeaturesViewController> pages;
        ASSERT_TRUE(within(30, [&] {
            // The pages are presented over the root navigation, not pushed onto it, so top() would
            // not find them.
            pages = std::dynamic_pointer_cast<KNFeaturesViewController>(
                KNNavigation::appRootNavController()->presentedViewController());
            return pages != nullptr;
        }));
        advanceBy(1);
        // Counting from 1 gives one swipe fewer than there are pages: with 4 pages, 3 swipes lead
        // from the first to the last, where the start button is tapped.
        for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
            input.drag({280, 300}, {40, 300}, 0.2);
            advanceBy(1);
        }
        tapOn(*pages->startButton());
        ASSERT_TRUE(within(30, [] {
            const auto main = KNNavigation::mainViewController();
            // Both conditions matter: the main container can already be top of the stack while the
            // pages still cover it.
            return main && top() == main && !KNNavigation::appRootNavController()->presentedViewController();
        }));
    }

    // The shown row of the feed, when it is on screen.
    std::shared_ptr<KNNNewsFeedCell> rowOf(KNNewsFeedNativeViewController& screen, int64_t feedId) {
        // Only visible cells are searched, so a row scrolled out of sight gives null even though
        // the feed still has it.
        for (const auto& cell : screen.tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell);
            if (row && row->newsFeedItem() && row->newsFeedItem()->feedId() == feedId) {
                return row;
            }
        }
        return nullptr;
    }
    // Depth first, the view itself before its subviews, so the first match in subview order wins.
    // The view must not be null.
    template <class T> static std::shared_ptr<T> find(const ui::ViewPtr& view) {
        if (auto found = std::dynamic_pointer_cast<T>(view)) {
            return found;
        }
        for (const auto& subview : view->subviews()) {
            if (auto found = find<T>(subview)) {
                return found;
            }
        }
        return nullptr;
    }
    // Every text the row shows, labels and rich texts alike.
    static std::string textsOf(const ui::ViewPtr& view) {
        // Each text ends in a newline, so a search cannot match across two neighbouring labels. A
        // hidden label adds no text of its own, but its subviews are still read.
        std::string texts;
        if (const auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->isHidden()) {
            texts += label->text() + "\n";
        }
        if (const auto rich = std::dynamic_pointer_cast<KNNCustomRichLabel>(view); rich && !rich->isHidden()) {
            texts += rich->getRichText() + "\n";
        }
        for (const auto& subview : view->subviews()) {
            texts += textsOf(subview);
        }
        return texts;
    }

    ui::EventInjector input;
};

TEST_F(FeedLikeCommentLaunchTest, ALikeAndACommentFromTheRunningFeedReachTheStandInAndShowInTheRow) {
    testsupport::restart<KCMainSendQueue>();
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(within(30, launchtest::startupChainEnded)) << "the start-up chain ends";
    // The first sign-in's slide to the chat list comes to its end.
    advanceBy(1);
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    const auto screen = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(screen) << "the main container shows the news feed";
    std::shared_ptr<KNNNewsFeedCell> row;
    ASSERT_TRUE(within(60, [&] { return (row = rowOf(*screen, kStatusFeed)) != nullptr; }))
        << "张伟's status comes from the stand-in";
    // Scrolled up until its buttons are on the screen.
    const auto onScreen = [&] {
        // Looked up on each call, which also leaves the outer row pointing at the current cell for
        // the steps after the loop.
        row = rowOf(*screen, kStatusFeed);
        const auto operations = row ? find<KNNNewsFeedUserOperationView>(row) : nullptr;
        if (!operations) {
            return false;
        }
        const gfx::Point at = operations->convertPointTo(operations->bounds().center(), nullptr);
        // The centre must lie within the 320 by 480 screen and below 120, clear of the bar at the
        // top.
        return at.x > 0 && at.x < 320 && at.y > 120 && at.y < 480;
    };
    // The position is checked before each drag, so a row already in place is not moved. Each drag
    // covers 200 points, at most 2400 in all.
    for (int drags = 0; drags < 12 && !onScreen(); ++drags) {
        input.drag({160, 450}, {160, 250}, 1.0);
        // A tap on a list that still glides only stops it.
        ASSERT_TRUE(within(10, [&] { return !screen->tableView()->isDecelerating(); }));
    }
    ASSERT_TRUE(onScreen());
    look("feed_before_like");

    auto operations = find<KNNNewsFeedUserOperationView>(row);
    ASSERT_TRUE(operations && operations->praiseButton());
    EXPECT_EQ(operations->isPraised(), 0);
    tapOn(*operations->praiseButton());
    ASSERT_TRUE(within(10, [&] { return !server.log().forMethod("like/addUser").empty(); }));
    const auto liked = server.log().forMethod("like/addUser").back();
    // The like names the feed by its id with a prefix, here feed_9100000000098.
    EXPECT_EQ(liked.params.value("gid_str"), "feed_" + std::to_string(kStatusFeed));
    EXPECT_EQ(liked.params.value("owner_id"), "200000003");
    advanceBy(1);
    row = rowOf(*screen, kStatusFeed);
    ASSERT_TRUE(row);
    EXPECT_EQ(find<KNNNewsFeedUserOperationView>(row)->isPraised(), 1);
    // The 7 are the earlier likes; the person's own is the 我 in front, so the number does not rise
    // to 8.
    EXPECT_NE(textsOf(row).find("我和7个人觉得赞!"), std::string::npos) << textsOf(row);

    operations = find<KNNNewsFeedUserOperationView>(row);
    ASSERT_TRUE(operations->commentButton());
    tapOn(*operations->commentButton());
    advanceBy(0.5);
    const auto bar = screen->miniPublisher();
    ASSERT_TRUE(bar) << "the comment button opens the comment bar";
    tapOn(*bar->growingTextView());
    runUntilIdle();
    ui::Keyboard::sharedInstance().typeText("周末一起去");
    runUntilIdle();
    look("feed_comment_typed");
    tapOn(*bar->sendButton());
    ASSERT_TRUE(within(20, [&] { return !server.log().forMethod("status/addComment").empty(); }));
    const auto commented = server.log().forMethod("status/addComment").back();
    // The comment goes to the status's own id, which differs from the feed id the like was sent
    // with.
    EXPECT_EQ(commented.params.value("status_id"), "7100000000001");
    EXPECT_EQ(commented.params.value("owner_id"), "200000003");
    EXPECT_EQ(commented.params.value("content"), "周末一起去");
    ASSERT_TRUE(within(5, [&] {
        // The row is fetched on each poll, so the comment is found even if the table has replaced
        // the cell. The last one fetched supplies the failure text.
        row = rowOf(*screen, kStatusFeed);
        return row && textsOf(row).find("周末一起去") != std::string::npos;
    })) << (row ? textsOf(row) : "no row");
    look("feed_comment_shown");
    advanceBy(2);
}

} // namespace
