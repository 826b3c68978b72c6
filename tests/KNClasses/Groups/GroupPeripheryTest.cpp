// The small group views that stand apart from the screens: the touch indicator that fires once per touch.

#include "KNClasses/Groups/KNGroupTouchIndicatorView.h"
#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

namespace {

class GroupPeripheryTest : public testsupport::ScreensTest {};

TEST_F(GroupPeripheryTest, TheTouchIndicatorFiresOncePerTouchAndNeverWhenCancelled) {
    auto covered = ui::View::create(gfx::Rect(40, 100, 200, 80));
    window->addSubview(covered);
    const auto cover = KNGroupTouchIndicatorView::initWithView(*covered);
    EXPECT_EQ(cover->frame(), gfx::Rect(0, 0, 200, 80));
    covered->addSubview(cover);
    int fired = 0;
    cover->addTarget([&] { ++fired; });
    const gfx::Point inside(140, 140);
    const gfx::Color grey(0.5, 0.5, 0.5, 0.2);

    // A short tap fires when the finger lifts.
    input().down(inside);
    EXPECT_EQ(cover->backgroundColor(), grey);
    EXPECT_EQ(fired, 0);
    input().wait(0.3);
    input().up();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cover->backgroundColor(), gfx::Color::clearColor());

    // Held for two seconds: it fires after one, and lifting fires nothing more.
    input().down(inside);
    input().wait(1.1);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(cover->backgroundColor(), gfx::Color::clearColor());
    input().wait(0.9);
    input().up();
    EXPECT_EQ(fired, 2);

    // Cancelled before the second is up: nothing fires, and no timer is left to fire later.
    input().down(inside);
    input().wait(0.5);
    input().cancel();
    input().wait(1);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(cover->isHolding());

    // Without an action it only shows and hides the veil.
    cover->addTarget(nullptr);
    input().tap(inside);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(cover->backgroundColor(), gfx::Color::clearColor());
}

} // namespace
