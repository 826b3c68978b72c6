// The friend list's section header: the title label is as wide as its text and the count badge starts 5 points
// after it, never narrower than 20 points; a reused header lays out again for new texts.

#include "KNClasses/Chat/Home/KNFriendSectionView.h"

#include "core/Skin/KCResManager.h"
#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"

#include "platform/gfx/TextMeasure.h"

#include <gtest/gtest.h>

namespace {

using FriendSectionViewTest = chathometest::ChatHomeTest;

double widthIn(std::string_view key, const std::string& text) {
    return gfx::TextMeasure::sizeOfLine(text, *KCResManager::sharedInstance()->fontForKey(key)).width;
}

TEST_F(FriendSectionViewTest, TheBadgeFollowsTheTitleAndIsAtLeastTwentyWide) {
    auto header = KNFriendSectionView::create({0, 0, 320, KNFriendSectionView::kHeight});
    ASSERT_TRUE(KCResManager::sharedInstance()->fontForKey("38FriendListSectionZhIndex"));
    ASSERT_TRUE(KCResManager::sharedInstance()->fontForKey("37FriendListSectionCount"));
    const std::string wideCount = "1234567890";
    ASSERT_GT(widthIn("37FriendListSectionCount", wideCount), 20) << "the fixture needs a count wider than 20";
    struct Case {
        std::string title, count;
    };
    const Case cases[] = {{"我的群", "3"}, {"", "7"}, {"W", wideCount}, {"公共帐号", "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + "/" + c.count);
        header->setTitle(c.title, c.count);
        const double title = c.title.empty() ? 0 : widthIn("38FriendListSectionZhIndex", c.title);
        const double count = widthIn("37FriendListSectionCount", c.count);
        EXPECT_EQ(header->titleLabel()->text(), c.title);
        EXPECT_EQ(header->titleLabel()->frame(), gfx::Rect(40, 6, title, 20));
        EXPECT_EQ(header->numberButton()->currentTitle(), c.count);
        EXPECT_EQ(header->numberButton()->frame(), gfx::Rect(title + 45, 9, count > 20 ? count : 20, 14));
    }
}

} // namespace
