// The more-operations mask of a feed and the sheet built from it.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedActionSheet.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedOperationManger.h"

#include "tests/KNClasses/Floors/Components/Alert/AlertFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Inputs of one lookup and the mask it must give. The mask is a sum of bits: going by the cases
// below and the sheet tests, 1 is collect, 2 delete, 4 block, 8 special follow and 16 send. So 31
// is the full set, and 19 = 16 + 2 + 1 leaves send, collect and delete.
struct MaskCase {
    uint32_t type;
    int32_t pageType;
    int32_t pageTab;
    bool myFeed;
    bool myPage;
    bool page;
    int32_t mask;
};

// In these cases myFeed and page only take bits away. An own feed keeps what is in 19: type 102
// goes from 31 to 19 and type 8024 from 14 to 2, while 411 stays at 6 although 6 & 19 is 2. A
// page's feed loses 8, so 31 becomes 23, and a mask of 3 has nothing to lose.
TEST(KNNNewsFeedOperationMangerTest, MaskByFeedKindScreenAndAuthor) {
    const MaskCase cases[] = {
        // Group A on the feed screen: everything; the own feed keeps send, collect and delete; a page's feed
        // loses the special follow; the special-follow list only collects.
        {102, 2, 100, false, false, false, 31},
        {102, 2, 100, true, false, false, 19},
        {102, 2, 100, false, false, true, 23},
        {2038, 2, 101, false, false, false, 1},
        {102, 0, -1, false, false, false, 1},
        {102, 4, -1, false, false, false, 1},
        {102, 3, -1, false, false, false, 3},
        {102, 1, -1, false, true, false, 3},
        // Group B.
        {8022, 2, 100, false, false, false, 15},
        // Group C: nothing on a foreign home list or the special-follow list, delete on the own home.
        {503, 1, -1, false, false, false, 0},
        {503, 1, -1, false, true, false, 2},
        {504, 2, 101, false, false, false, 0},
        {2109, 2, 102, false, false, false, 30},
        {2108, 4, -1, false, false, false, 2},
        // Groups D, E, F.
        {1105, 2, 100, false, false, false, 14},
        {2002, 0, -1, false, false, false, 3},
        {2015, 2, 101, false, false, false, 0},
        {501, 1, -1, false, false, false, 2},
        {501, 5, -1, false, false, false, 2},
        // The other kinds; 411 skips the own-feed mask.
        {411, 2, 100, true, false, false, 6},
        {8001, 1, 101, false, false, false, 0},
        {8003, 1, 100, false, false, false, 2},
        {8024, 2, 100, false, false, false, 14},
        {8024, 2, 100, true, false, false, 2},
        {8029, 2, 100, false, false, false, 2},
        {8906, 0, -1, false, false, false, 2},
        {65531, 1, 206, false, false, false, 1},
        {65531, 1, 100, false, true, false, 2},
        {65531, 2, 100, false, false, false, 0},
        {9000, 2, 100, false, false, false, 3},
        {65529, 2, 100, false, false, false, 3},
        {9000, 2, 100, false, false, true, 3},
    };
    for (const MaskCase& c : cases) {
        // The trace names type, page and tab but not the flags, so rows that differ only in the
        // flags are told apart by the masks in the failure message.
        SCOPED_TRACE(testing::Message() << c.type << " page " << c.pageType << " tab " << c.pageTab);
        EXPECT_EQ(KNNNewsFeedOperationManger::getOperationTypeByNewsFeedType(c.type, c.pageType, c.pageTab, c.myFeed,
                                                                             c.myPage, c.page),
                  c.mask);
    }
}

class Recorder : public NewsFeedTableCellDelegate {
public:
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override { codes.emplace_back(code, data); }
    std::vector<std::pair<int32_t, KNNFeedItemPtr>> codes;
};

class KNNNewsFeedActionSheetTest : public testsupport::AlertTest {
protected:
    // Joins label and colour so that one vector comparison checks the texts, the colours, the
    // order and the closing cancel entry together.
    std::vector<std::string> titles(const KVActionSheet& sheet) {
        std::vector<std::string> out;
        for (const auto& entry : sheet.blocks()) {
            out.push_back(entry.title + "/" + entry.color);
        }
        return out;
    }
};

// The sheet only hands the feed on, so an opaque token stands in for one.
KNNFeedItemPtr token() {
    static int anchor = 0;
    // Built on an empty shared_ptr, the pointer is non-null but owns nothing, so no delete ever
    // runs on the int. The static anchor gives each call the same address, which lets tokens
    // compare equal. The token must not be dereferenced, as no feed lies behind it.
    return KNNFeedItemPtr(std::shared_ptr<int>(), reinterpret_cast<KNNNewsFeedItemBase*>(&anchor));
}

TEST_F(KNNNewsFeedActionSheetTest, EntriesFollowTheMaskInTheirOrderAndReportTheirCode) {
    auto recorder = std::make_shared<Recorder>();
    // Entries follow the order of the sheet, not of the bits: send (16), collect (1), special
    // follow (8), block (4), delete (2).
    auto operations = std::make_shared<KNNNewsFeedActionSheet>(31, "更多操作", token());
    operations->setDelegate(recorder);
    auto sheet = operations->getActionSheet();
    EXPECT_EQ(titles(*sheet), (std::vector<std::string>{"发送给好友/gray", "收藏新鲜事/gray", "加为特别关注/gray",
                                                        "屏蔽该好友/gray", "删除新鲜事/red", "取消/black"}));
    sheet->showInView(nullptr);
    // Steps past the show and settle animations, with a little to spare, so that the tap meets a
    // sheet at rest.
    advanceBy(KVActionSheet::kShowDuration + KVActionSheet::kSettleDuration + 0.02);
    // The screen lets go of the operations once shown; the entries keep them.
    operations.reset();
    // Index 4, counted from 0, is the delete entry.
    tap(*sheet->buttonAtIndex(4));
    advanceBy(KVActionSheet::kHideDuration + 0.01);
    ASSERT_EQ(recorder->codes.size(), 1u);
    // The delegate hears an action code, which is not the mask bit: delete is bit 2 in the mask
    // but reports 8.
    EXPECT_EQ(recorder->codes[0].first, 8);
    EXPECT_EQ(recorder->codes[0].second, token());
}

TEST_F(KNNNewsFeedActionSheetTest, OwnAndPageFeedsAndAnEmptyMask) {
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {19, {"发送给好友/gray", "收藏新鲜事/gray", "删除新鲜事/red", "取消/black"}},
        {23, {"发送给好友/gray", "收藏新鲜事/gray", "屏蔽该好友/gray", "删除新鲜事/red", "取消/black"}},
        {0, {"取消/black"}},
    };
    for (const auto& [mask, expected] : cases) {
        // The operations object is a temporary that nobody else holds after this statement, so the
        // sheet must stand on its own. The missing title adds no entry.
        auto sheet = std::make_shared<KNNNewsFeedActionSheet>(mask, std::nullopt, token())->getActionSheet();
        EXPECT_EQ(titles(*sheet), expected) << mask;
        sheet->dismissWithAnimated(false);
    }
}

// Mask 1 gives a single operation at index 0, before cancel. With no delegate set, the tap must
// still run through and hide the dimming.
TEST_F(KNNNewsFeedActionSheetTest, AnEntryWithoutADelegateOnlyCloses) {
    auto sheet = std::make_shared<KNNNewsFeedActionSheet>(1, "更多操作", token())->getActionSheet();
    sheet->showInView(nullptr);
    advanceBy(KVActionSheet::kShowDuration + KVActionSheet::kSettleDuration + 0.02);
    tap(*sheet->buttonAtIndex(0));
    advanceBy(KVActionSheet::kHideDuration + 0.01);
    EXPECT_TRUE(dimming()->isHidden());
}

} // namespace
