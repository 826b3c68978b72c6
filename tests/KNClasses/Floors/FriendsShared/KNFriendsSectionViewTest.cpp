// The section bar over a letter section: surnames three to a row, the arrow only past three, open heights by
// row count (all rows up to four, a scrolling 129.5 from five), a surname tap that folds the bar before the
// screen hears of it, and the letter with its count badge.

#include "KNClasses/Floors/FriendsShared/KNFriendsSectionView.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "platform/ui/Snapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Writes each delegate call down as a short text, in the order received, so a test can compare the
// whole sequence at once. The state in the text is read while the call runs, not afterwards.
class Listener : public KNFriendsSectionDelegate {
public:
    void sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView&, KNFriendsSectionButton& button) override {
        calls.push_back(std::string("arrow ") + (button.open ? "open" : "closed"));
    }
    // The suffix " open" is added only if the bar is still open at this moment. A plain "title 10"
    // therefore proves that the bar had folded before the delegate was called.
    void sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view, KNFriendsSectionButton& button) override {
        calls.push_back("title " + std::to_string(button.indexPath.row) + (view.expButton()->open ? " open" : ""));
    }
    std::vector<std::string> calls;
};

class FriendsSectionViewTest : public testsupport::UiTest {
protected:
    // The resource path is set before a test body builds a bar, because the bar's closed height is
    // compared with the size of a bundled image.
    FriendsSectionViewTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }
    // Builds a bar 320 wide and lays it out at once, so that its frames can be read straight away.
    static std::shared_ptr<KNFriendsSectionView> bar(size_t surnames) {
        static const char* const kNames[] = {"张", "李", "王", "赵", "钱", "孙", "周",
                                             "吴", "郑", "冯", "陈", "褚", "卫"};
        std::vector<KSFamilyNameInfo> families;
        for (size_t i = 0; i < surnames; ++i) {
            // The row is twice the position, so surname 5 carries row 10: a reported row cannot be
            // mistaken for the button's place in the bar. All surnames share section 3.
            families.push_back({kNames[i % 13], int(i * 2), 3});
        }
        auto made = KNFriendsSectionView::initWithTitleArray(families, 320);
        made->layoutIfNeeded();
        return made;
    }
    static double closedHeight() {
        return KCResManager::sharedInstance()->imageForKey("kn_light_contact_cell_section")->size().height;
    }
};

} // namespace

TEST_F(FriendsSectionViewTest, SurnamesStandThreeToARowAndTheArrowOpensTheRows) {
    // The literal 32 below rests on the height of this image, so a changed image stops the test
    // here.
    ASSERT_EQ(closedHeight(), 32);
    const auto three = bar(3);
    EXPECT_TRUE(three->expButton()->isHidden());
    EXPECT_EQ(three->rows(), 1);
    EXPECT_EQ(three->frame().height(), 32);
    // The columns are 45 apart: a button 42 wide and a gap of 3.
    const double xs[] = {72, 117, 162};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(three->surnameButtons()[i]->frame(), gfx::Rect(xs[i], 1.5, 42, 25));
    }

    const auto four = bar(4);
    auto listener = std::make_shared<Listener>();
    four->setDelegate(listener);
    EXPECT_FALSE(four->expButton()->isHidden());
    EXPECT_EQ(four->expButton()->frame(), gfx::Rect(256, 1, 30, 30));
    // The arrow stands for the whole section: row 0 of section 3, the section its surnames carry.
    EXPECT_EQ(four->expButton()->indexPath, ui::IndexPath::forRow(0, 3));
    // The fourth surname starts a second row in the first column, 33 below the first row: 1.5 + 33
    // = 34.5.
    EXPECT_EQ(four->surnameButtons()[3]->frame().origin, gfx::Point(72, 34.5));
    four->expButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    four->layoutIfNeeded();
    EXPECT_TRUE(four->expButton()->open);
    // The second row's top, a button's height and 4 below it: 63.5 in all.
    EXPECT_EQ(four->frame().height(), 34.5 + 25 + 4) << "both rows show";
    EXPECT_FALSE(four->scrollView()->isScrollEnabled());
    four->expButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    four->layoutIfNeeded();
    EXPECT_EQ(four->frame().height(), 32);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"arrow open", "arrow closed"}));

    // Thirteen make five rows: open they scroll in 129.5, closed one row that does not.
    const auto many = bar(13);
    EXPECT_EQ(many->rows(), 5);
    // Opened directly, without a tap on the arrow.
    many->extendByBtnIsOpenOrNot(true);
    many->layoutIfNeeded();
    EXPECT_EQ(many->frame().height(), 129.5);
    EXPECT_TRUE(many->scrollView()->isScrollEnabled());
    EXPECT_EQ(many->scrollView()->frame().height(), 129.5 - 4);
    // Five rows have their last top at 1.5 + 33 * 4 = 133.5, which makes 162.5 of content. The
    // scroll view shows 125.5 of it, hence the scrolling.
    EXPECT_EQ(many->scrollView()->contentSize().height, 1.5 + 33 * 4 + 25 + 4);
    many->extendByBtnIsOpenOrNot(false);
    many->layoutIfNeeded();
    EXPECT_EQ(many->frame().height(), 32);
    EXPECT_FALSE(many->scrollView()->isScrollEnabled());
}

TEST_F(FriendsSectionViewTest, ASurnameTapFoldsTheBarBeforeTheScreenHears) {
    const auto open = bar(7);
    auto listener = std::make_shared<Listener>();
    open->setDelegate(listener);
    // The listener is already set here, yet the list below holds just the title call: opening the
    // bar this way reports nothing.
    open->extendByBtnIsOpenOrNot(true);
    open->surnameButtons()[5]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"title 10"}));
    EXPECT_FALSE(open->expButton()->open);

    // Without surnames: one untitled button and no arrow.
    const auto bare = KNFriendsSectionView::initWithTitleArray({}, 320);
    // Asserted, since the next line reads the first button.
    ASSERT_EQ(bare->surnameButtons().size(), 1u);
    EXPECT_EQ(bare->surnameButtons()[0]->titleForState(ui::ControlStateNormal).value_or(""), "");
    EXPECT_TRUE(bare->expButton()->isHidden());
}

TEST_F(FriendsSectionViewTest, TheLetterAndItsCountBadge) {
    const auto shown = bar(5);
    const struct {
        int count;
        double minWidth;
    } cases[] = {{0, 20}, {7, 20}, {12345, 20}};
    for (const auto& c : cases) {
        // The same bar is relabelled each time, so the badge must be placed anew. A count of 0
        // still shows as "0", and a long count may widen the badge beyond 20 but not raise it
        // above 14.
        shown->setExpButtonTitle("Z", c.count);
        EXPECT_EQ(shown->countLabel()->text(), std::to_string(c.count));
        EXPECT_GE(shown->countBadge()->frame().width(), c.minWidth);
        EXPECT_EQ(shown->countBadge()->frame().height(), 14);
        EXPECT_DOUBLE_EQ(shown->countBadge()->frame().x(), shown->titleLabel()->frame().maxX() + 7);
    }
    EXPECT_EQ(shown->titleLabel()->text(), "Z");
    EXPECT_EQ(shown->titleLabel()->frame().x(), 7);
    // Five surnames open to two rows, 63.5 high, which fits in the 140 of this white root. The
    // picture is written to the working directory and compared with nothing.
    const auto root = ui::View::create({0, 0, 320, 140});
    root->setBackgroundColor(gfx::Color::whiteColor());
    root->addSubview(shown);
    shown->extendByBtnIsOpenOrNot(true);
    root->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::view(*root), std::filesystem::current_path() / "friends_section_bar.png");
}
