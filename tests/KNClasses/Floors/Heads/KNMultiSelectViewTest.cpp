/*
 * Checks a grid of selectable tiles from its layout arithmetic up to the drawn picture. The tests
 * fill the grid with people, and every tile starts marked; taps then go through the headless
 * window's input and toggle the marks, and the grid tells its owner whether none is left. Since a
 * fill reports to the owner too, tests that look at taps or removals clear the recorded notices
 * first. Tile positions, tags, the marked count, the result text and the content height all have
 * to agree after each change.
 */
#include "KNClasses/Floors/Heads/KNMultiSelectView.h"
#include "tests/KNClasses/Floors/Heads/HeadsFixture.h"

#include "platform/base/Value.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace headstest {
namespace {

// Keeps the notices in order, so that a test sees how many came as well as what they said. True
// means that no tile is marked.
class RecordingOwner : public KNMultiSecletViewMarkDelegate {
public:
    std::vector<bool> noneMarked;
    void changeMarkedState(bool none) override { noneMarked.push_back(none); }
};

// Each item is a std::any that holds a base::Value dictionary. nameOf casts back to exactly that
// type, and any other type in the any would make the cast throw.
std::vector<std::any> people(std::initializer_list<const char*> names) {
    std::vector<std::any> items;
    for (const char* name : names) {
        base::Dictionary dict;
        dict.set("user_name", base::Value(name));
        items.emplace_back(base::Value(std::move(dict)));
    }
    return items;
}

std::string nameOf(const std::any& item) {
    auto text = std::any_cast<const base::Value&>(item)["user_name"].asString();
    return text ? std::string(*text) : std::string();
}

class KNMultiSelectViewTest : public HeadsTest {
protected:
    KNMultiSelectViewTest() {
        window->addSubview(grid);
        grid->setMarkDelegate(owner);
    }
    // The tap lands on the tile's middle as it is laid out at that moment, so after a removal an
    // index means the new position. Half a second of clock time then passes, which keeps two taps
    // in a row apart.
    void tapCell(size_t index) {
        input().tap(middleOf(*grid->cells().at(index)));
        advanceBy(0.5);
    }
    bool isChild(const ui::ViewPtr& view) const {
        const auto& subviews = grid->subviews();
        return std::find(subviews.begin(), subviews.end(), view) != subviews.end();
    }

    std::shared_ptr<KNMultiSelectView> grid = KNMultiSelectView::create({0, 20, 320, 440});
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
};

// Columns are 78 apart from x 8 and rows 102 apart from y 38. Index 9 is row 2, column 1: x = 8 +
// 78 = 86 and y = 38 + 2 * 102 = 242. The fourth tile ends at 312, which leaves the same margin of
// 8 on the right of a 320 wide grid.
TEST(KNMultiSelectGridTest, FourTilesARowAndOneRowToSpare) {
    EXPECT_EQ(KNMultiSelectView::viewFrameAtIdx(0), (gfx::Rect{8, 38, 70, 94}));
    EXPECT_EQ(KNMultiSelectView::viewFrameAtIdx(3), (gfx::Rect{242, 38, 70, 94}));
    EXPECT_EQ(KNMultiSelectView::viewFrameAtIdx(4), (gfx::Rect{8, 140, 70, 94}));
    EXPECT_EQ(KNMultiSelectView::viewFrameAtIdx(9), (gfx::Rect{86, 242, 70, 94}));
}

TEST_F(KNMultiSelectViewTest, FillShowsEveryItemMarkedUnderTheResultText) {
    const struct {
        size_t count;
        double height;
    } heights[] = {{0, 121}, {1, 223}, {4, 223}, {5, 325}, {9, 427}};
    // The height is 121 plus 102 for each begun row of four: 5 items need two rows, 121 + 204 =
    // 325, and 9 need three, 427.
    for (const auto& h : heights) {
        grid->resetFrameWithCellCount(h.count);
        EXPECT_EQ(grid->contentSize(), (gfx::Size{320, h.height})) << h.count;
    }

    grid->resetWithCellItems(people({"A", "B", "C", "D", "E"}), KNMultiSelectView::kTypeFoundFriends);
    ASSERT_EQ(grid->cells().size(), 5u);
    EXPECT_EQ(grid->cells()[4]->frame().origin, (gfx::Point{8, 140}));
    EXPECT_EQ(grid->cells()[4]->tag(), 4);
    EXPECT_EQ(grid->cells()[2]->nameLabel()->text(), "C");
    EXPECT_EQ(grid->contentSize().height, 325);
    EXPECT_EQ(grid->markedCount(), 5);
    EXPECT_EQ(grid->getSelectedItems(), (std::vector<int>{0, 1, 2, 3, 4}));
    // Filling five marked tiles gives a single notice, not one per tile.
    EXPECT_EQ(owner->noneMarked, std::vector<bool>{false});
    EXPECT_EQ(grid->resultLabel()->text(), "为您找到了5个好友");
    EXPECT_TRUE(isChild(grid->labelBgView()));
    EXPECT_TRUE(grid->labelBgView()->image()) << "the result background from the application's pictures";
}

TEST_F(KNMultiSelectViewTest, ResultTextFollowsTheType) {
    const struct {
        int32_t type;
        const char* text;
    } cases[] = {
        {1, "您有3条好友请求"}, {2, "为您找到了3个好友"}, {3, "为您找到了3个可能感兴趣的公共主页"}, {0, ""}, {7, ""},
    };
    // The types 0 and 7 have no text of their own, so the label is empty, yet the tiles are still
    // built.
    for (const auto& c : cases) {
        grid->resetWithCellItems(people({"A", "B", "C"}), c.type);
        EXPECT_EQ(grid->resultLabel()->text(), c.text) << c.type;
        EXPECT_EQ(grid->cells().size(), 3u) << "a new fill replaces the tiles of the last";
    }
    // Counts the tiles in the view tree as well, because tiles of an earlier fill that stayed on
    // screen would not show in cells().
    size_t tiles = 0;
    for (const auto& view : grid->subviews()) {
        tiles += std::dynamic_pointer_cast<KNMultiSelectCell>(view) != nullptr;
    }
    EXPECT_EQ(tiles, 3u);
}

TEST_F(KNMultiSelectViewTest, EveryChangeOfTheMarkedCountReachesTheOwner) {
    grid->resetWithCellItems(people({"A", "B", "C"}), KNMultiSelectView::kTypeFoundFriends);
    owner->noneMarked.clear();
    tapCell(1);
    EXPECT_FALSE(grid->cells()[1]->isMarked());
    EXPECT_EQ(grid->getSelectedItems(), (std::vector<int>{0, 2}));
    tapCell(0);
    tapCell(2);
    EXPECT_EQ(grid->markedCount(), 0);
    EXPECT_TRUE(grid->getSelectedItems().empty());
    tapCell(2);
    // The marked count went 2, 1, 0, 1. The owner hears of each step, even when the answer is the
    // same as before.
    EXPECT_EQ(owner->noneMarked, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(grid->getSelectedItems(), std::vector<int>{2});
}

TEST_F(KNMultiSelectViewTest, DealtTilesGoAndTheRestCloseUp) {
    grid->resetWithCellItems(people({"A", "B", "C", "D", "E", "F"}), KNMultiSelectView::kTypeFriendRequests);
    auto keptB = grid->cells()[1];
    auto gone = grid->cells()[0];
    // Unmarking B and E leaves A, C, D and F selected, which are the tiles to be removed.
    tapCell(1);
    tapCell(4);
    owner->noneMarked.clear();

    auto dealt = grid->getSelectedItems();
    ASSERT_EQ(dealt, (std::vector<int>{0, 2, 3, 5}));
    dealt.push_back(17); // outside the grid: ignored
    grid->updateForDealedItems(dealt);

    ASSERT_EQ(grid->items().size(), 2u);
    EXPECT_EQ(nameOf(grid->items()[0]), "B");
    EXPECT_EQ(nameOf(grid->items()[1]), "E");
    ASSERT_EQ(grid->cells().size(), 2u);
    // The tile that stays is the same object moved to its new place, not a new one built for the
    // item. E moves from index 4 to 1, and its frame and tag follow.
    EXPECT_EQ(grid->cells()[0], keptB);
    EXPECT_EQ(grid->cells()[1]->frame(), KNMultiSelectView::viewFrameAtIdx(1));
    EXPECT_EQ(grid->cells()[1]->tag(), 1);
    EXPECT_EQ(gone->superview(), nullptr);
    // Both tiles left were unmarked before, so the count drops from 4 to 0. The four removals
    // reach the owner as one notice.
    EXPECT_EQ(grid->markedCount(), 0);
    EXPECT_EQ(owner->noneMarked, std::vector<bool>{true});
    EXPECT_EQ(grid->contentSize().height, 223);
    EXPECT_EQ(grid->resultLabel()->text(), "您有2条好友请求");

    // The tiles left are those still to be handled; the last ones go too.
    grid->updateForDealedItems({0, 1});
    EXPECT_TRUE(grid->cells().empty());
    EXPECT_EQ(grid->resultLabel()->text(), "");
    EXPECT_FALSE(isChild(grid->labelBgView()));

    // A new fill brings the background back, under the text.
    grid->resetWithCellItems(people({"G"}), KNMultiSelectView::kTypeFoundFriends);
    const auto& subviews = grid->subviews();
    auto bg = std::find(subviews.begin(), subviews.end(), grid->labelBgView());
    auto text = std::find(subviews.begin(), subviews.end(), grid->resultLabel());
    ASSERT_NE(bg, subviews.end());
    // Later subviews are drawn over earlier ones, so the background has to come before the label
    // or it would cover the text.
    EXPECT_LT(bg, text);
}

// The guide's own tile, as a guide screen would make it.
class PageTile : public KNMultiSelectCell {
public:
    using KNMultiSelectCell::KNMultiSelectCell;
};

TEST_F(KNMultiSelectViewTest, TilesComeFromTheOwnersMakerAndLoadTheirHeads) {
    std::vector<std::string> madeFor;
    grid->setCellMaker([&](const gfx::Rect& frame, const std::any& item) -> KNMultiSelectCellPtr {
        madeFor.push_back(nameOf(item));
        return KNView::make<PageTile>(frame, item);
    });
    base::Dictionary page;
    page.set("user_name", base::Value(""));
    page.set("page_name", base::Value("凯沃新闻"));
    page.set("head_url", base::Value(url("/head/600100001_head.jpg")));
    std::vector<std::any> items = people({"A"});
    items.emplace_back(base::Value(std::move(page)));
    grid->resetWithCellItems(std::move(items), KNMultiSelectView::kTypeFoundPages);

    // The maker runs once per item, in item order. The page's user_name is empty, hence the second
    // entry, and its tile falls back to page_name for the label.
    EXPECT_EQ(madeFor, (std::vector<std::string>{"A", ""}));
    ASSERT_TRUE(std::dynamic_pointer_cast<PageTile>(grid->cells()[1]));
    EXPECT_EQ(grid->cells()[1]->nameLabel()->text(), "凯沃新闻");
    const auto& head = grid->cells()[1]->headImgView();
    // The picture arrives asynchronously, so the test runs the loop until it is there. The request
    // goes to a path derived from head_url, not to head_url itself, and is made just once.
    ASSERT_TRUE(runUntil([&] { return head->image() != nullptr; }));
    EXPECT_EQ(host().requestCount("/head/p/m3w150h150q85lt_600100001_head.jpg"), 1u);

    // The owner's tiles report to the grid like the plain ones.
    tapCell(1);
    EXPECT_EQ(grid->getSelectedItems(), std::vector<int>{0});
}

} // namespace
} // namespace headstest

namespace headstest {
namespace {

TEST_F(KNMultiSelectViewTest, PictureShowsTheMarkOnMarkedTilesOnly) {
    grid->resetWithCellItems(people({"王小明", "李娜", "张伟", "赵敏", "陈静"}), KNMultiSelectView::kTypeFoundFriends);
    tapCell(1);
    auto shot = ui::Snapshot::view(*grid);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "kn_multi_select_view.png"));

    // The mark's corner of each tile, in the picture's pixels.
    auto corner = [&](size_t index) {
        const gfx::Rect mark = grid->cells()[index]->markView()->frame();
        const gfx::Rect tile = grid->cells()[index]->frame();
        const double s = shot->scale();
        return shot->cropped({(tile.origin.x + mark.origin.x) * s, (tile.origin.y + mark.origin.y) * s,
                              mark.size.width * s, mark.size.height * s});
    };
    // Tiles 0 and 2 are both marked, so their corners must match exactly, and tile 1 was unmarked
    // by the tap and must differ. Comparing tiles within one picture needs no stored reference
    // image.
    EXPECT_TRUE(samePixels(*corner(0), *corner(2)));
    EXPECT_FALSE(samePixels(*corner(0), *corner(1)));
}

} // namespace
} // namespace headstest
