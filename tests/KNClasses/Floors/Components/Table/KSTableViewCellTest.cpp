// Cells of the table framework: following the shown item's properties, the look of the text and load-more
// rows, and the double-tap guard.

#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionedDataSource.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewCell.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewItem.h"
#include "tests/KNClasses/Floors/Components/Table/TableFixture.h"

#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shows the item's text and follows it, as the chat rows do.
class FollowingCell : public KSTableViewCell {
public:
    using KSTableViewCell::KSTableViewCell;
    // Only this key is registered, so other changes of the item do not reach the list of heard
    // keys.
    void startObserveObjectProperty() override { addObservedProperty("text"); }
    void finishObserveObjectProperty() override {
        if (!forgetsToStop) {
            removeObservedProperty("text");
        }
    }
    void objectPropertyChanged(std::string_view keyPath) override { heard.emplace_back(keyPath); }

    // Set by a test to leave the registration on the old item when the cell moves to another one.
    bool forgetsToStop = false;
    std::vector<std::string> heard;
};

class KSTableViewCellTest : public testsupport::TableFixture {};

TEST_F(KSTableViewCellTest, ACellFollowsOnlyTheItemItShows) {
    auto cell = KSTableViewCell::make<FollowingCell>(ui::TableViewCellStyle::Default, "FollowingCell");
    auto first = KSTextTableViewItem::itemWithText("a");
    auto second = KSTextTableViewItem::itemWithText("b");

    cell->setObject(first);
    first->setText("a2");
    first->setCellHeight(3); // a key the cell does not follow
    // One entry, from the change to "a2". Showing the item did not itself report a property
    // change, and the cell height was not followed.
    EXPECT_EQ(cell->heard, std::vector<std::string>{"text"});

    cell->setObject(second);
    first->setText("a3");
    second->setText("b2");
    // The second entry comes from "b2". The change to "a3" was made after the cell had moved on
    // and adds nothing, which the two counts below confirm from the items' side.
    EXPECT_EQ(cell->heard, (std::vector<std::string>{"text", "text"}));
    EXPECT_EQ(first->observationCount(cell.get(), "text"), 0u);
    EXPECT_EQ(second->observationCount(cell.get(), "text"), 1u);

    // Showing the same item again registers nothing twice.
    cell->setObject(second);
    EXPECT_EQ(second->observationCount(cell.get(), "text"), 1u);

    cell.reset();
    second->setText("b3"); // no call into a destroyed cell
    EXPECT_EQ(second->observationCount(nullptr, "text"), 0u);
}

TEST_F(KSTableViewCellTest, AChangeFromAPreviousItemDropsTheStaleRegistration) {
    auto cell = KSTableViewCell::make<FollowingCell>(ui::TableViewCellStyle::Default, "FollowingCell");
    // This must be set before the second item is shown, because the switch is when the cell is
    // asked to stop following the first.
    cell->forgetsToStop = true;
    auto first = KSTextTableViewItem::itemWithText("a");
    cell->setObject(first);
    cell->setObject(KSTextTableViewItem::itemWithText("b"));
    // Confirms that the leftover registration really exists; without it the checks below would
    // pass for the wrong reason.
    ASSERT_EQ(first->observationCount(cell.get(), "text"), 1u);

    // The notification arrives from an item the cell no longer shows. The cell keeps it from its
    // own change handler and uses the occasion to remove the registration, so the count falls from
    // 1 to 0.
    first->setText("a2");
    EXPECT_TRUE(cell->heard.empty());
    EXPECT_EQ(first->observationCount(cell.get(), "text"), 0u);
}

TEST_F(KSTableViewCellTest, BaseCellTakesTheStyleSheetsTableLook) {
    auto cell = KSTableViewCell::create(ui::TableViewCellStyle::Default, "x");
    // The cell was created with Default, so the style passed in does not decide the one it ends up
    // with.
    EXPECT_EQ(cell->style(), ui::TableViewCellStyle::Value2);
    EXPECT_EQ(cell->textLabel()->font(), gfx::Font::boldSystemFont(17));
    EXPECT_EQ(cell->detailTextLabel()->font(), gfx::Font::systemFont(14));
    EXPECT_EQ(cell->detailTextLabel()->textColor(), gfx::Color::rgb255(79, 89, 105));
    EXPECT_EQ(cell->detailTextLabel()->numberOfLines(), 2u);
    EXPECT_FALSE(cell->userInteractionBlockSafe());
    // The cell registers for skin changes when created and leaves when destroyed. The counts are
    // absolute, so no other registered object may be alive while this test runs.
    EXPECT_EQ(KCResManager::sharedInstance()->changeSkinObjectCount(), 1u);
    cell.reset();
    EXPECT_EQ(KCResManager::sharedInstance()->changeSkinObjectCount(), 0u);
}

TEST_F(KSTableViewCellTest, TextCellShowsOnlyANonEmptyText) {
    auto cell = KSTextTableViewCell::create(ui::TableViewCellStyle::Default, "t");
    cell->setObject(KSTextTableViewItem::itemWithText("你好"));
    EXPECT_EQ(cell->detailTextLabel()->text(), "你好");
    EXPECT_EQ(cell->detailTextLabel()->font(), gfx::Font::boldSystemFont(18));
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);

    // An empty text is skipped rather than written, so the label keeps what the previous item put
    // there.
    cell->setObject(KSTextTableViewItem::itemWithText(""));
    EXPECT_EQ(cell->detailTextLabel()->text(), "你好");
}

TEST_F(KSTableViewCellTest, LoadMoreCellPlacesSpinnerAndTitleAndFollowsItsItem) {
    auto cell = KSTableViewLoadMoreCell::create(ui::TableViewCellStyle::Default, "m");
    // No table sizes this cell, so the test gives it a frame before the layout pass that places
    // the spinner and title.
    cell->setFrame({0, 0, 320, KSTableViewLoadMoreCell::kRowHeight});
    auto item = KSTableViewLoadMoreItem::itemWithTitle("更多");
    item->setIsLoading(true);
    cell->setObject(item);
    cell->layoutIfNeeded();

    EXPECT_EQ(cell->titleLabel()->text(), "更多");
    EXPECT_TRUE(cell->animating());
    const gfx::Rect content = cell->contentView()->bounds();
    const gfx::Rect spinner = cell->loadingAnimationView()->frame();
    EXPECT_DOUBLE_EQ(spinner.maxX(), 34);
    // The centred position is rounded down to a whole point. With a content height of 65 and a
    // spinner 20 high, for example, 22.5 would become 22.
    EXPECT_DOUBLE_EQ(spinner.y(), std::floor(content.height() / 2 - spinner.height() / 2));
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().x(), 40);
    // The 46 is the title's left edge at 40 plus 6 points left free on the right. A content view
    // 320 wide would give a title of 274.
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().width(), content.width() - 46);

    // The same item again changes nothing, even when its state moved on.
    item->setIsLoading(false);
    // The spinner still runs afterwards, so neither the changed flag nor showing the same object
    // again updates it. Code that ends a load has to supply a new item or update the cell itself.
    cell->setObject(item);
    EXPECT_TRUE(cell->animating());
    // A different item is applied in full. Its loading flag was not set, so the spinner stops as
    // the title changes.
    cell->setObject(KSTableViewLoadMoreItem::itemWithTitle("再来"));
    EXPECT_FALSE(cell->animating());
    EXPECT_EQ(cell->titleLabel()->text(), "再来");
}

class CountingCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "CountingCell";
    using KSTableViewCell::KSTableViewCell;
    // Counts touches that reach the cell, then passes them on so that the base class's own touch
    // handling still runs.
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override {
        ++touchesEndedCount;
        KSTableViewCell::touchesEnded(touches, event);
    }
    int touchesEndedCount = 0;
};

class GuardedSource : public KSTableViewSectionedDataSource {
public:
    const KSTableViewCellClass& cellClassForObject(ui::TableView&, const KSObjectPtr&) override {
        return KSTableViewCellClass::of<CountingCell>();
    }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
        auto cell = KSTableViewSectionedDataSource::cellForRowAtIndexPath(tableView, indexPath);
        // The guard is off in a new cell, so it is switched on for each cell handed out. The
        // unchecked cast relies on the class chosen above, which derives from KSTableViewCell.
        std::static_pointer_cast<KSTableViewCell>(cell)->setUserInteractionBlockSafe(true);
        return cell;
    }
};

TEST_F(KSTableViewCellTest, AGuardedCellIgnoresASecondTapWithinTheBlockTime) {
    auto table = ui::TableView::create({0, 0, 320, 400});
    auto source = std::make_shared<GuardedSource>();
    source->setFirstSectionItems({KSTableViewItem::create()});
    table->setDataSource(source);
    // The table has to be in the window for injected taps to find it, and the layout pass creates
    // the cell that is fetched next.
    window->addSubview(table);
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<CountingCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);

    input().tap({100, 20});
    EXPECT_EQ(cell->touchesEndedCount, 1);
    // The first tap is counted and turns the cell's interaction off. The second tap then passes
    // the cell by, which is why the count stays at 1 without any check in the counting code.
    EXPECT_FALSE(cell->isUserInteractionEnabled());
    input().tap({100, 20});
    EXPECT_EQ(cell->touchesEndedCount, 1);

    // Moving the clock by exactly the block time is enough to turn interaction back on.
    advanceBy(KSTableViewCell::kInteractionBlockSeconds);
    EXPECT_TRUE(cell->isUserInteractionEnabled());
    input().tap({100, 20});
    EXPECT_EQ(cell->touchesEndedCount, 2);
}

} // namespace
