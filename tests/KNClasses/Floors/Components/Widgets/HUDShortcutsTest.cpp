/*
 * Checks the helper that puts up a short message and the one that only prepares a display. The
 * first is followed from its text, mode and place to its removal by moving the test clock; the
 * second must come back hidden and without a label.
 */
#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"

#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gtest/gtest.h>

namespace {

using HUDShortcutsTest = testsupport::WidgetsTest;

TEST_F(HUDShortcutsTest, EmptyTextSaysErrorAndHidesAfterOneSecond) {
    auto hud = HUDShortcuts::showHUDWithFrame(gfx::Rect(), nullptr, std::string(), 0);
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), "出错啦～");
    EXPECT_EQ(hud->mode(), ui::HUD::Mode::Text);
    EXPECT_EQ(hud->superview().get(), window.get()) << "with no view the main window holds it";
    // Vertically (568 - 140) / 2 = 214.
    EXPECT_EQ(hud->frame(), gfx::Rect(0, 214, 320, 140)) << "the screen's width by 140, at the screen's centre";
    advanceBy(0.9);
    EXPECT_TRUE(hud->superview());
    // The clock now stands at 1.1 s, past the one second used for a delay of 0, plus the time of
    // the hide animation, after which the view is removed.
    advanceBy(0.2 + ui::HUD::kAnimationDuration);
    EXPECT_FALSE(hud->superview());
}

TEST_F(HUDShortcutsTest, GivenFrameViewAndDelayAreKept) {
    auto holder = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, 568));
    window->addSubview(holder);
    auto hud = HUDShortcuts::showHUDWithFrame(gfx::Rect(5, 5, 100, 40), holder, std::string("已发送邀请"), 2.5);
    EXPECT_EQ(hud->superview(), holder);
    EXPECT_EQ(hud->labelText(), "已发送邀请");
    // Only the size of the given frame is kept; the origin 5, 5 gives way to centring: (320 - 100)
    // / 2 = 110 and (568 - 40) / 2 = 264.
    EXPECT_EQ(hud->frame(), gfx::Rect(110, 264, 100, 40));
    EXPECT_FALSE(hud->adjustBoundsOrientationed());
    advanceBy(2.0);
    EXPECT_TRUE(hud->isShowing());
    advanceBy(0.6 + ui::HUD::kAnimationDuration);
    EXPECT_FALSE(hud->superview());
}

TEST_F(HUDShortcutsTest, PreparedDisplayIsNeitherShownNorLabelled) {
    auto hud = HUDShortcuts::makeHUDWithFrame(gfx::Rect(), window, ui::HUD::Mode::Indeterminate);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_TRUE(hud->labelText().empty());
    EXPECT_EQ(hud->mode(), ui::HUD::Mode::Indeterminate);
    EXPECT_TRUE(hud->removeFromSuperViewOnHide());
}

} // namespace
