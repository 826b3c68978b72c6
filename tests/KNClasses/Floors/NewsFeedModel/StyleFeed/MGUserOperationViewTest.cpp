// The style-driven feed's like, comment and share bar: its geometry around the reserved strip, taps reaching
// the delegate, and the like bounce ending in one like or take-back chosen by the state before the tap.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGUserOperationView.h"

#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The bar turns button taps into four calls, written down here in order. Comment and share arrive
// at once, while a like first plays its bounce and answers when that ends. Which of the two like
// answers comes depends on the liked state given when the bar was created or last reused.
class RecordingOperations : public MGUserOperationDelegate {
public:
    void shareButtonClickAction() override { heard.push_back("share"); }
    void commentButtonAction() override { heard.push_back("comment"); }
    void likeButtonLikeAction() override { heard.push_back("like"); }
    void likeButtonCancelLikeAction() override { heard.push_back("cancel"); }
    std::vector<std::string> heard;
};

class MGUserOperationViewTest : public testsupport::FeedModelTest {
protected:
    std::shared_ptr<RecordingOperations> delegate = std::make_shared<RecordingOperations>();
};

TEST_F(MGUserOperationViewTest, ButtonsSitAroundTheReservedStrip) {
    const auto bar = MGUserOperationView::create({5, 100, 300, 25}, false, delegate);
    // The bar is taller than the strip it is given: 25 + 18 = 43. It moves up by 9, from 100 to
    // 91, so both share the same centre line.
    EXPECT_EQ(bar->frame(), gfx::Rect(5, 91, 300, 43));
    // The outer buttons reach 9 past the strip on each side: like starts at -9, and comment ends
    // at 231 + 78 = 309 of 300.
    EXPECT_EQ(bar->likeButton()->frame(), gfx::Rect(-9, 0, 78, 43));
    EXPECT_EQ(bar->shareButton()->frame(), gfx::Rect(300 - 137, 0, 78, 43));
    EXPECT_EQ(bar->commentButton()->frame(), gfx::Rect(300 - 69, 0, 78, 43));
    EXPECT_EQ(bar->likeButton()->titleForState(ui::ControlStateNormal), "赞");

    const auto window = showKeyWindow();
    window->addSubview(bar);
    ui::Snapshot::writePng(ui::Snapshot::window(*window),
                           std::filesystem::current_path() / "style_feed_operation_bar.png");

    const auto commentOnly = MGUserOperationView::createWithoutLike({0, 0, 300, 25}, delegate, true);
    EXPECT_FALSE(commentOnly->likeButton());
    EXPECT_FALSE(commentOnly->shareButton());
    // Passing a liked state on reuse must not bring back the like button in a bar created without
    // one.
    commentOnly->reuseWithFrame({0, 0, 300, 25}, true, delegate);
    EXPECT_FALSE(commentOnly->likeButton());

    bar->commentButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    bar->shareButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"comment", "share"}));
}

TEST_F(MGUserOperationViewTest, TheLikeBounceEndsInOneAnswer) {
    const auto window = showKeyWindow();
    const auto bar = MGUserOperationView::create({0, 100, 300, 25}, false, delegate);
    window->addSubview(bar);
    bar->likeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // This tap falls into the running bounce. If it were counted, a second answer would follow the
    // first.
    bar->likeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(delegate->heard.empty()) << "the answer waits for the bounce";
    // Moves time on by 0.6 seconds, enough for the bounce to end and give its answer.
    advanceBy(0.6);
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"like"}) << "the second tap did nothing";

    delegate->heard.clear();
    // The reused bar now starts as liked, so the same tap means taking the like back. It also
    // shows that the bar takes taps again after a finished bounce.
    bar->reuseWithFrame({0, 100, 300, 25}, true, delegate);
    bar->likeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(0.6);
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"cancel"});
}

} // namespace
