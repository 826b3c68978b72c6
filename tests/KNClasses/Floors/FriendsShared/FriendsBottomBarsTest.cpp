// The address-book bottom bars: which buttons show and when they are enabled, the sync bar's delete fade, and
// the two button looks (only the blue one has a disabled picture).

#include "KNClasses/Floors/FriendsShared/KNFriendsBottomViews.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

namespace {

using FriendsBottomBarsTest = testsupport::ScreensTest;

// Compares the button's direct superview with the bar by address, so a button never added counts
// as not shown, while one that is added but faded to alpha 0 still counts as shown.
bool shows(const ui::View& bar, const ui::ButtonPtr& button) {
    return button->superview().get() == &bar;
}

TEST_F(FriendsBottomBarsTest, TheSyncBarShowsItsButtonsOnlyOnceToldAboutEarlierData) {
    auto bar = KNSyncStartBottomView::create({0, 0, 320, 100});
    EXPECT_FALSE(shows(*bar, bar->syncBtn()));
    EXPECT_FALSE(shows(*bar, bar->deleteBtn()));
    EXPECT_FALSE(bar->markCtl()->isMarked());
    // The event is sent straight to the inner button because the bar is in no window here, so
    // there is no screen point to tap.
    bar->markCtl()->eventBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(bar->markCtl()->isMarked()) << "a tap turns the mark over";

    bar->suiteForSyncData(true);
    EXPECT_TRUE(shows(*bar, bar->deleteBtn()));
    // Two buttons of 147 with a gap of 11: 7 + 147 = 154, and the sync button starts at 165.
    EXPECT_EQ(bar->deleteBtn()->frame(), gfx::Rect(7, 51, 147, 41));
    EXPECT_EQ(bar->syncBtn()->frame(), gfx::Rect(165, 51, 147, 41));
    writePicture(*bar, "sync_start_bar");

    bar->animateForDelete();
    // The alpha reads its end value before the clock moves. The sync button's new frame is checked
    // after half a second has passed and the pending work has run.
    EXPECT_EQ(bar->deleteBtn()->alpha(), 0);
    advanceBy(0.5);
    runUntilIdle();
    EXPECT_EQ(bar->syncBtn()->frame(), gfx::Rect(7, 51, 306, 41)) << "centred once faded";
    EXPECT_EQ(bar->syncBtn()->alpha(), 1);
    EXPECT_EQ(bar->deleteBtn()->alpha(), 0);

    // A second bar is needed, since the first has already been through the fade and has the sync
    // button widened.
    auto fresh = KNSyncStartBottomView::create({0, 0, 320, 100});
    fresh->suiteForSyncData(false);
    EXPECT_TRUE(shows(*fresh, fresh->syncBtn()));
    EXPECT_FALSE(shows(*fresh, fresh->deleteBtn()));
}

TEST_F(FriendsBottomBarsTest, MarksEnableTheImportAndTheWhiteButtonHasNoDisabledLook) {
    auto insert = KNSyncInsertBottomView::create({0, 0, 320, 92});
    EXPECT_FALSE(insert->importBtn()->isEnabled());
    // The button is 41 high and ends 11 above the bar's bottom edge, which puts its top at 40.
    EXPECT_EQ(insert->importBtn()->frame().y(), 92 - 41 - 11);
    insert->resetForMarkChange(false);
    // The argument runs against the button's state: false enables the import and true disables it
    // again.
    EXPECT_TRUE(insert->importBtn()->isEnabled());
    insert->resetForMarkChange(true);
    EXPECT_FALSE(insert->importBtn()->isEnabled());

    auto unreg = KNMatchDeclareForUnregBottomView::create({0, 0, 320, 110});
    EXPECT_EQ(unreg->searchBtn()->titleForState(ui::ControlStateNormal), "搜索好友");
    EXPECT_EQ(unreg->lookBtn()->frame().y(), unreg->searchBtn()->frame().maxY() + 3);
    const auto& search = unreg->searchBtn();
    const auto& look = unreg->lookBtn();
    EXPECT_NE(search->backgroundImageForState(ui::ControlStateDisabled),
              search->backgroundImageForState(ui::ControlStateNormal));
    // Getting the normal picture back for the disabled state is how a missing disabled picture
    // shows.
    EXPECT_EQ(look->backgroundImageForState(ui::ControlStateDisabled),
              look->backgroundImageForState(ui::ControlStateNormal));
    writePicture(*unreg, "match_declare_unreg_bar");

    auto update = KNSyncUpdateBottomView::create({0, 0, 320, 75}, "完成");
    EXPECT_EQ(update->nextBtn()->titleForState(ui::ControlStateNormal), "完成");
    EXPECT_EQ(update->nextBtn()->frame().y(), 17);
}

} // namespace
