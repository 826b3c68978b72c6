/*
 * Runs an action sheet through show, tap and dismissal on a clock that the tests advance by hand.
 * A test builds a sheet, adds buttons, shows it over the dimming window, moves time past the
 * animations and then reads frames or taps. Touches are sent after settle(), when the panel has
 * stopped moving. The dimming window outlasts the sheet, so several tests also check that it ends
 * up hidden and without gesture recognizers.
 */
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"

#include "tests/KNClasses/Floors/Components/Alert/AlertFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KVActionSheetTest : public testsupport::AlertTest {
protected:
    // Rising and settling run one after the other, so both durations are added. The extra 0.02
    // carries the clock past the end of the second one.
    void settle() { advanceBy(KVActionSheet::kShowDuration + KVActionSheet::kSettleDuration + 0.02); }
    // Hiding has a single phase, unlike showing, so one duration plus a small margin is enough.
    void finishDismissal() { advanceBy(KVActionSheet::kHideDuration + 0.01); }
};

TEST_F(KVActionSheetTest, RisesFromTheBottomByItsHeightAndSettlesBackByTen) {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    for (const char* title : {"拍照", "从相册选择", "取消"}) {
        sheet->addButtonWithTitle(title, nullptr);
    }
    sheet->showInView(nullptr);
    // A margin of 15 and then 55 per button (45 high plus a gap of 10) gives 180. The panel itself
    // is 190 high: the extra ten points fill the gap at the screen's bottom edge while the panel
    // stands ten points too high.
    EXPECT_EQ(sheet->height(), 15 + 3 * 55);
    EXPECT_EQ(sheet->view()->frame(), gfx::Rect(0, 568 - 190, 320, 190));
    // The view's frame already holds the target of the animation. The presentation layer tells
    // where the panel is drawn now, which is still just below the 568-point screen.
    EXPECT_EQ(sheet->view()->layer()->presentation().frame().y(), 568);
    advanceBy(KVActionSheet::kShowDuration + 0.01);
    advanceBy(KVActionSheet::kSettleDuration + 0.01);
    // The panel rises to 378 and sinks back to 388, so its last ten points end up below the screen
    // edge.
    EXPECT_EQ(sheet->view()->frame().y(), 568 - 190 + 10);
    EXPECT_EQ(dimming()->alpha(), 1);
    EXPECT_EQ(sheet->buttonAtIndex(2)->frame(), gfx::Rect(10, 15 + 2 * 55, 300, 45));
}

TEST_F(KVActionSheetTest, TitleAndInsertedButtonsInTheirFinalOrder) {
    auto sheet = KVActionSheet::sheetWithTitle("标题");
    // The list grows as b, then b c, then a b c after the insertion at 0, then a m b c after the
    // insertion at 1.
    sheet->addButtonWithTitle("b", nullptr);
    sheet->setCancelButtonWithTitle("c", nullptr);
    sheet->setDestructiveButtonWithTitle("a", 0, nullptr);
    sheet->addButtonWithTitle("m", 1, nullptr);
    // An index past the end appends instead of corrupting the list.
    sheet->addButtonWithTitle("z", 9, nullptr);
    ASSERT_EQ(sheet->buttonCount(), 5u);
    sheet->showInView(nullptr, false);

    // Title: one 18-point line (23) and a gap of 5 under the top margin of 15.
    const double top = 15 + 23 + 5;
    struct Expect {
        std::string title;
        gfx::Color titleColor;
    };
    const std::vector<Expect> expected = {{"a", gfx::Color::whiteColor()},
                                          {"m", gfx::Color::blackColor()},
                                          {"b", gfx::Color::blackColor()},
                                          {"c", gfx::Color::whiteColor()},
                                          {"z", gfx::Color::blackColor()}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        auto button = sheet->buttonAtIndex(int(i));
        ASSERT_TRUE(button);
        // Tags are the index plus one and follow the final order: "a" is added third but carries
        // tag 1.
        EXPECT_EQ(button->tag(), int(i) + 1);
        EXPECT_EQ(button->currentTitle(), expected[i].title);
        EXPECT_EQ(button->currentTitleColor(), expected[i].titleColor);
        EXPECT_EQ(button->frame().y(), top + 55 * double(i));
        EXPECT_TRUE(button->currentBackgroundImage());
    }
    // 43 for the margin and title plus 5 * 55 makes 318.
    EXPECT_EQ(sheet->height(), top + 5 * 55);
}

TEST_F(KVActionSheetTest, ATapOnTheDimmedAreaDismissesWithoutRunningABlock) {
    int ran = 0;
    // The block below holds the one strong reference of the test, so the later lock() succeeds
    // only if the shown sheet is kept alive without it.
    std::weak_ptr<KVActionSheet> weak;
    {
        auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
        sheet->addButtonWithTitle("一", [&] { ++ran; });
        sheet->addButtonWithTitle("二", [&] { ++ran; });
        sheet->showInView(nullptr);
        weak = sheet;
    }
    settle();
    auto sheet = weak.lock();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->tapGesutre());
    // Copied while the sheet is held. The first button ends 60 points down the panel and the
    // second starts at 70, so a tap at 15 + 45 + 5 = 65 hits neither.
    const gfx::Rect panel = sheet->view()->frame();
    // Without this reset the test would keep the sheet alive itself and the expiry check at the
    // end could not pass.
    sheet.reset();

    // Between the two buttons, on the panel: nothing.
    input.tap({20, panel.y() + 15 + 45 + 5});
    advanceBy(1);
    ASSERT_FALSE(weak.expired());
    EXPECT_FALSE(dimming()->isHidden());

    // With two buttons the panel starts at 568 - 135 + 10 = 443, so this point lies well outside
    // it.
    input.tap({160, 100});
    finishDismissal();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(dimming()->isHidden());
    // The recognizer has to go with the sheet, because the window it was attached to stays.
    EXPECT_TRUE(dimming()->gestureRecognizers().empty());
    EXPECT_TRUE(mainWindow->isKeyWindow());
}

TEST_F(KVActionSheetTest, WithoutEasyDismissalATapOutsideDoesNothing) {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    sheet->addButtonWithTitle("一", nullptr);
    // False turns easy dismissal off: no recognizer is created, so a tap outside has nothing to
    // trigger.
    sheet->showInView(nullptr, false);
    settle();
    EXPECT_FALSE(sheet->tapGesutre());
    EXPECT_TRUE(dimming()->gestureRecognizers().empty());
    input.tap({160, 100});
    advanceBy(1);
    EXPECT_TRUE(sheet->view());
    // Nothing has dismissed the sheet so far, so it is taken down here rather than left on the
    // dimming window.
    sheet->dismissWithAnimated(false);
}

TEST_F(KVActionSheetTest, AButtonRunsItsBlockOnceAndDismissesAsConfigured) {
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        int ran = 0;
        auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
        sheet->addButtonWithTitle("一", [&] { ++ran; });
        sheet->setDismissAnimated(animated);
        sheet->showInView(nullptr);
        settle();
        // Held by its own pointer, because without animation the sheet's view is gone right after
        // the first tap and the button is tapped once more.
        const auto button = sheet->buttonAtIndex(0);
        tap(*button);
        EXPECT_EQ(ran, 1);
        // The view must be null exactly when the dismissal is not animated; an animated one keeps
        // it until the slide has ended.
        EXPECT_EQ(sheet->view() == nullptr, !animated) << "not animated: gone at once";
        // In the animated pass this tap lands during the slide, in the other one on a button whose
        // sheet has already gone. Neither may run the block again.
        tap(*button);
        finishDismissal();
        EXPECT_EQ(ran, 1);
        EXPECT_FALSE(sheet->view());
        EXPECT_TRUE(dimming()->isHidden());
        EXPECT_TRUE(dimming()->gestureRecognizers().empty());
    }
}

} // namespace
