// The hybrid feed page against the stand-in web host: the feed and its menu title, the tip bar of feeds pushed
// over the chat connection (each feed once, its ids handed to the page, the 180 s pause after a hide), lists
// chosen by a push, the application's life reaching the page, and the member's own pending list.

#include "KNClasses/Tessel/KNNewsFeedViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Loads a small feed page into the hybrid screen and checks the traffic in both directions. The
// page's script notes each native call in its "calls" array, which eval() reads back, and the page
// sends commands the other way through Tessel.exec. push() passes a feed through the dispatch
// centre, from where it reaches the screen's tip bar and pending list. The constructor signs in
// and waits for the page before each test. Counters live in a shared log, so the tests compare
// differences, not totals.
class KNNewsFeedViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNNewsFeedViewControllerTest() {
        signIn(7001);
        // The TES functions only record their names and arguments; their order in the array is the
        // order in which the native side called them.
        host.setPage("/feed", R"(<html><head><title>新鲜事</title><script>
            var calls = [];
            TES = {updateFeed: function (ids) { calls.push('updateFeed ' + JSON.stringify(ids)); },
                   onResume: function () { calls.push('onResume'); }, onParse: function () { calls.push('onParse'); },
                   onQuit: function () { calls.push('onQuit'); }};
            </script></head><body><p>小明：今天天气不错</p><p>小红：分享了一张照片</p></body></html>)");
        host.setPage("/feed?type=focus", "<html><head><title>特别关注</title></head><body>特别关注</body></html>");
        page = KNBaseViewController::make<KNNewsFeedViewController>();
        show(page);
        // The page must have run its script before a test evaluates anything, as "calls" and TES
        // do not exist until then.
        EXPECT_TRUE(loadedWithin(30, [&] {
            return page->webView()->pageText().find("今天天气不错") != std::string::npos && !page->isLoading();
        }));
    }
    ~KNNewsFeedViewControllerTest() override {
        page.reset();
    }
    static void signIn(int64_t id) {
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(id);
        user->setSessionKey("session");
        user->setUserSecretKey("secret");
    }
    std::string eval(const std::string& script) {
        return page->webView()->stringByEvaluatingJavaScriptFromString(script);
    }
    // A feed pushed over the chat connection.
    static void push(const std::string& id) {
        // The feed mark is the text "true", not a boolean, and the id is text as well.
        KNDispatchCenter::sharedInstance()->filterAndDispatch(base::Value(base::Dictionary{
            {"message", base::Value(base::Dictionary{{"type", base::Value("normal")}, {"feed", base::Value("true")}})},
            {"feed", base::Value(base::Dictionary{{"id", base::Value(id)}})}}));
        // drain() finishes the dispatch before push() returns. The tests still call runUntilIdle()
        // before they read the bar, for work passed on to the main loop.
        KNDispatchCenter::sharedInstance()->drain();
    }
    static int64_t counted(std::string_view code) {
        // A code that was never logged counts as 0, so a difference can be taken before the first
        // event.
        return KNActionLogManager::sharedInstance()->actionLogDic().find(code).asInt64().value_or(0);
    }
    std::string tipTitle() const { return page->notificationBtn()->titleForState(ui::ControlStateNormal).value_or(""); }

    std::shared_ptr<KNNewsFeedViewController> page;
};

TEST_F(KNNewsFeedViewControllerTest, ShowsTheFeedUnderTheMenusTitleWithThePublishingButtons) {
    EXPECT_EQ(page->urlString(), host.url("/feed"));
    EXPECT_EQ(page->navBar()->title(), "新鲜事");
    EXPECT_EQ(page->navBar()->extendButtons().size(), 3u);
    EXPECT_EQ(page->extendItemsCode(), 60001);
    EXPECT_EQ(page->notificationBtn()->alpha(), 0);
    // An undefined name would give "undefined", so this shows that the native side has set AppId
    // in the page.
    EXPECT_EQ(eval("typeof window.AppId"), "string");
    EXPECT_FALSE(page->bUpdateLocationSignal());
    writePicture(*window, "hybrid_feed");
}

TEST_F(KNNewsFeedViewControllerTest, AFeedLinkOpensTheFeedPage) {
    const auto screen = TesselURLAction::controllerByURLString(host.url("/feed?from=link"));
    const auto feed = std::dynamic_pointer_cast<KNNewsFeedViewController>(screen);
    ASSERT_TRUE(feed);
    // The link only selects the screen: its "from=link" query is not carried into the address the
    // screen loads.
    EXPECT_EQ(feed->urlString(), host.url("/feed"));
}

TEST_F(KNNewsFeedViewControllerTest, PushedFeedsShowOnceEachAndATapHandsTheirIdsToThePage) {
    EXPECT_EQ(KNNewsFeedViewController::filterNewsFeedData({}), std::nullopt);
    const int64_t shownBefore = counted("10168");
    // The four pushes hold two different ids, so the title says 2 while the showing counter rises
    // by 4. Newer feeds go in front and a repeat does not move its entry, which leaves 12 before
    // 11.
    for (const char* id : {"11", "12", "11", "11"}) {
        push(id);
    }
    runUntilIdle();
    EXPECT_EQ(tipTitle(), "有2条新鲜事，点击显示");
    EXPECT_EQ(page->notificationBtn()->alpha(), 1);
    EXPECT_EQ(counted("10168") - shownBefore, 4) << "once per showing";
    const auto stored = page->newsFeedBarData();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ((*stored)[0]["feed"]["id"].asString(), "12");
    advanceBy(0.5);
    writePicture(*window, "hybrid_feed_tip_bar");

    // The application comes back: the bar shows again, counted once.
    const int64_t before = counted("10168");
    base::NotificationCenter::defaultCenter().post(kKNNotifyNewsFeedsBarShowing);
    EXPECT_EQ(counted("10168") - before, 1);

    page->onClickNotifyBtn();
    // The ids reach the page as numbers, although they were pushed as text, and in the order of
    // the stored list.
    EXPECT_EQ(eval("calls.join('|')"), "updateFeed [12,11]");
    EXPECT_EQ(tipTitle(), "更新中...");
    // The tap empties both places that hold the feeds, the screen's list and the dispatch
    // centre's, so the same feeds are not offered again.
    EXPECT_FALSE(page->newsFeedBarData());
    EXPECT_TRUE(KNDispatchCenter::sharedInstance()->newsFeedData().empty());

    // The page says it has shown them: the bar goes.
    eval("Tessel.exec(null, null, 'com.tessel.tes', 'updateFeedLoaded', [], {})");
    runUntilIdle();
    // The bar fades out, so its alpha is read only after the animation has had time to end.
    advanceBy(0.6);
    EXPECT_EQ(page->notificationBtn()->alpha(), 0);
}

TEST_F(KNNewsFeedViewControllerTest, AHiddenBarWaitsThreeMinutesBeforeItShowsAgain) {
    page->hideNewsFeedNotificationBar();
    // A feed that arrives during the pause is kept though the bar stays hidden. That is why the
    // title after the second push counts 2, feeds 21 and 22, and not 1.
    push("21");
    runUntilIdle();
    EXPECT_EQ(page->notificationBtn()->alpha(), 0);
    advanceBy(KNNewsFeedViewController::kTipBarTimeOut);
    EXPECT_TRUE(page->notificationBtn()->bFunctionEnabled());
    push("22");
    runUntilIdle();
    EXPECT_EQ(tipTitle(), "有2条新鲜事，点击显示");

    // A count notice without details shows nothing.
    page->hideNewsFeedNotificationBar();
    // The pause is waited out again so that it cannot be the reason the bar stays hidden; what
    // stops it is the empty dictionary, despite the count of 2.
    advanceBy(KNNewsFeedViewController::kTipBarTimeOut);
    page->onGetNewsFeedNotification(2, base::Value(base::Dictionary{}));
    EXPECT_EQ(page->notificationBtn()->alpha(), 0);
}

TEST_F(KNNewsFeedViewControllerTest, TheBarsCancelControlCountsOnceAndHidesTheBar) {
    const auto bar = page->notificationBtn();
    EXPECT_EQ(bar->cancelButton()->frame(), gfx::Rect(275, 0, 37, 32));
    push("31");
    runUntilIdle();
    ASSERT_EQ(bar->alpha(), 1);
    const int64_t before = counted("10170");
    // The touch event is sent to the control itself, so its registered action is tested and not
    // just the method that hides the bar.
    bar->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(counted("10170") - before, 1);
    advanceBy(0.6);
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_FALSE(bar->bFunctionEnabled()) << "the bar stays away until its time-out";
}

TEST_F(KNNewsFeedViewControllerTest, APushChoosesOnlyListsZeroAndTwo) {
    // Kinds 1 and 3 must leave the current list alone, so the address is still the plain feed
    // afterwards.
    for (const int64_t kind : {1, 3}) {
        page->refreshWithParams(base::Value(base::Dictionary{{"NewFeedPushTypeKey", base::Value(kind)}}));
    }
    EXPECT_EQ(page->urlString(), host.url("/feed"));
    page->refreshWithParams(base::Value(base::Dictionary{{"NewFeedPushTypeKey", base::Value(int64_t{2})}}));
    // Title and address are checked without waiting for the new page to load.
    EXPECT_EQ(page->navBar()->title(), "特别关注");
    EXPECT_EQ(page->urlString(), host.url("/feed?type=focus"));
}

TEST_F(KNNewsFeedViewControllerTest, TheApplicationsLifeReachesThePageAndTheListIsTheMembersOwn) {
    auto& lifecycle = base::Lifecycle::sharedInstance();
    lifecycle.transitionTo(base::ApplicationState::Background);
    lifecycle.transitionTo(base::ApplicationState::Active);
    // The singleton is restarted so that the state reached here does not carry over to later
    // tests. The calls are already noted in the page and can still be read.
    testsupport::restart<base::Lifecycle>();
    // Going to the background calls onParse and coming back calls onResume; onQuit must not appear
    // for this round trip.
    EXPECT_EQ(eval("calls.join('|')"), "onParse|onResume");

    push("31");
    runUntilIdle();
    ASSERT_TRUE(page->newsFeedBarData());
    signIn(7002);
    // The list is empty as soon as the member changes, without a new page or a reload in between.
    EXPECT_FALSE(page->newsFeedBarData()) << "another member never sees the list";
}

// The quick check-in chooser as the places register it: it keeps the delegate it is opened with.
class Chooser final : public ui::ViewController, public KNQuickReport {
public:
    void setDelegate(std::weak_ptr<KNQuickReportViewControllerDelegate> delegate) override {
        opened = std::move(delegate);
    }
    // Static because the factory makes the chooser and the test has no pointer to it. The weak
    // pointer does not keep the page alive.
    static inline std::weak_ptr<KNQuickReportViewControllerDelegate> opened;
};

TEST_F(KNNewsFeedViewControllerTest, TheChosenPlaceAnswersThePagesPlaceCommand) {
    // The chooser is registered under the name the routes use before the page sends its command,
    // so that command opens this class.
    KNControllerFactory::registerClass(KNControllerClass::of<Chooser>(std::string(PlacesRoutes::kQuickReportClass)));
    // The first argument of exec is the success callback. It stores each answer as JSON text,
    // which eval() can read back later.
    eval("var places = []; Tessel.exec(function (m) { places.push(JSON.stringify(m)); }, null, 'com.tessel.tes', "
         "'callOutPOIList', [], {})");
    runUntilIdle();
    const auto chooserDelegate = Chooser::opened.lock();
    ASSERT_NE(chooserDelegate, nullptr) << "the command opens the chooser with the page as its delegate";
    EXPECT_EQ(dynamic_cast<KNNewsFeedViewController*>(chooserDelegate.get()), page.get());
    // The delegate call plays the user choosing a place; the dictionary travels back through the
    // page's waiting command to its callback.
    chooserDelegate->quickReportSendPOIInfo(base::Dictionary{{"name", base::Value("西单")}});
    runUntilIdle();
    EXPECT_EQ(eval("places.join('|')"), R"({"name":"西单"})");
}

} // namespace
