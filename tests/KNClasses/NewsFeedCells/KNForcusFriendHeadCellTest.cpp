// The special-focus head row: icon and words centred on a standard row with the arrow, and the pressed
// picture only while the row is touched.

#include "KNClasses/NewsFeedCells/KNForcusFriendHeadCell.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/Window.h"

namespace {

class KNForcusFriendHeadCellTest : public testsupport::ScreensTest {
protected:
    gfx::ImagePtr background(const KNForcusFriendHeadCell& cell) {
        const auto view = std::dynamic_pointer_cast<ui::ImageView>(cell.backgroundView());
        return view ? view->image() : nullptr;
    }
};

TEST_F(KNForcusFriendHeadCellTest, RowShowsTheIconAndWordsAndPressesOnlyWhileTouched) {
    const auto cell = KNForcusFriendHeadCell::create("forcusHead");
    EXPECT_EQ(cell->manageView()->frame(), gfx::Rect(15, 17, 30, 30));
    EXPECT_TRUE(cell->manageView()->image()) << "the skin's special-focus icon";
    EXPECT_EQ(cell->titleLabel()->frame(), gfx::Rect(60, 17, 200, 30));
    EXPECT_EQ(cell->titleLabel()->text(), "添加特别关注");
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);

    const auto pressed = skin()->imageForKey("kn_common_cell_select_bg");
    const auto resting = background(*cell);
    ASSERT_TRUE(resting && pressed);
    EXPECT_NE(resting, pressed);
    cell->setHighlighted(true, false);
    EXPECT_EQ(background(*cell), pressed);
    cell->setHighlighted(false, false);
    EXPECT_NE(background(*cell), pressed);
    EXPECT_EQ(background(*cell)->size(), resting->size());

    // The friends list gives the row the height that centres the icon.
    cell->setFrame({0, 0, 320, 64});
    window->addSubview(cell);
    window->layoutIfNeeded();
    writePicture(*cell, "forcus_head_row");
}

} // namespace
