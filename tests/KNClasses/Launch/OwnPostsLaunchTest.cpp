// What a new member publishes, seen where a person looks for it, in the assembled program from a fresh device:
// a status written from the feed's publish bar comes back into the feed at a pull to refresh, dated now, and
// the own home lists it with the same date.

#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeLabel.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/NewsFeed/KNNPublishView.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

class OwnPostsLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static std::shared_ptr<KNNewsFeedNativeViewController> feed() {
        return std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
            KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    }
    // Every text under the view, labels and rich texts alike.
    static std::string allTexts(const ui::ViewPtr& view) {
        std::string texts;
        if (const auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->isHidden()) {
            texts += label->text() + "\n";
        }
        if (const auto rich = std::dynamic_pointer_cast<KNNCustomRichLabel>(view); rich && !rich->isHidden()) {
            texts += rich->getRichText() + "\n";
        }
        if (const auto time = std::dynamic_pointer_cast<KNNTimeLabel>(view); time && time->timeData()) {
            texts += time->timeData()->time() + "\n";
        }
        for (const auto& subview : view->subviews()) {
            texts += allTexts(subview);
        }
        return texts;
    }
    // The texts of the shown row whose texts hold `words`; empty when none does.
    static std::string rowShowing(ui::TableView& table, const std::string& words) {
        for (const auto& cell : table.visibleCells()) {
            if (const std::string texts = allTexts(cell); texts.find(words) != std::string::npos) {
                return texts;
            }
        }
        return {};
    }
    static bool datedNow(const std::string& texts) {
        return texts.find("刚刚") != std::string::npos || texts.find("分钟前") != std::string::npos;
    }
};

TEST_F(OwnPostsLaunchTest, AStatusFromTheFeedComesBackIntoTheFeedAndOntoTheOwnHomeDatedNow) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Leaving the new-features pages reveals the chat list beside the feed; a drag on the feed's bar brings the
    // feed back.
    const auto main = KNNavigation::mainViewController();
    ASSERT_TRUE(within(5, [&] { return main->contentLeft() < 0; }));
    ASSERT_NO_FATAL_FAILURE(passStartupChain());
    input.drag({15, 30}, {300, 30}, 0.3);
    ASSERT_TRUE(within(5, [&] { return main->contentLeft() == 0; }));
    const auto screen = feed();
    ASSERT_TRUE(screen);
    // The page is parsed on a worker.
    ASSERT_TRUE(within(20, [&] { return screen->tableView()->visibleCells().size() > 2; }))
        << "the feed's first page comes";
    answerAlerts();
    advanceBy(1);
    look("own_posts_feed");

    for (const auto& button : screen->publishView()->buttons()) {
        if (button->tag() == KNNPublishView::kStatusTag) {
            tapOn(*button);
        }
    }
    std::shared_ptr<KNPublisherViewController> publisher;
    ASSERT_TRUE(within(10, [&] {
        const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(
            KSAppDelegate::sharedInstance()->currentModelViewContrller());
        publisher =
            shown ? std::dynamic_pointer_cast<KNPublisherViewController>(shown->viewControllers().front()) : nullptr;
        return publisher != nullptr;
    })) << "the bar's status button opens the publisher";
    advanceBy(1);
    ui::Keyboard::sharedInstance().typeText("搬进新宿舍了");
    runUntilIdle();
    tapOn(*publisher->accessoryBar()->rightButton());
    ASSERT_TRUE(within(20, [&] { return !server.log().forMethod("status/set").empty(); }));
    advanceBy(2);

    // A pull on the list asks the stand-in again; the new status is the first row, dated just now.
    std::string row;
    for (int pulls = 0; pulls < 3 && row.empty(); ++pulls) {
        input.drag({160, 150}, {160, 450}, 0.6);
        // The page is parsed on a worker.
        within(20, [&] { return !(row = rowShowing(*screen->tableView(), "搬进新宿舍了")).empty(); });
    }
    look("own_status_in_feed");
    ASSERT_FALSE(row.empty()) << "the own status is not in the feed";
    EXPECT_TRUE(datedNow(row)) << row;
    EXPECT_NE(row.find("王小明"), std::string::npos) << row;

    // The own home, from the menu's head, lists it with the same date.
    answerAlerts();
    tapOn(*screen->navBar()->backButton());
    advanceBy(1);
    const auto menu =
        std::dynamic_pointer_cast<KNMainCatalogViewController>(main->catalogNavViewController()->topViewController());
    ASSERT_TRUE(menu && menu->tableView()->tableHeaderView());
    tapOn(*menu->tableView()->tableHeaderView());
    std::shared_ptr<KNNUserHomeViewController> home;
    ASSERT_TRUE(within(20, [&] {
        home = std::dynamic_pointer_cast<KNNUserHomeViewController>(
            main->activeContentViewController()->topViewController());
        return home && !home->statuses().empty();
    })) << "the menu's head opens the own home with its statuses";
    advanceBy(2);
    EXPECT_EQ(home->statuses().front().find("content").asString(), "搬进新宿舍了");
    std::string homeRow;
    ASSERT_TRUE(within(20, [&] { return !(homeRow = rowShowing(*home->tableView(), "搬进新宿舍了")).empty(); }));
    look("own_status_on_home");
    EXPECT_TRUE(datedNow(homeRow)) << homeRow;
    EXPECT_EQ(homeRow.find("1970"), std::string::npos) << homeRow;
}

} // namespace
