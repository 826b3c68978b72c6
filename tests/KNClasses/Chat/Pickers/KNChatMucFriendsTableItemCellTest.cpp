// The picker's check-box row for a public page (fans, classification, badge after the name) and the same cell
// reused for a friend, which hides what only pages show.

#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

namespace {

using PickerRowTest = testsupport::ScreensTest;

TEST_F(PickerRowTest, APageRowShowsFansTypeAndBadgeAndAFriendRowLaterShowsNone) {
    const auto cell = KNChatMucFriendsTableItemCell::create("mucfriendCell");
    cell->setFrame({0, 0, 320, KNChatMucFriendsTableItemCell::kRowHeight});
    window->addSubview(cell);

    KCPageInfo page;
    page.pageId = 600100001;
    page.pageName = "凯沃网官方主页，每天分享校园生活与同学们的精彩瞬间";
    page.fansNumber = 12873;
    page.classiFication = "校园";
    page.flexURL = "http://img.test/page/flex.jpg";
    cell->setObject(page);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->cellType(), KNChatMucFriendsTableItemCell::kPublicPage);
    EXPECT_EQ(cell->friendId(), 600100001);
    EXPECT_EQ(cell->detailLabel()->text(), "好友:12873");
    EXPECT_EQ(cell->publicType()->text(), "类型:校园");
    EXPECT_FALSE(cell->publicType()->isHidden());
    ASSERT_FALSE(cell->publicImage()->isHidden());
    EXPECT_EQ(cell->flexUrl(), page.flexURL);
    // A long name leaves room for the badge before the last 15 points.
    const gfx::Rect name = cell->nameLabel()->frame();
    const gfx::Rect badge = cell->publicImage()->frame();
    EXPECT_DOUBLE_EQ(badge.x(), name.maxX() + 5);
    EXPECT_LE(badge.maxX(), 320 - 15);
    EXPECT_LE(cell->detailLabel()->frame().width(), 80);
    EXPECT_EQ(cell->publicType()->frame(), gfx::Rect(177, 32.5, 138, 17.5));

    KCFriendItem friendItem;
    friendItem.uid = 200000002;
    friendItem.userName = "李娜";
    friendItem.networkName = "北京大学";
    cell->setObject(friendItem, 0);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->cellType(), KNChatMucFriendsTableItemCell::kFriend);
    EXPECT_EQ(cell->detailLabel()->text(), "北京大学");
    EXPECT_EQ(cell->publicType()->text(), "");
    EXPECT_TRUE(cell->publicType()->isHidden());
    EXPECT_TRUE(cell->publicImage()->isHidden());
    EXPECT_EQ(cell->friendName(), "李娜");
}

} // namespace
