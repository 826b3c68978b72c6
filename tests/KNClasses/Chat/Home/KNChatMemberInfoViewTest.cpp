// The member tiles and their grid: names cut to three whole characters from five on, a delete badge on every
// member's tile but one's own, the add and delete tiles reporting to the delegate, nothing for other types,
// and the grid four to a row at the height the settings row takes.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"

#include "KNClasses/Chat/Home/KNChatMemberInfoView.h"

namespace chathometest {
namespace {

using MemberTilesTest = ChatHomeTest;

// Tiles are built for a member, for adding, for deleting and for an unknown type, then laid out in
// a grid and tapped through the window. A recording delegate keeps what the taps report. The name
// cut is checked separately as a plain function.
KNChatMucMemberPtr member(int64_t uid, std::string name) {
    auto person = std::make_shared<KNChatMucMember>();
    person->setUid(uid);
    person->setName(std::move(name));
    return person;
}

// All callbacks write to one list, so a single comparison checks both which callbacks came and
// their order.
class TileTaps : public KNMemberInfoViewDelegate {
public:
    void selectGroupChatContact() override { taps.push_back("add"); }
    void deleteBtnClickAction() override { taps.push_back("delete"); }
    void hideImageCloseBt(const KNChatMucMemberPtr& person) override { taps.push_back("badge " + person->name()); }
    std::vector<std::string> taps;
};

TEST_F(MemberTilesTest, NamesFromFiveCharactersShowThreeWholeOnesAndDots) {
    struct Case {
        std::string name, shown;
    };
    // Four Chinese characters stay whole, but four emoji, which are eight UTF-16 units, are cut.
    // The cut still falls between whole emoji and never splits one.
    for (const Case& c : {Case{"张伟", "张伟"}, Case{"欧阳小明", "欧阳小明"}, Case{"欧阳小明明", "欧阳小..."},
                          Case{"😀😀😀😀", "😀😀😀..."}, Case{"", ""}}) {
        EXPECT_EQ(KNChatMemberInfoView::shortName(c.name), c.shown) << c.name;
    }
}

TEST_F(MemberTilesTest, TilesReportTheirTapsAndOnlyOthersCarryABadge) {
    const auto taps = std::make_shared<TileTaps>();
    const auto own =
        KNChatMemberInfoView::initWithPerson(member(kMe, "王小明"), KNChatMemberInfoView::kMemberTile, taps);
    // Asking for a badge that does not exist must be harmless and must not create one.
    own->setImageCloseHidden(false);
    EXPECT_EQ(own->imageClose(), nullptr) << "one's own tile has no badge";

    std::vector<std::shared_ptr<KNChatMemberInfoView>> tiles{
        own, KNChatMemberInfoView::initWithPerson(member(200000002, "李娜"), KNChatMemberInfoView::kMemberTile, taps),
        KNChatMemberInfoView::initWithPerson(nullptr, KNChatMemberInfoView::kAddTile, taps),
        KNChatMemberInfoView::initWithPerson(nullptr, KNChatMemberInfoView::kDeleteTile, taps),
        KNChatMemberInfoView::initWithPerson(nullptr, 101, taps)};
    EXPECT_TRUE(tiles[4]->subviews().empty()) << "another type shows nothing";
    ASSERT_TRUE(tiles[1]->imageClose());
    EXPECT_TRUE(tiles[1]->imageClose()->isHidden());
    // A badge starts hidden and has to be shown before it can take the tap below.
    tiles[1]->setImageCloseHidden(false);

    const auto grid = KNChatMembersView::initWithMembers(tiles);
    // Each row is 96 high with 10 added once: 2 * 96 + 10 = 202, and an empty grid keeps the 10.
    // The fifth tile starts the second row, at x 12 and y 96.
    EXPECT_EQ(grid->frame(), gfx::Rect(0, 0, 300, 202)) << "five tiles, two rows";
    EXPECT_EQ(tiles[4]->frame(), gfx::Rect(12, 96, 72, 96));
    EXPECT_EQ(KNChatMembersView::initWithMembers({})->frame().height(), 10);
    window->addSubview(grid);
    window->layoutIfNeeded();
    writePicture(*grid, "member_tiles");

    for (const auto& button : {tiles[1]->imageClose(), tiles[2]->addBtn(), tiles[3]->deleteBtn()}) {
        // The tap point comes from the button's laid-out place, so the grid must be in the window
        // and laid out first.
        input().tap(button->convertPointTo(button->bounds().center(), nullptr));
        runUntilIdle();
    }
    EXPECT_EQ(taps->taps, (std::vector<std::string>{"badge 李娜", "add", "delete"}));
}

} // namespace
} // namespace chathometest
