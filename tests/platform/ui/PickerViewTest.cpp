// The picker: rows made and reused only around the middle band, titles and views of the delegate, widths
// and heights per component, taps and drags that settle on the clock and report once, selection in code that
// reports nothing, and reloads that keep the selection within the rows.
#include "platform/ui/PickerView.h"
#include "platform/base/Text.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using gfx::Rect;
using ui::PickerView;

// The number picker of the watermark editor: 99 rows showing 1 to 99 in labels of 100 x 30.
struct Numbers : ui::PickerViewDataSource, ui::PickerViewDelegate {
    int rows = 99;
    std::set<ui::View*> made;
    std::vector<std::pair<int, int>> selected;
    int reused = 0;

    int numberOfComponentsInPickerView(PickerView&) override { return 1; }
    int numberOfRowsInComponent(PickerView&, int) override { return rows; }
    std::optional<double> widthForComponent(PickerView&, int) override { return 120; }
    std::shared_ptr<ui::View> viewForRow(PickerView&, int row, int, std::shared_ptr<ui::View> reusing) override {
        auto label = std::dynamic_pointer_cast<ui::Label>(reusing);
        if (label) {
            ++reused;
        } else {
            label = ui::Label::create({0, 0, 100, 30});
            made.insert(label.get());
        }
        label->setText(std::to_string(row + 1));
        return label;
    }
    void didSelectRow(PickerView&, int row, int component) override { selected.emplace_back(row, component); }
};

class PickerViewTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<Numbers> numbers = std::make_shared<Numbers>();
    std::shared_ptr<PickerView> picker = make();

    std::shared_ptr<PickerView> make() {
        auto p = PickerView::create({0, 300, 320, 0});
        p->setDataSource(numbers);
        p->setDelegate(numbers);
        p->setShowsSelectionIndicator(true);
        window->addSubview(p);
        window->layoutIfNeeded();
        return p;
    }
    std::string textOf(int row) const {
        auto label = std::dynamic_pointer_cast<ui::Label>(picker->viewForRow(row, 0));
        return label ? label->text() : "(none)";
    }
    // The middle of the band in the window: the picker is 216 high at y 300.
    static constexpr double kMiddle = 300 + 108;
};

TEST_F(PickerViewTest, RowsAroundTheBandHaveViewsThatAreReused) {
    EXPECT_EQ(picker->frame().height(), PickerView::kDefaultHeight);
    EXPECT_EQ(picker->rowSizeForComponent(0), gfx::Size(120, 44));
    EXPECT_EQ(picker->rectForComponent(0), Rect(100, 0, 120, 216));
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(textOf(0), "1");
    // A 100 x 30 view keeps its size, centred in its row of the middle band.
    EXPECT_EQ(picker->viewForRow(0, 0)->frame(), Rect(10, 86 + 7, 100, 30));
    EXPECT_EQ(textOf(50), "(none)");

    picker->selectRow(49, 0, false);
    EXPECT_EQ(textOf(49), "50");
    EXPECT_EQ(textOf(0), "(none)");
    // Turning through every row makes views for a screenful only.
    for (int row = 0; row < 99; row += 3) {
        picker->selectRow(row, 0, false);
    }
    EXPECT_LE(numbers->made.size(), 8u);
    EXPECT_GT(numbers->reused, 50);
    EXPECT_TRUE(numbers->selected.empty()); // selection in code reports nothing
    picker->selectRow(500, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 98);
}

TEST_F(PickerViewTest, ATapBringsTheRowToTheBandAndReportsWhenItSettles) {
    picker->selectRow(10, 0, false);
    // Two rows below the middle.
    input().tap({160, kMiddle + 2 * 44});
    EXPECT_TRUE(picker->isMoving(0));
    EXPECT_TRUE(numbers->selected.empty());
    advanceBy(PickerView::kSnapDuration / 2);
    EXPECT_TRUE(numbers->selected.empty());
    advanceBy(PickerView::kSnapDuration);
    EXPECT_FALSE(picker->isMoving(0));
    EXPECT_EQ(picker->selectedRowInComponent(0), 12);
    EXPECT_EQ(numbers->selected, (std::vector<std::pair<int, int>>{{12, 0}}));
    // The selected row's view is in the middle band (in the picker's coordinates).
    auto view = picker->viewForRow(12, 0);
    EXPECT_EQ(view->convertRectTo(view->bounds(), picker.get()), Rect(110, 93, 100, 30));
    // Tapping the selected row reports nothing.
    input().wait(1);
    input().tap({160, kMiddle});
    advanceBy(1);
    EXPECT_EQ(numbers->selected.size(), 1u);
}

TEST_F(PickerViewTest, DragsFollowTheFingerAndSettleOnARow) {
    picker->selectRow(20, 0, false);
    // Slowly up by three rows and a bit, then held still: no flick.
    input().drag({160, kMiddle}, {160, kMiddle - 3 * 44 - 10}, 1.0, 20, 0.2);
    advanceBy(PickerView::kMaxSettleDuration);
    EXPECT_EQ(picker->selectedRowInComponent(0), 23);
    EXPECT_EQ(numbers->selected, (std::vector<std::pair<int, int>>{{23, 0}}));
    // A quick flick goes further than the finger did.
    input().drag({160, kMiddle}, {160, kMiddle - 88}, 0.1, 5);
    advanceBy(PickerView::kMaxSettleDuration);
    EXPECT_GT(picker->selectedRowInComponent(0), 25);
    EXPECT_EQ(numbers->selected.size(), 2u);
    // Pulled past the first row it springs back to it.
    picker->selectRow(0, 0, false);
    numbers->selected.clear();
    input().drag({160, kMiddle}, {160, kMiddle + 150}, 0.8, 10, 0.2);
    advanceBy(PickerView::kMaxSettleDuration);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_TRUE(numbers->selected.empty());
}

// The quiet-hours picker: two components of 24 titled rows, the delegate moving the other wheel.
struct Hours : ui::PickerViewDataSource, ui::PickerViewDelegate {
    std::weak_ptr<PickerView> picker;
    std::vector<std::pair<int, int>> selected;
    int numberOfComponentsInPickerView(PickerView&) override { return 2; }
    int numberOfRowsInComponent(PickerView&, int) override { return 24; }
    std::optional<std::string> titleForRow(PickerView&, int row, int component) override {
        return base::text::format("%02d:00", row + component);
    }
    void didSelectRow(PickerView& p, int row, int component) override {
        selected.emplace_back(row, component);
        // The two hours may not be the same: move the other wheel, animated.
        const int start = p.selectedRowInComponent(0);
        const int end = p.selectedRowInComponent(1);
        if (start == end + 1) {
            if (component == 1) {
                p.selectRow(start - 1, 0, true);
            } else {
                p.selectRow(end + 1, 1, true);
            }
        }
    }
};

TEST_F(PickerViewTest, TitledComponentsShareTheWidthAndMoveEachOther) {
    auto hours = std::make_shared<Hours>();
    auto two = PickerView::create({0, 0, 320, 216});
    two->setDataSource(hours);
    two->setDelegate(hours);
    window->addSubview(two);
    window->layoutIfNeeded();
    EXPECT_EQ(two->rectForComponent(0), Rect(9, 0, 149, 216));
    EXPECT_EQ(two->rectForComponent(1), Rect(162, 0, 149, 216));
    auto label = std::dynamic_pointer_cast<ui::Label>(two->viewForRow(0, 1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "01:00");

    two->selectRow(5, 0, false);
    two->selectRow(9, 1, false);
    // Tap the end wheel on the row above "10:00" four times: 09:00, ... down to 05:00 (row 4).
    for (int i = 0; i < 5; ++i) {
        input().tap({240, 108 - 44});
        input().wait(1);
    }
    EXPECT_EQ(two->selectedRowInComponent(1), 4);
    // Its last step made start (row 5, "05:00") equal end ("05:00"): the start wheel moved up.
    EXPECT_EQ(two->selectedRowInComponent(0), 4);
    EXPECT_EQ(hours->selected.back(), (std::pair<int, int>{4, 1}));
}

TEST_F(PickerViewTest, ReloadKeepsTheSelectionWithinTheRows) {
    picker->selectRow(60, 0, false);
    numbers->rows = 10;
    picker->reloadComponent(0);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 10);
    EXPECT_EQ(picker->selectedRowInComponent(0), 9);
    EXPECT_EQ(textOf(9), "10");
    numbers->rows = 0;
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    EXPECT_EQ(picker->viewForRow(0, 0), nullptr);
    numbers->rows = 3;
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // A picker without a data source has no components.
    auto bare = PickerView::create({0, 0, 320, 216});
    EXPECT_EQ(bare->numberOfComponents(), 0);
    EXPECT_EQ(bare->selectedRowInComponent(0), -1);
}

} // namespace
