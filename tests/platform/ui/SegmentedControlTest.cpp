// The segmented control: selection by taps with one value event per change, momentary use, widths, the
// segment buttons that screens restyle, and insertions that keep the selection on its segment.
#include "platform/ui/SegmentedControl.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::SegmentedControl;

class SegmentedControlTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<SegmentedControl> control = make();
    std::vector<int> reported;

    std::shared_ptr<SegmentedControl> make() {
        auto c = SegmentedControl::create({"好友", "群组"});
        c->setFrame({16, 100, 275, 33});
        c->setSelectedSegmentIndex(0);
        c->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control& sender) {
            reported.push_back(static_cast<SegmentedControl&>(sender).selectedSegmentIndex());
        });
        window->addSubview(c);
        return c;
    }
};

TEST_F(SegmentedControlTest, TapsSelectAndReportChangesOnly) {
    EXPECT_EQ(control->rectForSegmentAtIndex(1), Rect(137.5, 0, 137.5, 33));
    input().tap({250, 115});
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    input().wait(1);
    input().tap({250, 115}); // the selected one again: nothing
    input().wait(1);
    input().tap({50, 115});
    EXPECT_EQ(reported, (std::vector<int>{1, 0}));
    // Lifted over another segment: no choice.
    input().drag({50, 115}, {250, 115}, 0.2, 4);
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_EQ(reported.size(), 2u);
    // In code: no event; out of range is ignored.
    control->setSelectedSegmentIndex(1);
    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    EXPECT_EQ(reported.size(), 2u);
    // A disabled segment takes no tap.
    control->setEnabled(false, 0);
    input().wait(1);
    input().tap({50, 115});
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
}

TEST_F(SegmentedControlTest, SegmentButtonsCarryTheScreensLook) {
    // The kind switch of the chat search: pictures per state, no dimming, grey titles.
    auto friends = control->segmentButton(0);
    ASSERT_NE(friends, nullptr);
    friends->setAdjustsImageWhenHighlighted(false);
    friends->setTitleColor(gfx::Color::white(187 / 255.0), ui::ControlStateNormal);
    friends->setTitleColor(gfx::Color::white(168 / 255.0), ui::ControlStateSelected);
    EXPECT_TRUE(friends->isSelected());
    EXPECT_FALSE(control->segmentButton(1)->isSelected());
    EXPECT_FALSE(friends->isUserInteractionEnabled());
    EXPECT_EQ(friends->currentTitle(), "好友");
    EXPECT_EQ(friends->currentTitleColor(), gfx::Color::white(168 / 255.0));
    input().tap({250, 115});
    EXPECT_FALSE(friends->isSelected());
    EXPECT_EQ(friends->currentTitleColor(), gfx::Color::white(187 / 255.0));
    EXPECT_EQ(control->segmentButton(2), nullptr);
}

TEST_F(SegmentedControlTest, MomentaryTapsReportEveryTimeAndShowNoSelection) {
    control->setMomentary(true);
    EXPECT_FALSE(control->segmentButton(0)->isSelected());
    input().down({50, 115});
    EXPECT_TRUE(control->segmentButton(0)->isSelected());
    input().up({50, 115});
    input().wait(1);
    input().tap({50, 115});
    EXPECT_EQ(reported, (std::vector<int>{0, 0}));
    EXPECT_FALSE(control->segmentButton(0)->isSelected());
}

TEST_F(SegmentedControlTest, WidthsInsertionsAndRemovals) {
    control->setWidth(75, 0);
    EXPECT_EQ(control->rectForSegmentAtIndex(0), Rect(0, 0, 75, 33));
    EXPECT_EQ(control->rectForSegmentAtIndex(1), Rect(75, 0, 200, 33));
    control->setSelectedSegmentIndex(1);
    control->insertSegmentWithTitle("附近", 0);
    EXPECT_EQ(control->numberOfSegments(), 3u);
    EXPECT_EQ(control->titleForSegmentAtIndex(0), "附近");
    EXPECT_EQ(control->selectedSegmentIndex(), 2); // still on "群组"
    control->removeSegmentAtIndex(2);
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    control->insertSegmentWithTitle("最后", 99);
    EXPECT_EQ(control->titleForSegmentAtIndex(2), "最后");
    // Sized to fit: equal widths of the widest title.
    auto fitted = SegmentedControl::create({"a", "longer title"});
    EXPECT_EQ(fitted->frame().height(), SegmentedControl::kDefaultHeight);
    EXPECT_EQ(fitted->rectForSegmentAtIndex(0).width(), fitted->rectForSegmentAtIndex(1).width());
}

} // namespace
