// A friend's home in the assembled program, from a fresh device: a person signs in, taps a friend's head in the
// news feed, chooses her home in the card that pops up, and lands on her timeline; from the title's pull-down
// menu they open her albums, which the stand-in lists for her, and the more button brings the next page.

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendCell.h"
#include "KNClasses/Home/UserHome/KNGridView.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/NewsFeed/KNChatExpandAlertView.h"
#include "KNClasses/NewsFeed/KNNewsFeedChatExpandView.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kHomeLaunchLina = 200000002;

class HomeFromFeedLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // A shown row of the friend.
    static std::shared_ptr<KNNNewsFeedCell> friendsRow(KNNewsFeedNativeViewController& feed) {
        for (const auto& cell : feed.tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell);
            if (!row || !row->newsFeedItem() || row->newsFeedItem()->userId() != kHomeLaunchLina ||
                !row->cellTitleControl() || !row->cellTitleControl()->headView()) {
                continue;
            }
            return row;
        }
        return nullptr;
    }
    // The menu row reading the text.
    static ui::ViewPtr menuRow(const ui::ViewPtr& view, const std::string& text) {
        if (!view || view->isHidden()) {
            return nullptr;
        }
        if (std::dynamic_pointer_cast<KNNavigationExtendCell>(view) && textsOf(view).find(text) != std::string::npos) {
            return view;
        }
        for (const auto& subview : view->subviews()) {
            if (auto found = menuRow(subview, text)) {
                return found;
            }
        }
        return nullptr;
    }
    void tapThrough(const ui::View& view) {
        answerAlerts();
        tapOn(view);
    }
};

TEST_F(HomeFromFeedLaunchTest, AFriendsHeadInTheFeedOpensHerHomeWhoseMenuOpensHerAlbums) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::shared_ptr<KNNNewsFeedCell> row;
    const auto rowShown = [&] {
        const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(shownContent());
        return feed && (row = friendsRow(*feed));
    };
    ASSERT_TRUE(within(20, rowShown)) << "the feed shows a row of 李娜";
    answerAlerts();
    // The alerts took the clock on: a reloaded feed may have given her cell to another member's row.
    ASSERT_TRUE(within(20, rowShown)) << "the feed still shows a row of 李娜";
    // The head's tap, as its cell reports it.
    row->headerClickAction();
    std::shared_ptr<KNNewsFeedNativeViewController> feed =
        std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(shownContent());
    ASSERT_TRUE(within(5, [&] { return feed->chatExpand() && feed->chatExpand()->newsFeedChatExView(); }))
        << "the head opens the friend's card";
    advanceBy(1);
    look("home_launch_card");
    tapThrough(*feed->chatExpand()->newsFeedChatExView()->homeButton());

    std::shared_ptr<KNNUserHomeViewController> home;
    ASSERT_TRUE(within(20,
                       [&] {
                           home = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent());
                           return home && home->pageId() == KNNUserHomeViewController::kTimelinePage &&
                                  home->timelineCount() > 0;
                       }))
        << "her home opens on her timeline: "
        << (home ? std::to_string(home->requestPageId()) + " " + std::to_string(home->pageId()) + " " +
                       std::to_string(home->timelineCount()) + " " + std::to_string(home->overlayView()->status())
                 : std::string(shownContent() ? typeid(*shownContent()).name() : "none"));
    EXPECT_EQ(home->userId(), kHomeLaunchLina);
    EXPECT_EQ(server.lastRequest("feed/get")->params.value("uid"), std::to_string(kHomeLaunchLina));
    advanceBy(1);
    look("home_launch_timeline");

    // The title opens the menu; its albums row switches the page.
    home->navBar()->didClickTitle();
    advanceBy(1);
    ASSERT_NE(menuRow(home->view(), "相册"), nullptr);
    look("home_launch_menu");
    const int32_t albums = home->extendItemIndexForID(KNNUserHomeViewController::kAlbumsPage);
    ASSERT_GE(albums, 0);
    home->navigationExtendViewControllerDidSelectIndex(*home->extendViewController(), static_cast<uint32_t>(albums));
    ASSERT_TRUE(within(20, [&] {
        return home->pageId() == KNNUserHomeViewController::kAlbumsPage && home->albumGridView() &&
               home->albumGridView()->cellCount() == 6;
    })) << "the albums page lists her first six albums";
    EXPECT_EQ(server.lastRequest("photos/getAlbums")->params.value("uid"), std::to_string(kHomeLaunchLina));
    advanceBy(1);
    look("home_launch_albums");
    ASSERT_NE(home->moreBtn(), nullptr);
    home->moreBtn()->title()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(within(20, [&] { return home->albumGridView()->cellCount() == 7; }));
    EXPECT_EQ(server.lastRequest("photos/getAlbums")->params.value("page"), "2");
}

} // namespace
