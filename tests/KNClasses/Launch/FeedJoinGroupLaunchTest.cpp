// Joining a recommended group in the assembled program, from a fresh device: a person signs in, scrolls the
// news feed to the recommended-groups card and taps a group's join button; the stand-in hears the
// application and the button reads as applied. A group that asks why takes a reason on its own screen first.

#include "KNClasses/Floors/GroupsShared/KNNLBSGroupRecommendedView.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

class FeedJoinGroupLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // A group page of the card whose join button is fully on screen below the bar.
    static std::shared_ptr<KNNLBSGroupRecommendedView> groupOnScreen(const ui::ViewPtr& view) {
        if (auto group = std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(view);
            group && group->attentionButton()) {
            const auto& button = *group->attentionButton();
            const gfx::Rect shown = button.convertRectTo(button.bounds(), nullptr);
            if (shown.y() > 70 && shown.maxY() < 440 && shown.x() >= 0 && shown.maxX() <= 320) {
                return group;
            }
        }
        for (const auto& child : view->subviews()) {
            if (auto found = groupOnScreen(child)) {
                return found;
            }
        }
        return nullptr;
    }
    size_t calls(const std::string& method) { return server.log().forMethod(method).size(); }
};

TEST_F(FeedJoinGroupLaunchTest, AGroupJoinedFromTheFeedsCardReachesTheServerAndReadsAsApplied) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(30, [&] {
        answerAlerts();
        feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(shownContent());
        return feed && feed->tableView() && !feed->tableView()->visibleCells().empty();
    }));
    const auto table = feed->tableView();
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    answerAlerts();

    std::shared_ptr<KNNLBSGroupRecommendedView> group;
    for (int drag = 0; drag < 120 && !(group = groupOnScreen(table)); ++drag) {
        input.drag({160, 400}, {160, 200}, 0.5);
        ASSERT_TRUE(within(10, [&] { return !table->isDecelerating(); }));
    }
    ASSERT_TRUE(group) << "the recommended-groups card is in the feed";
    look("feed_join_group_card");
    const auto button = group->attentionButton();
    const size_t before = calls("lbsgroup/joinGroupApplication");
    tapOn(*button);
    ASSERT_TRUE(within(20, [&] { return calls("lbsgroup/joinGroupApplication") > before; }));
    const auto request = server.log().forMethod("lbsgroup/joinGroupApplication").back();
    EXPECT_EQ(request.params.value("group_id"), "7001");
    ASSERT_TRUE(within(5, [&] {
        return button->titleForState(ui::ControlStateNormal) == KNNewsFeedNativeViewController::kGroupAppliedTitle;
    }));
    EXPECT_FALSE(button->isEnabled());

    // The next group asks why: swiped to, its join button opens the reason screen, whose send closes it.
    const gfx::Point from = group->convertPointTo({200, 40}, nullptr);
    input.drag(from, {from.x - 250, from.y}, 0.3);
    // A tap on a moving strip or list only stops it.
    std::shared_ptr<ui::ScrollView> strip;
    for (auto view = group->superview(); view && !strip; view = view->superview()) {
        strip = std::dynamic_pointer_cast<ui::ScrollView>(view);
    }
    ASSERT_TRUE(strip);
    ASSERT_TRUE(within(10, [&] { return !table->isDecelerating() && !strip->isDecelerating(); }));
    advanceBy(1);
    const auto asking = groupOnScreen(table);
    ASSERT_TRUE(asking && asking != group);
    const auto askingButton = asking->attentionButton();
    tapOn(*askingButton);
    advanceBy(1);
    std::shared_ptr<KNJoinGroupReasonController> reasonScreen;
    ASSERT_TRUE(within(5, [&] {
        reasonScreen = std::dynamic_pointer_cast<KNJoinGroupReasonController>(shownContent());
        return reasonScreen != nullptr;
    }));
    advanceBy(1);
    tapOn(*reasonScreen->reasonView());
    runUntilIdle();
    ui::Keyboard::sharedInstance().typeText("我每周都跑步");
    runUntilIdle();
    look("feed_join_group_reason_launch");
    tapOn(*reasonScreen->sendButton());
    ASSERT_TRUE(within(20, [&] { return calls("lbsgroup/joinGroupApplication") > before + 1; }));
    const auto application = server.log().forMethod("lbsgroup/joinGroupApplication").back();
    EXPECT_EQ(application.params.value("group_id"), "7002");
    EXPECT_EQ(application.params.value("reason"), "我每周都跑步");
    ASSERT_TRUE(within(5, [&] {
        return askingButton->titleForState(ui::ControlStateNormal) ==
               KNNewsFeedNativeViewController::kGroupAppliedTitle;
    }));
    EXPECT_EQ(shownContent(), feed);
}

} // namespace
