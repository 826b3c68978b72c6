// A new student's relation bar in the assembled program, from a fresh device: 李娜 signs in, the feed shows her
// bar with the freshman-group link at its top, a tap presents the freshman group offer on its own, and next
// applies to the offered group and leads to the chat list.

#include "KNClasses/Groups/KNJoinFreshmanGroupViewController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

class FreshmanLinkLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static std::shared_ptr<KNNewsFeedNativeViewController> shownFeed() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController()
                   ? std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
                         main->activeContentViewController()->topViewController())
                   : nullptr;
    }
    static std::shared_ptr<KNJoinFreshmanGroupViewController> presentedOffer() {
        const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
            KNNavigation::appRootNavController()->presentedViewController());
        return presented ? std::dynamic_pointer_cast<KNJoinFreshmanGroupViewController>(presented->topViewController())
                         : nullptr;
    }
};

TEST_F(FreshmanLinkLaunchTest, TheFeedsFreshmanBarOffersAGroupWhoseJoinLeadsToTheChatList) {
    ASSERT_NO_FATAL_FAILURE(signInAs("lina@kelvor.test", "lina2012"));
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(30, [&] {
        answerAlerts();
        feed = shownFeed();
        return feed && feed->tableView() && !feed->tableView()->visibleCells().empty();
    }));
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    answerAlerts();
    const auto feeds = feed->feedModel();
    ASSERT_TRUE(soon([&] {
        const auto bar = feeds && feeds->rowCount() > 0
                             ? std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds->feedAtIndex(0))
                             : nullptr;
        return bar && bar->clickUrl() == KNNewsFeedNativeViewController::kFreshmanJoinGroupLink;
    })) << "the freshman bar heads the feed";
    feed->tableView()->setContentOffset({0, 0});
    advanceBy(1);
    const auto barCell = feed->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(barCell);
    look("freshman_link_bar");
    tapOn(*barCell);

    std::shared_ptr<KNJoinFreshmanGroupViewController> offer;
    ASSERT_TRUE(soon([&] {
        offer = presentedOffer();
        return offer && offer->groupItem();
    })) << "the offer is presented and loads a freshman group";
    EXPECT_EQ(offer->joinGroupType(), 1);
    EXPECT_FALSE(offer->groupNameLable()->text().empty());
    advanceBy(1);
    look("freshman_link_offer");

    const size_t before = server.log().forMethod("lbsgroup/joinGroupApplication").size();
    tapOn(*offer->nextButton());
    ASSERT_TRUE(soon([&] { return server.log().forMethod("lbsgroup/joinGroupApplication").size() > before; }));
    EXPECT_EQ(server.log().forMethod("lbsgroup/joinGroupApplication").back().params.value("group_id"),
              std::to_string(offer->groupItem()->groupId));
    ASSERT_TRUE(soon([&] { return offer->wentTo() == "chats"; }));
    ASSERT_TRUE(within(5, [] { return !KNNavigation::appRootNavController()->presentedViewController(); }));
}

} // namespace
