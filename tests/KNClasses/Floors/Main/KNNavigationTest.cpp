// Opening screens by URL and name on a launched client: the root, the main content, pushes on the content
// and the talk list, modals closed first, pushed URLs that refresh a shown screen, the session-ended alert.

#include "tests/KNClasses/Floors/Main/MainFixture.h"

#include "KNClasses/Floors/Main/KNNavURLUtil.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace maintest {
namespace {

using KNNavigationTest = LaunchedTest;

// The fixture has already launched the client and nobody signs in here, so this is the state a
// visitor sees. The container does not exist until enterMainViewController is called.
TEST_F(KNNavigationTest, AVisitorLaunchGetsTheLoginGuideAsRoot) {
    ASSERT_NE(root(), nullptr);
    ASSERT_EQ(root()->viewControllers().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<Guide>(root()->topViewController()), nullptr);
    EXPECT_EQ(delegate->window()->rootViewController(), root());
    EXPECT_EQ(KNNavigation::mainViewController(), nullptr);

    const auto container = KNNavigation::enterMainViewController();
    ASSERT_NE(container, nullptr);
    // The second call comes before any time has passed, and it must still return the container of
    // the first call instead of building another.
    EXPECT_EQ(KNNavigation::enterMainViewController(), container);
    advanceBy(1);
    // The container takes the guide's place: a push on top of it would leave two screens on the
    // root.
    EXPECT_EQ(root()->viewControllers().size(), 1u);
    // A visitor's container starts on "hotshare", with the content moved aside to the catalog
    // position.
    EXPECT_EQ(container->controllerInitInfo().classURL(), "hotshare");
    EXPECT_TRUE(KSShellScreens::get()->hasMainViewController());
    EXPECT_EQ(KSShellScreens::get()->activeContentLeft(), KNMainViewController::kCatalogLeft);
}

TEST_F(KNNavigationTest, TheShellsHooksMoveTheContainersContent) {
    signIn();
    const auto container = openMain({"kelvor://internal.nav/friends"});
    const auto hooks = KSShellScreens::get();
    // The setter moves the content at once, while the two reveal calls below get a second of test
    // time before the position is read.
    hooks->setActiveContentLeft(KNMainViewController::kCatalogLeft);
    EXPECT_EQ(hooks->activeContentLeft(), KNMainViewController::kCatalogLeft);
    hooks->revealContentView();
    advanceBy(1);
    EXPECT_EQ(hooks->activeContentLeft(), 0);
    hooks->revealCatalogView();
    advanceBy(1);
    // The same position is read once through the hooks and once from the container, so both must
    // speak of the same content layer.
    EXPECT_EQ(container->contentLeft(), KNMainViewController::kCatalogLeft);

    // The delegate's own modal screens get a stack without a bar; the root's modal goes at once.
    const auto wrapped = hooks->makeModalNavigationController(KNBaseViewController::make<Section>());
    ASSERT_NE(std::dynamic_pointer_cast<KNNavigationController>(wrapped), nullptr);
    EXPECT_TRUE(wrapped->isNavigationBarHidden());
    root()->presentModalViewController(KNBaseViewController::make<Section>(), false);
    hooks->dismissRootModal();
    advanceBy(1);
    EXPECT_EQ(root()->presentedViewController(), nullptr);
}

TEST_F(KNNavigationTest, FurtherURLsArePushedOnTheContentOrPresented) {
    // The three URLs end in three places: "friends" becomes the container's content, "album" is
    // pushed on it, and "photo" is presented over the root. Hence one screen on the root, two on
    // the content and one modal.
    const auto container =
        openMain({"kelvor://internal.nav/friends", "kelvor://internal.nav/album?uid=3", "kelvor://internal.nav/photo"});
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(root()->viewControllers(), ui::NavigationController::Stack{container});
    const auto content = container->activeContentViewController();
    ASSERT_EQ(content->viewControllers().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<Section>(content->topViewController())->params["uid"].asString(),
              std::optional<std::string_view>("3"));
    // The presented section is wrapped in a navigation controller of its own, so the cast goes to
    // the wrapper first and then to its top screen.
    const auto presented = std::dynamic_pointer_cast<KNNavigationController>(root()->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Section>(presented->topViewController()), nullptr);

    // Any opening closes the modals first.
    KNNavigation::pushFromNavWithPath("friends", base::Value());
    advanceBy(1);
    EXPECT_EQ(root()->presentedViewController(), nullptr);
    // The push still lands on the content below the closed modal: friends and album plus the new
    // screen make 3.
    EXPECT_EQ(content->viewControllers().size(), 3u);
}

TEST_F(KNNavigationTest, APushedURLForTheShownFeedRefreshesIt) {
    signIn();
    const auto container = openMain({KNNavURLUtil::defaultURL(), "kelvor://internal.nav/album"});
    const auto content = container->activeContentViewController();
    const auto feed = std::dynamic_pointer_cast<Feed>(content->viewControllers().front());
    ASSERT_NE(feed, nullptr);
    // The feed must lie under another screen here, so that the push below has something to pop.
    ASSERT_EQ(content->viewControllers().size(), 2u);

    // The URL names the section the container already shows, so its content is kept. The album
    // goes, the stack shrinks from 2 to 1, and the same feed object receives the query through
    // refreshWithParams.
    KNNavigation::pushFromMainViewController({"kelvor://push.nav/newsfeed?type=1"});
    advanceBy(1);
    EXPECT_EQ(container->activeContentViewController(), content);
    EXPECT_EQ(content->viewControllers(), ui::NavigationController::Stack{feed});
    ASSERT_EQ(feed->refreshes.size(), 1u);
    EXPECT_EQ(feed->refreshes[0]["type"].asString(), std::optional<std::string_view>("1"));

    // An ordinary URL of another section builds new content.
    KNNavigation::pushFromMainViewController({"kelvor://internal.nav/friends"});
    advanceBy(1);
    EXPECT_NE(container->activeContentViewController(), content);
    EXPECT_EQ(container->controllerInitInfo().classURL(), "friends");
    // The old feed is not told about the change of section: its count stays at the one refresh
    // from the push.
    EXPECT_EQ(feed->refreshes.size(), 1u);
}

// Opening a conversation removes an earlier one from the content stack, even when it is buried
// under other screens.
TEST_F(KNNavigationTest, OneConversationScreenAtATime) {
    signIn();
    const auto container = openMain({"kelvor://internal.nav/friends"});
    const auto content = container->activeContentViewController();
    KNNavigation::pushFromNavWithPath("chatDialogueViewController", base::Value());
    advanceBy(1);
    KNNavigation::pushFromNavWithPath("album", base::Value());
    advanceBy(1);
    ASSERT_EQ(content->viewControllers().size(), 3u);
    // Index 1 is the conversation, between friends and the album. It is kept here to show later
    // that the next one is a new object.
    const auto first = content->viewControllers()[1];

    KNNavigation::pushFromNavWithPath("chatDialogueViewController", base::Value());
    advanceBy(1);
    // The album above the old conversation goes with it: 3 screens fall back to friends alone, and
    // the new conversation makes 2.
    ASSERT_EQ(content->viewControllers().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<Dialogue>(content->topViewController()), nullptr);
    EXPECT_NE(content->topViewController(), first);

    // On a given stack only a conversation on top is replaced.
    KNNavigation::pushFromNavigation(content, "chatDialogueViewController", base::Value());
    advanceBy(1);
    // The conversation is on top this time, so it is swapped and the count stays at 2.
    EXPECT_EQ(content->viewControllers().size(), 2u);
}

TEST_F(KNNavigationTest, WithTheTalkListUncoveredPushesGoOnIt) {
    signIn();
    const auto container = openMain({"kelvor://internal.nav/friends"});
    // Showing the talk list changes the container's status, and that decides where
    // pushFromNavWithPath puts the next screen.
    KNNavigation::showIMNavigatorAnimated(false);
    advanceBy(1);
    EXPECT_EQ(container->mainViewStatus(), KNMainViewController::kStatusTalkList);
    KNNavigation::pushFromNavWithPath("album", base::Value());
    advanceBy(1);
    ASSERT_NE(container->talkListController(), nullptr);
    // The album joins the talk list's root, which makes 2, while the content keeps its single
    // screen.
    EXPECT_EQ(container->talkListController()->viewControllers().size(), 2u);
    EXPECT_EQ(container->activeContentViewController()->viewControllers().size(), 1u);

    // A push for the conversation already open changes nothing; another one shows the session list.
    kinds->openTarget = "42";
    // The recorder now answers that no session list is showing, so a request to show it has to
    // appear in the log.
    kinds->showsSessions = false;
    KNNavigation::showIMNavigatorWithTargetId("42", "1");
    EXPECT_EQ(container->talkListController()->viewControllers().size(), 2u);
    // An empty target is ignored just like the open one: after both calls the log is still empty.
    KNNavigation::showIMNavigatorWithTargetId("", "1");
    EXPECT_TRUE(kinds->log.empty());
    KNNavigation::showIMNavigatorWithTargetId("43", "1");
    EXPECT_EQ(kinds->log, std::vector<std::string>{"showSessionList"});
    // Target 43 differs from the open 42, so the album is popped and the stack falls from 2 to 1.
    EXPECT_EQ(container->talkListController()->viewControllers().size(), 1u);

    KNNavigation::showMainController();
    advanceBy(1);
    // Left 0 is the position where the content covers the layers beneath it again.
    EXPECT_EQ(container->contentLeft(), 0);
}

TEST_F(KNNavigationTest, AConversationOverTheTalkListPushesTheContentOffScreen) {
    signIn();
    KNControllerFactory::registerClass(KNControllerClass::of<TalkHome>("KNInstantMessageViewController"));
    const auto container = openMain({"kelvor://internal.nav/friends"});
    KNNavigation::showIMNavigatorAnimated(false);
    advanceBy(1);
    // With just its root showing, the talk list leaves the content at the talk list position. This
    // is the starting point for the move off screen below.
    EXPECT_EQ(container->contentLeft(), KNMainViewController::kTalkListLeft);
    KNNavigation::pushFromIMNavWithPath("chatDialogueViewController", base::Value());
    advanceBy(1);
    EXPECT_EQ(container->contentLeft(), KNMainViewController::kOffLeft);
    // Back on the talk list's root the content peeks out again; a second conversation replaces the first.
    KNNavigation::showIMNavigatorAnimated(false);
    advanceBy(1);
    // Showing the talk list again also pops the conversation, since the position depends on
    // whether the talk list is at its root.
    EXPECT_EQ(container->talkListController()->viewControllers().size(), 1u);
    EXPECT_EQ(container->contentLeft(), KNMainViewController::kTalkListLeft);
}

TEST_F(KNNavigationTest, TheNoticeScreenIsReusedOnTopOfTheContent) {
    signIn();
    const auto container = openMain({"kelvor://internal.nav/friends", "kelvor://internal.nav/album"});
    const auto content = container->activeContentViewController();
    KNNavigation::showNotifyController(base::Value());
    advanceBy(1);
    // A plain push on friends and album would make 3. The count stays at 2, so the notice screen
    // replaces what was on top.
    ASSERT_EQ(content->viewControllers().size(), 2u);
    const auto notify = std::dynamic_pointer_cast<Notify>(content->topViewController());
    ASSERT_NE(notify, nullptr);

    const base::Value params(base::Dictionary{{"type", base::Value("friend")}});
    KNNavigation::showNotifyController(params);
    advanceBy(1);
    EXPECT_EQ(content->topViewController(), notify);
    // With the notice screen already on top, the same object stays and gets the new parameters
    // exactly once, as a refresh.
    EXPECT_EQ(notify->refreshes, std::vector<base::Value>{params});
}

TEST_F(KNNavigationTest, TheDelegatesModalsCloseBeforeNavigating) {
    signIn();
    const auto container = openMain({"kelvor://internal.nav/friends"});
    delegate->presentModelViewController(KNBaseViewController::make<Section>(), 0);
    // Two modals are opened in a row, so closing has to deal with more than a single one.
    delegate->presentModelViewController(KNBaseViewController::make<Section>(), 0);
    ASSERT_NE(delegate->currentModelViewContrller(), nullptr);
    KNNavigation::pushFromRootViewController("album", base::Value(), false);
    // This push goes on the root, above the container: container and album make 2. The content
    // stack is not touched.
    EXPECT_EQ(root()->viewControllers().size(), 2u);
    // pushPath takes the screen it starts from and uses that screen's stack, so this album lands
    // on the content: friends and album make 2.
    KNNavigation::pushPath("album", base::Value(), *container->activeContentViewController()->topViewController());
    advanceBy(1);
    EXPECT_EQ(delegate->currentModelViewContrller(), nullptr);
    EXPECT_EQ(container->activeContentViewController()->viewControllers().size(), 2u);
}

TEST_F(KNNavigationTest, TheSessionEndedAlertSignsOutAndOpensTheSignIn) {
    signIn();
    const auto container = openMain({KNNavURLUtil::defaultURL()});
    // The feed has to be kept by the factory beforehand, or finding it gone after the sign-out
    // would prove nothing.
    ASSERT_NE(KNControllerFactory::keptController("newsfeed"), nullptr);
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kNotificationShowAlertLogin, base::Value(base::Dictionary{{"error_code", base::Value(106)}}));
    // The notice is posted twice on purpose, as when several requests fail together; the
    // background below must still hold one panel.
    center.post(kNotificationShowAlertLogin, base::Value(base::Dictionary{{"error_code", base::Value(106)}}));
    advanceBy(1);
    // Signing out and dropping the kept feed happen with the alert itself, before its button is
    // pressed.
    EXPECT_FALSE(KCMainUser::sharedInstance()->checkLoginInfo());
    EXPECT_EQ(KNControllerFactory::keptController("newsfeed"), nullptr);
    const auto background = BlockBackground::sharedInstance();
    ASSERT_EQ(background->subviews().size(), 1u);
    const auto panel = background->subviews().front();
    std::vector<std::string> texts;
    std::shared_ptr<ui::Button> done;
    // The panel offers no names for its parts, so they are told apart by type. With several
    // buttons, the last one would end up in done.
    for (const auto& subview : panel->subviews()) {
        if (const auto label = std::dynamic_pointer_cast<ui::Label>(subview)) {
            texts.push_back(label->text());
        } else if (auto button = std::dynamic_pointer_cast<ui::Button>(subview)) {
            done = button;
        }
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), KCError::errorWithCode(106, std::nullopt).titleForError()),
              texts.end());
    ASSERT_NE(done, nullptr);
    // The button is fired directly, without a touch, and its action rebuilds the root.
    done->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    // The sign-in lies on top of the guide, so going back from it leads to the guide and not to
    // the signed-out user's content.
    ASSERT_EQ(root()->viewControllers().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<Guide>(root()->viewControllers()[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Login>(root()->viewControllers()[1]), nullptr);
}

} // namespace
} // namespace maintest
