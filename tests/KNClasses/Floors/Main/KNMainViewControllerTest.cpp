// The root container: where the content starts, section changes, the menu and talk-list layers under the
// content, the list and talk-list buttons, and the sign-in sheet shown once per burst.

#include "tests/KNClasses/Floors/Main/MainFixture.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMiniSetView.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"

#include <gtest/gtest.h>

namespace maintest {
namespace {

using Container = std::shared_ptr<KNMainViewController>;

// Nobody signs in here, and the container is built by hand rather than through showContainer, so
// what it shows is its own default section, hotshare, with the content already resting at the menu
// position instead of at 0.
TEST_F(MainTest, AVisitorStartsOnTheMenuWithTheDefaultContent) {
    const Container container = KNMainViewController::create();
    EXPECT_EQ(container->controllerInitInfo().classURL(), "hotshare");
    // No parent controller hosts the container, so the test brackets addSubview with the two
    // appearance calls itself: begin before the view enters the window, end after it.
    container->beginAppearanceTransition(true, false);
    window->addSubview(container->view());
    container->endAppearanceTransition();

    EXPECT_EQ(left(container), KNMainViewController::kCatalogLeft);
    EXPECT_EQ(container->viewStatus(), KNMainViewController::kStatusCatalog);
    EXPECT_EQ(container->mainViewStatus(), KNMainViewController::kStatusCatalog);
    ASSERT_NE(top<Section>(container), nullptr);
    EXPECT_EQ(container->activeContentViewController()->mainViewCtl(), container);
    // The menu lies under the content.
    const auto& subviews = container->view()->subviews();
    // Subviews are ordered back to front, so a smaller index means a lower layer; comparing the
    // two iterators is enough to tell which view covers the other.
    const auto menu = std::find(subviews.begin(), subviews.end(), container->catalogNavViewController()->view());
    const auto content = std::find(subviews.begin(), subviews.end(), container->activeContentViewController()->view());
    ASSERT_NE(menu, subviews.end());
    EXPECT_LT(menu, content);
    // Comparing the whole list also proves that the menu row is selected once at start, not once
    // per layout or appearance step.
    EXPECT_EQ(posted(kSetSelCellNotification), std::vector<std::string>{"hotshare"});
    runUntilIdle();
    writePicture(*window, "main_visitor_menu");
}

TEST_F(MainTest, AContainerMadeWhileTheStatusBarIsHiddenKeepsTheMenuFooterOnScreen) {
    // The root stack lies below the status bar; the container is made while the bar is hidden (after the
    // new-features pages) and shown once the bar is back.
    auto root = ui::NavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    // With the stack's own bar hidden, the only offset left above the container is the one that
    // comes from the status bar.
    root->setNavigationBarHidden(true, false);
    window->setRootViewController(root);
    app().setStatusBarHidden(true, ui::StatusBarAnimation::None);
    const Container container = KNMainViewController::create();
    root->pushViewController(container, false);
    // The bar has to return after the push: a height worked out while it was hidden is too tall
    // for the stack below it, and would push the menu footer past the bottom edge.
    app().setStatusBarHidden(false, ui::StatusBarAnimation::None);
    runUntilIdle();
    // Forces any pending layout, so the frames measured below are final and not those from
    // creation time.
    container->view()->layoutIfNeeded();

    const gfx::Size screen = gfx::Screen::size();
    // A null target converts to window coordinates, which can be compared with the screen height.
    // The container may end at or above the edge, while the footer below has to end exactly on it.
    EXPECT_LE(container->view()->convertRectTo(container->view()->bounds(), nullptr).maxY(), screen.height);
    const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
        container->catalogNavViewController()->topViewController());
    ASSERT_TRUE(menu);
    const auto& footer = menu->footerView();
    EXPECT_EQ(footer->convertRectTo(footer->bounds(), nullptr).maxY(), screen.height);
    writePicture(*window, "main_menu_below_status_bar");
}

TEST_F(MainTest, ASectionNoFeatureSuppliesIsAnEmptyPageThatCoversTheMenuUntilItsListButton) {
    signIn();
    const Container container = showContainer("userNearbyPageController");
    const auto& content = container->activeContentViewController();
    const auto screen = std::dynamic_pointer_cast<KNNavigationViewController>(content->topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "附近");
    // A visible overlay marks the page as empty; the title still comes from the requested section.
    EXPECT_FALSE(screen->overlayView()->isHidden());
    const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
        container->catalogNavViewController()->topViewController());
    ASSERT_NE(menu, nullptr);
    // Gives a view's middle in window coordinates, the space that both hitTest and tap are given
    // here, whatever stack or layer the view sits in.
    const auto centre = [](const ui::View& view) {
        const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
        return gfx::Point{r.midX(), r.midY()};
    };
    // The content lies over the menu's footer and takes the touch.
    const gfx::Point settings = centre(*menu->settingButton());
    const auto touched = app().hitTest(settings);
    ASSERT_NE(touched, nullptr);
    EXPECT_TRUE(touched->isDescendantOfView(content->view().get()));
    writePicture(*window, "main_empty_section");

    // On a section's first page the back button acts as the list button: instead of popping a page
    // it slides the content to the menu position.
    input().tap(centre(*KNNavigationController::navBarOf(*screen)->backButton()));
    advanceBy(1);
    EXPECT_EQ(left(container), KNMainViewController::kCatalogLeft);
    input().tap(settings);
    advanceBy(1);
    // The same point that hit the content before now reaches the settings button, which opens its
    // popup.
    EXPECT_FALSE(menu->miniSetView()->isHidden());
}

TEST_F(MainTest, WithoutAChatHomeTheTalkListIsAnEmptyChatList) {
    // With no kinds installed nobody can supply a chat home, so the container has to fall back to
    // its own empty list. This must come before the talk list is first opened.
    KNMainScreenKinds::install(nullptr);
    const Container container = showContainer("friends");
    container->changeActiveContentViewPosition();
    advanceBy(0.5);
    const auto& root = container->talkListController()->topViewController();
    ASSERT_TRUE(root);
    EXPECT_TRUE(KNMainScreenKinds::isEmptyChatList(*root));
    const auto screen = std::dynamic_pointer_cast<KNBaseViewController>(root);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->overlayView()->isHidden());
    EXPECT_EQ(screen->overlayView()->emptyText(), "暂无聊天");
    writePicture(*window, "main_empty_chat_list");
}

TEST_F(MainTest, TheSameSectionOnlySlidesTheContentBack) {
    const Container container = showContainer("friends");
    // Puts the content at the menu position first, so that asking for the section already shown
    // has a slide to perform.
    container->setContentLeft(KNMainViewController::kCatalogLeft);
    const auto shown = top<Section>(container);
    container->creatContentViewControllerWithInitInfo(KNControllerInitInfo::controllerInitInfoWithClassURL("friends"));
    // An old controller is held only while one section replaces another; null right after the
    // request shows that no replacement began.
    EXPECT_EQ(container->oldContentViewController(), nullptr);
    advanceBy(0.31);
    EXPECT_EQ(left(container), 0);
    EXPECT_EQ(top<Section>(container), shown);
    // The order and the repeated didInside are both pinned: one will call, then two did calls for
    // this single slide.
    EXPECT_EQ(shown->calls, (std::vector<std::string>{"willInside", "didInside", "didInside"}));
    EXPECT_EQ(count(kLeftNavCellEnableNotification), 1);

    // Anywhere between the ends nothing moves.
    container->setContentLeft(145);
    // 145 is neither resting position, so the request is dropped: after half a second the content
    // is still at 145 and the notification count stays at 1.
    container->revealContentView(false);
    advanceBy(0.5);
    EXPECT_EQ(left(container), 145);
    EXPECT_EQ(count(kLeftNavCellEnableNotification), 1);
}

TEST_F(MainTest, ANewSectionPushesTheOldOneOutAndSlidesIn) {
    signIn();
    const Container container = showContainer("hotshare");
    EXPECT_EQ(left(container), 0);
    container->setContentLeft(KNMainViewController::kCatalogLeft);
    // Keeps its own reference to the old content, so its view can still be examined after the
    // container has let go of it.
    const auto old = container->activeContentViewController();

    // The section name comes from the URL's path and its query becomes the section's parameters:
    // album?uid=9 selects the album row and hands over uid as the string "9".
    container->creatContentViewControllerWithInitInfo(
        KNNavigation::parseInitInfoWithURL("kelvor://internal.nav/album?uid=9"));
    const auto fresh = container->activeContentViewController();
    ASSERT_NE(fresh, old);
    EXPECT_EQ(container->oldContentViewController(), old);
    EXPECT_EQ(posted(kSetSelCellNotification).back(), "album");
    const auto section = top<Section>(container);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->params["uid"].asString(), std::optional<std::string_view>("9"));
    // Checked before any time passes: the new content already exists and waits at its starting
    // position while the old one leaves.
    EXPECT_EQ(fresh->view()->frame().x(), KNMainViewController::kNewSectionLeft);

    // The change runs in two stages. After 0.21 s the old content is out of the view tree and
    // released by the container; a further 0.31 s brings the new one to 0.
    advanceBy(0.21);
    EXPECT_EQ(container->oldContentViewController(), nullptr);
    EXPECT_EQ(old->view()->superview(), nullptr);
    EXPECT_EQ(fresh->mainViewCtl(), container);
    advanceBy(0.31);
    EXPECT_EQ(left(container), 0);
    EXPECT_EQ(fresh->appearanceState(), ui::ViewController::AppearanceState::Appeared);
    EXPECT_EQ(section->calls.back(), "didInside");
    EXPECT_TRUE(fresh->isInside());
    EXPECT_EQ(count(kLeftNavCellEnableNotification), 1);
    // The menu accepts touches only while it is uncovered, so a finished slide to 0 has to switch
    // it off again.
    EXPECT_FALSE(container->catalogNavViewController()->view()->isUserInteractionEnabled());
}

TEST_F(MainTest, TheListButtonClosesAnOpenFeedMenuFirst) {
    signIn();
    const Container container = showContainer("newsfeed");
    const auto feed = top<Feed>(container);
    ASSERT_NE(feed, nullptr);
    feed->navBar()->setExpandEnable(true);
    feed->navBar()->setIsExpand(true);
    // The first press is used up by closing the feed's menu. Even after 0.5 s, longer than a slide
    // takes, the content has not left 0; only the next press moves it.
    container->changeRevealView();
    advanceBy(0.5);
    EXPECT_FALSE(feed->navBar()->isExpand());
    EXPECT_EQ(left(container), 0);

    container->changeRevealView();
    advanceBy(0.31);
    EXPECT_EQ(left(container), KNMainViewController::kCatalogLeft);
    // The list holds nothing from the first press, so closing the feed's menu does not count as
    // leaving the section.
    EXPECT_EQ(feed->calls, (std::vector<std::string>{"willOutside", "didOutside", "didOutside"}));
    EXPECT_FALSE(container->activeContentViewController()->isInside());
    EXPECT_TRUE(container->catalogNavViewController()->view()->isUserInteractionEnabled());

    // The button toggles: from the menu position the same call brings the content back to 0.
    container->changeRevealView();
    advanceBy(0.31);
    EXPECT_EQ(left(container), 0);
}

TEST_F(MainTest, TheScannerStopsWhileTheMenuIsOpen) {
    signIn();
    const Container container = showContainer("metrixCode");
    container->changeRevealView();
    advanceBy(0.31);
    container->changeRevealView();
    advanceBy(0.31);
    // One opening and one closing of the menu give exactly one stop followed by one start; a
    // repeated call at either end of the slide would show up here.
    EXPECT_EQ(kinds->log, (std::vector<std::string>{"stopDecode", "startDecode"}));
}

TEST_F(MainTest, TheTalkListButtonSwapsTheLayerUnderTheContent) {
    signIn();
    const Container container = showContainer("friends");
    EXPECT_TRUE(layerShown(container, container->catalogNavViewController()));

    container->changeActiveContentViewPosition();
    // The view status and the layer swap take effect at once, before the slide; they have to,
    // since the moving content uncovers the layer underneath. The main view status is checked only
    // after the slide.
    EXPECT_EQ(container->viewStatus(), KNMainViewController::kStatusTalkList);
    ASSERT_NE(container->talkListController(), nullptr);
    EXPECT_TRUE(layerShown(container, container->talkListController()));
    EXPECT_FALSE(layerShown(container, container->catalogNavViewController()));
    EXPECT_EQ(count(kSessionListViewControllerShowNotification), 1);
    EXPECT_EQ(count(kFromFeedCtrToTalkCtrlNotification), 1);
    advanceBy(0.31);
    EXPECT_EQ(left(container), KNMainViewController::kTalkListLeft);
    EXPECT_EQ(container->mainViewStatus(), KNMainViewController::kStatusTalkList);
    EXPECT_FALSE(container->activeContentViewController()->isInside());

    // From -290 it goes back, and the menu lies under the content again.
    container->changeActiveContentViewPosition();
    advanceBy(0.31);
    EXPECT_EQ(left(container), 0);
    EXPECT_EQ(container->viewStatus(), KNMainViewController::kStatusCatalog);
    EXPECT_TRUE(layerShown(container, container->catalogNavViewController()));
    EXPECT_FALSE(layerShown(container, container->talkListController()));
    // Still 1: sliding back over the talk list does not announce it as shown again.
    EXPECT_EQ(count(kSessionListViewControllerShowNotification), 1);

    // Called once the menu is the lower layer again; the container must then hold no talk list
    // controller.
    container->removeTalkListView();
    EXPECT_EQ(container->talkListController(), nullptr);
}

TEST_F(MainTest, AConversationFromTheTalkListTakesTheWholeScreen) {
    signIn();
    const Container container = showContainer("friends");
    container->changeActiveContentViewPosition();
    advanceBy(0.31);
    // The content starts from the talk-list position, not from 0, and goes fully off to the left.
    // Restoring must return it to that same position, so the talk list is still uncovered.
    container->hideContentViewToLeft();
    advanceBy(0.36);
    EXPECT_EQ(left(container), KNMainViewController::kOffLeft);
    container->restoreContentViewFromLeft();
    advanceBy(0.36);
    EXPECT_EQ(left(container), KNMainViewController::kTalkListLeft);
}

TEST_F(MainTest, TheSignInSheetShowsOncePerBurstAndAgainAfterCancel) {
    signIn();
    const Container container = showContainer("friends");
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(base::Notification(std::string(kNotificationShowActionLogin)));
    // The second post arrives before any time has passed, so it belongs to the same burst and must
    // not add a second sheet or a second holder of the background.
    center.post(base::Notification(std::string(kNotificationShowActionLogin)));
    advanceBy(0.5);
    const auto background = BlockBackground::sharedInstance();
    EXPECT_EQ(background->heldOwnerCount(), 1u);
    EXPECT_EQ(count(kLeftNavCellEnableNotification), 1);
    ASSERT_EQ(background->subviews().size(), 1u);
    const auto panel = background->subviews().front();
    std::vector<std::string> titles;
    std::shared_ptr<ui::Button> cancel;
    for (const auto& subview : panel->subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(subview)) {
            titles.push_back(button->titleForState(ui::ControlStateNormal).value_or(""));
            // Overwritten for each button, so it ends as the last one in subview order; the title
            // list below shows that this is 取消.
            cancel = button;
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"登录", "取消"}));
    cancel->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(0.5);
    EXPECT_EQ(background->heldOwnerCount(), 0u);

    // Cancelling released the background, so a later request counts as new and brings the sheet up
    // again.
    center.post(base::Notification(std::string(kNotificationShowActionLogin)));
    advanceBy(0.5);
    EXPECT_EQ(background->heldOwnerCount(), 1u);
}

TEST_F(MainTest, AcceptedFriendsAndNewMessagesAreFocusedByTheGuide) {
    signIn();
    const Container container = showContainer("friends");
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(base::Notification(std::string(kAcceptFriendRequestNotification), std::make_shared<int64_t>(11)));
    center.post(base::Notification(std::string(kKNMessageNotification), std::make_shared<int64_t>(3),
                                   base::Value(base::Dictionary{{"user_id", base::Value("12")}})));
    // Only the number differs in kind from the message before it: 3 with user 12 is focused, 2
    // with user 13 leaves no entry in the log.
    center.post(base::Notification(std::string(kKNMessageNotification), std::make_shared<int64_t>(2),
                                   base::Value(base::Dictionary{{"user_id", base::Value("13")}})));
    EXPECT_EQ(kinds->log, (std::vector<std::string>{"focus 11", "focus 12"}));
}

} // namespace
} // namespace maintest
