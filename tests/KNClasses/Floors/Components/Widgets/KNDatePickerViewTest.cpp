// The date panel: its layout over the screen, a turned wheel reported as "yyyy-MM-dd" on "完成" with the panel
// left shown, the limits of the wheel, and "取消" telling the delegate before the panel slides out.
#include "KNClasses/Floors/Components/Widgets/KNDatePickerView.h"

#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::Rect;
using testing::ElementsAre;

// Logs the panel's callbacks as text, so one list shows which came, in what order and with what
// content.
class Owner : public KNPickerViewDelegate {
public:
    std::vector<std::string> events;
    // Must be set before a confirm arrives, since the callback compares the sender's address with
    // it; show() does so.
    ui::View* panel = nullptr;
    void confirmPickerView(ui::View& picker, const std::string& content) override {
        events.push_back("confirm " + content);
        EXPECT_EQ(&picker, panel);
    }
    void cancelPickerView(ui::View& picker) override {
        // Looks at the superview during the call, which is the only moment that tells a cancel
        // sent before the removal from one sent after it.
        events.push_back(picker.superview() ? "cancel while shown" : "cancel after removal");
    }
};

// The parse result is dereferenced unchecked, so the text has to match the panel's date format.
base::Date day(const char* text) {
    return *base::Date::parse(text, KNDatePickerView::kDateFormat);
}

class KNDatePickerViewTest : public testsupport::WidgetsTest {
protected:
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<ui::View> content = ui::View::create({0, 0, 320, 568});

    void SetUp() override { window->addSubview(content); }

    // Connects the delegate before showing the panel and then waits out the slide, so that taps
    // computed from frames meet the panel at rest.
    std::shared_ptr<KNDatePickerView> show(base::Date date) {
        auto panel = KNView::make<KNDatePickerView>(date);
        panel->setDelegate(owner);
        owner->panel = panel.get();
        panel->showInView(content);
        advanceBy(KNDatePickerView::kSlideDuration);
        return panel;
    }
    // Taps the row `rows` below the wheel's band in a column and lets the wheel settle.
    void turn(KNDatePickerView& panel, int component, int rows) {
        const Rect wheel = panel.dataePicker()->convertRectTo(panel.dataePicker()->bounds(), nullptr);
        const Rect column = panel.dataePicker()->pickerView()->rectForComponent(component);
        // The band's middle lies at 108, half the wheel's height of 216, and a row is 44 high.
        // With the wheel at y 352, two rows down is 352 + 108 + 88 = 548; three would be 592,
        // below the 568 high screen.
        input().tap({column.midX(), wheel.y() + 108 + rows * 44.0});
        input().wait(2);
    }
    void tapItem(KNDatePickerView& panel, size_t item) {
        window->layoutIfNeeded(); // the bar places its buttons at layout
        input().tap(middleOf(*panel.toolBar()->viewForItem(panel.toolBar()->items()[item])));
    }
};

TEST_F(KNDatePickerViewTest, PanelCoversTheScreenWithTheBarOverTheWheel) {
    auto panel = show(day("1988-03-05"));
    EXPECT_EQ(panel->frame(), Rect(0, 0, 320, 568));
    // Stacked from the bottom: the wheel starts at 568 - 216 = 352 and the bar at 352 - 44 = 308.
    EXPECT_EQ(panel->toolBar()->frame(), Rect(0, 308, 320, 44));
    EXPECT_EQ(panel->dataePicker()->frame(), Rect(0, 352, 320, 216));
    // The other tests tap by these positions: item 0 cancels and item 2 confirms.
    ASSERT_EQ(panel->toolBar()->items().size(), 3u);
    EXPECT_EQ(panel->toolBar()->items()[0]->title(), "取消");
    EXPECT_EQ(panel->toolBar()->items()[2]->title(), "完成");

    // Made from a frame instead of a date, the panel has a bar of two items and starts at the
    // current time. The same stacking gives 420 - 216 = 204 and 204 - 44 = 160.
    auto older = KNView::make<KNDatePickerView>(Rect(0, 0, 320, 420));
    EXPECT_EQ(older->toolBar()->frame(), Rect(0, 160, 320, 44));
    EXPECT_EQ(older->dataePicker()->frame(), Rect(0, 204, 320, 216));
    ASSERT_EQ(older->toolBar()->items().size(), 2u);
    EXPECT_EQ(older->date(), base::Date::now());
}

TEST_F(KNDatePickerViewTest, SlidesUpFromBelowTheView) {
    // Built by hand because show() would already have run the slide to its end.
    auto panel = KNView::make<KNDatePickerView>(day("1988-03-05"));
    panel->showInView(content);
    EXPECT_EQ(panel->superview(), content);
    advanceBy(0.15);
    // A layer's position is its centre, at rest 568 / 2 = 284, so the difference is how far the
    // panel still has to rise.
    const double midway = panel->layer()->presentation().position.y - 284;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 568);
    advanceBy(0.15);
    EXPECT_EQ(panel->layer()->presentation().position.y, 284);
}

TEST_F(KNDatePickerViewTest, DoneReportsTheTurnedDateAndLeavesThePanelShown) {
    auto panel = show(day("1988-03-05"));
    turn(*panel, 2, 2); // the 7th
    tapItem(*panel, 2);
    EXPECT_THAT(owner->events, ElementsAre("confirm 1988-03-07"));
    // Leaves time for a slide out to finish, so a panel still in place means that none was
    // started.
    advanceBy(1);
    EXPECT_EQ(panel->superview(), content);
}

TEST_F(KNDatePickerViewTest, WheelRunsFrom1900ToTheMomentThePanelWasMade) {
    const base::Date made = base::Date::now();
    // The panel opens on its own latest date, so any turn forward goes past the limit.
    auto panel = show(made);
    EXPECT_EQ(panel->dataePicker()->minimumDate(), day("1900-01-01"));
    EXPECT_EQ(panel->dataePicker()->maximumDate(), made);
    turn(*panel, 2, 2); // two days on: springs back to today
    tapItem(*panel, 2);
    // Set after the confirm, so the one event still carries the day the wheel sprang back to,
    // while this date is raised to the lower limit.
    panel->dataePicker()->setDate(day("1850-06-01"));
    EXPECT_EQ(panel->dataePicker()->date(), day("1900-01-01"));
    EXPECT_THAT(owner->events, ElementsAre("confirm " + made.format("yyyy-MM-dd")));
}

TEST_F(KNDatePickerViewTest, CancelTellsTheDelegateFirstThenSlidesOut) {
    auto panel = show(day("1988-03-05"));
    tapItem(*panel, 0);
    EXPECT_THAT(owner->events, ElementsAre("cancel while shown"));
    // The frame takes its final place as soon as the animation starts, but the panel stays in the
    // view until the slide is over.
    EXPECT_EQ(panel->frame().y(), 568);
    EXPECT_EQ(panel->superview(), content);
    advanceBy(KNDatePickerView::kSlideDuration);
    EXPECT_FALSE(panel->superview());
}

} // namespace
