// The switch: taps and drags that turn it, the value event only on a change, the knob's slide on the clock,
// its fixed size, and its use as the accessory of a table row.
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::Switch;

class SwitchTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<Switch> sw = make({200, 100, 10, 10});
    int changes = 0;

    std::shared_ptr<Switch> make(const Rect& frame) {
        auto s = Switch::create(frame);
        s->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) { ++changes; });
        window->addSubview(s);
        return s;
    }
};

TEST_F(SwitchTest, KeepsItsSizeAndTurnsOnATap) {
    EXPECT_EQ(sw->frame(), Rect(200, 100, 79, 27));
    input().tap({240, 113});
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    // The knob slides over the animation's time.
    advanceBy(Switch::kAnimationDuration / 2);
    const double halfway = sw->thumbView()->layer()->presentation().frame().x();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 52.0);
    advanceBy(Switch::kAnimationDuration);
    EXPECT_EQ(sw->thumbView()->layer()->presentation().frame().x(), 52.0);
    input().tap({240, 113});
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(changes, 2);
    // In code: no event, animated or not.
    sw->setOn(true, true);
    sw->setOn(true);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 2);
    // Disabled: taps pass.
    sw->setEnabled(false);
    input().tap({240, 113});
    EXPECT_TRUE(sw->isOn());
}

TEST_F(SwitchTest, ADragDecidesBySideOfRelease) {
    // Knob to the right, finger dragged on far past the switch: on.
    input().drag({210, 113}, {320, 200}, 0.3, 10);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    // Dragged a little and back on the same side: no change, no event.
    input().drag({270, 113}, {255, 113}, 0.3, 5);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    input().drag({270, 113}, {200, 113}, 0.3, 5);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(changes, 2);
}

struct OneRow : ui::TableViewDataSource {
    std::shared_ptr<Switch> accessory;
    int numberOfRowsInSection(ui::TableView&, int) override { return 1; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "switch");
        cell->textLabel()->setText("声音");
        cell->setAccessoryView(accessory);
        return cell;
    }
};

TEST_F(SwitchTest, WorksAsTheAccessoryOfATableRow) {
    auto source = std::make_shared<OneRow>();
    source->accessory = Switch::create();
    source->accessory->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) { ++changes; });
    auto table = ui::TableView::create({0, 200, 320, 200});
    table->setDataSource(source);
    window->addSubview(table);
    table->reloadData();
    window->layoutIfNeeded();
    ASSERT_TRUE(source->accessory->window());
    const gfx::Rect onScreen = source->accessory->convertRectTo(source->accessory->bounds(), nullptr);
    EXPECT_EQ(onScreen.size, Switch::kSize);
    input().tap({onScreen.midX(), onScreen.midY()});
    input().wait(0.5);
    EXPECT_TRUE(source->accessory->isOn());
    EXPECT_EQ(changes, 1);
}

} // namespace
