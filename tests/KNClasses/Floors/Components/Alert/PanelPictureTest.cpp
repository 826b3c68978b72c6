/*
 * Draws an alert and then an action sheet over the dimmed window, takes a picture of the screen
 * and samples single pixels. This catches missing button pictures and wrong dimming, which frames
 * and properties do not show.
 */
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"

#include "tests/KNClasses/Floors/Components/Alert/AlertFixture.h"

#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

struct Rgb {
    int r, g, b;
};

// Cuts the point down to whole pixels and ignores alpha. Points and pixels match only because the
// snapshots are taken at scale 1.
Rgb pixelAt(const gfx::ImagePtr& shot, gfx::Point p) {
    const uint32_t argb = shot->bitmap()->pixel(int(p.x), int(p.y));
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

class PanelPictureTest : public testsupport::AlertTest {};

// The white main window behind the dimming turns mid-grey; buttons show their colour's picture (the red one is
// a drawn stand-in when the skin lacks it). The pictures are left in the test's build folder.
TEST_F(PanelPictureTest, AlertAndSheetOverTheDimmedScreen) {
    auto alert = KVAlertView::alertViewWith(
        "标题", "这是一条消息", [] {}, [] {});
    alert->show();
    advanceBy(0.6);
    auto shot = ui::Snapshot::screen(1);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "kv_alert.png"));
    // A corner outside the panel: white under half-transparent black gives about 255 / 2, or 128.
    const Rgb dimmed = pixelAt(shot, {4, 560});
    EXPECT_NEAR(dimmed.r, 128, 3);
    EXPECT_NEAR(dimmed.g, 128, 3);
    // Twelve points above the middle, clear of the title's glyphs, so that the sample is the
    // button's own colour.
    const Rgb red = pixelAt(shot, {middleOf(*alert->buttonAtIndex(1)).x, middleOf(*alert->buttonAtIndex(1)).y - 12});
    EXPECT_GT(red.r, red.g + 60) << "the done button is red";
    const Rgb cancel = pixelAt(shot, {middleOf(*alert->buttonAtIndex(0)).x, middleOf(*alert->buttonAtIndex(0)).y - 12});
    EXPECT_LT(cancel.r, 100) << "the cancel button is dark";
    alert->dismissWithClickedButtonIndex(0, false);

    auto sheet = KVActionSheet::sheetWithTitle("选择");
    sheet->addButtonWithTitle("拍照", nullptr);
    sheet->setDestructiveButtonWithTitle("删除", nullptr);
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(nullptr);
    advanceBy(0.5);
    shot = ui::Snapshot::screen(1);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "kv_action_sheet.png"));
    // The same grey as before: the earlier alert's dimming has not added to the sheet's.
    EXPECT_NEAR(pixelAt(shot, {4, 100}).r, 128, 3);
    // Ten points inside the button's left edge, away from the centred title.
    const Rgb destructive = pixelAt(shot, {20, middleOf(*sheet->buttonAtIndex(1)).y});
    EXPECT_GT(destructive.r, destructive.g + 60) << "the red button has a picture although the skin lacks it";
}

} // namespace
