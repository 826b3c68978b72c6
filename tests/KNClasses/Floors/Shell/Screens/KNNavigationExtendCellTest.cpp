// The menu row: icon, title, the "new" mark, and the news feed's order choice kept in the user defaults.

#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendCell.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

class ClockListener : public KNNavigationExtendCellDelegate {
public:
    void timeButtonClicked() override { ++clicks; }
    int clicks = 0;
};

class KNNavigationExtendCellTest : public testsupport::ScreensTest {
protected:
    KNNavigationExtendCellTest() {
        // The order is kept in the user defaults, which outlive a single test. It is cleared
        // before and after, so that a stored choice neither changes the first clock picture here
        // nor leaks into other tests.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KNNavigationExtendCell::kTimeOrderKey);
        cell = KNNavigationExtendCell::create("extendCell");
        // The expected positions below depend on this size of 320 x 54.
        cell->setFrame({0, 0, 320, 54});
        cell->setDelegate(listener);
    }
    ~KNNavigationExtendCellTest() override {
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KNNavigationExtendCell::kTimeOrderKey);
    }
    // Does what the menu does for a row: sets the item, then lays out at once. Changes to an item
    // show only after another call.
    void show(const KNNavigationExtendItemPtr& item) {
        cell->setObject(item);
        cell->layoutIfNeeded();
    }
    bool showsPicture(const gfx::ImagePtr& image, std::string_view key) {
        const gfx::ImagePtr expected = skin()->imageForKey(key);
        return expected && image && image->bitmap() == expected->bitmap();
    }

    std::shared_ptr<KNNavigationExtendCell> cell;
    std::shared_ptr<ClockListener> listener = std::make_shared<ClockListener>();
};

TEST_F(KNNavigationExtendCellTest, RowShowsIconTitleAndAWordlessNewMark) {
    const auto item = KNNavigationExtendItem::itemWithIconKey("navigation_extend_icon", "", "好友动态");
    // The number only decides whether the mark is shown; 1 and 50 both give the same word. The
    // item is reused, so the row also has to take up a changed number.
    for (const auto& [badge, shown] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {50, true}}) {
        item->badgeNumber = badge;
        show(item);
        EXPECT_EQ(cell->badgeBackground()->isHidden(), !shown) << badge;
        if (shown) {
            EXPECT_EQ(cell->badgeLabel()->text(), "new");
            EXPECT_EQ(cell->badgeBackground()->frame().x(), cell->titleLabel()->frame().maxX() + 10);
        }
    }
    EXPECT_EQ(cell->titleLabel()->text(), "好友动态");
    // The icon covers 20 to 45, and a gap of 14 puts the title at 59.
    EXPECT_EQ(cell->titleLabel()->frame().x(), 59);
    EXPECT_EQ(cell->iconImageView()->frame(), gfx::Rect(20, 14, 25, 25));
    EXPECT_TRUE(showsPicture(cell->iconImageView()->image(), "navigation_extend_icon"));
    const gfx::Size check = cell->checkView()->image()->size();
    // The check mark keeps 13 points from the right edge, and its x is rounded down to a whole
    // point.
    EXPECT_EQ(cell->checkView()->frame().x(), std::floor(320 - 13 - check.width));
}

TEST_F(KNNavigationExtendCellTest, LongTitleIsCutTo200Points) {
    // Sixty wide letters need far more than 200 points, so the width shown is the limit and not
    // the text's own.
    show(KNNavigationExtendItem::itemWithIconKey("", "", std::string(60, 'W')));
    EXPECT_EQ(cell->titleLabel()->frame().width(), 200);
}

TEST_F(KNNavigationExtendCellTest, HighlightShowsTheMaskOverTheRow) {
    cell->setHighlighted(true, false);
    EXPECT_FALSE(cell->hightlightedMask()->isHidden());
    EXPECT_EQ(cell->hightlightedMask()->frame(), cell->bounds());
    cell->setHighlighted(false, false);
    EXPECT_TRUE(cell->hightlightedMask()->isHidden());
}

TEST_F(KNNavigationExtendCellTest, OrderChoiceFoldsOutAndIsStored) {
    const auto feed = KNNavigationExtendItem::itemWithIconKey("", "", "新鲜事");
    feed->showTimeButton = true;
    show(feed);
    ASSERT_TRUE(cell->timeButton());
    // The clock is centred in the 54-point row: (54 - 20) / 2 = 17.
    EXPECT_EQ(cell->timeButton()->frame(), gfx::Rect(207, 17, 20, 20));
    EXPECT_FALSE(cell->timeOrdertButton());

    // The tap changes the flag in the item and tells the delegate, but builds nothing in the row.
    // The two order buttons appear only when the item is set again.
    cell->timeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(feed->showSelectNewsFeedOrder);
    EXPECT_EQ(listener->clicks, 1);
    show(feed); // the menu reloads its rows
    ASSERT_TRUE(cell->timeOrdertButton());
    // The choice lies below the normal row: 54 + 17 = 71.
    EXPECT_EQ(cell->intelligentOrderButton()->frame(), gfx::Rect(43, 71, 110, 20));
    EXPECT_EQ(cell->timeOrdertButton()->frame(), gfx::Rect(188, 71, 110, 20));
    EXPECT_EQ(cell->timeOrdertButton()->titleForState(ui::ControlStateNormal), "时间排序");
    EXPECT_EQ(cell->separateLineFirst()->frame(), gfx::Rect(5, 54, 207, 0.5));
    // The arrow runs from 212 to 222, so its middle at 217 is also the middle of the clock button,
    // 207 + 10. The first line ends where the arrow begins.
    EXPECT_EQ(cell->arrowIcon()->frame(), gfx::Rect(212, 48, 10, 8));

    cell->timeOrdertButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The key is written out here instead of using the constant, so a changed key, which would
    // lose the users' stored choice, makes this fail.
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().boolForKey("timeOrder"));
    // The pictures change with the tap itself; the item is not set again in between.
    EXPECT_TRUE(showsPicture(cell->timeOrdertButton()->imageForState(ui::ControlStateNormal), "nav_radiobtn_hover"));
    EXPECT_TRUE(
        showsPicture(cell->intelligentOrderButton()->imageForState(ui::ControlStateNormal), "nav_radiobtn_normal"));
    EXPECT_TRUE(showsPicture(cell->timeButton()->imageForState(ui::ControlStateNormal), "nav_time_btn_hover"));

    cell->intelligentOrderButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(base::UserDefaults::standardUserDefaults().boolForKey("timeOrder"));
    EXPECT_TRUE(showsPicture(cell->timeButton()->imageForState(ui::ControlStateNormal), "nav_time_btn_normal"));

    // Reused for a plain item, the row folds every part of the choice away.
    show(KNNavigationExtendItem::itemWithIconKey("", "", "照片"));
    // The parts are not removed from a reused cell but get an empty frame, so each of them has to
    // be reset, or it would show up in a row that has no order choice.
    for (const ui::View* part : std::initializer_list<const ui::View*>{
             cell->timeButton().get(), cell->timeOrdertButton().get(), cell->intelligentOrderButton().get(),
             cell->separateLineFirst().get(), cell->separateLineSecond().get(), cell->arrowIcon().get()}) {
        EXPECT_EQ(part->frame(), gfx::Rect());
    }
}

TEST_F(KNNavigationExtendCellTest, StoredOrderPicksTheClockPicture) {
    // Stored before the item is set, so the clock picture must come from the user defaults and not
    // from a tap on one of the order buttons.
    base::UserDefaults::standardUserDefaults().setBool(true, KNNavigationExtendCell::kTimeOrderKey);
    const auto feed = KNNavigationExtendItem::itemWithIconKey("", "", "新鲜事");
    feed->showTimeButton = true;
    show(feed);
    EXPECT_TRUE(showsPicture(cell->timeButton()->imageForState(ui::ControlStateNormal), "nav_time_btn_hover"));
}

} // namespace
