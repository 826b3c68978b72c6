// The session list's pieces: the composed group picture, the row's badge and marks, and the data source's
// edits.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"

#include "KNClasses/Chat/Home/KSBadgeView.h"
#include "KNClasses/Chat/Home/KSGroupImageView.h"
#include "KNClasses/Chat/Home/KSSessionListDataSource.h"
#include "KNClasses/Chat/Home/KSSessionListTableCell.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/Skin/KCResManager.h"

namespace chathometest {
namespace {

using SessionRowsTest = ChatHomeTest;

// Keeps the order of the subviews, which the group picture test relies on: a head's background
// comes at an even index and the head itself right after it.
std::vector<gfx::Rect> frames(const ui::View& view) {
    std::vector<gfx::Rect> out;
    for (const auto& sub : view.subviews()) {
        out.push_back(sub->frame());
    }
    return out;
}

// The 42-point box is split into cells of 21, and a head is inset by 1 on each side, which leaves
// 19. One view is used throughout, so each call also has to clear what the call before composed.
TEST_F(SessionRowsTest, GroupPictureComposesUpToFourHeadsEachOnItsFrame) {
    auto picture = KSGroupImageView::create(gfx::Rect(0, 0, 42, 42));
    const gfx::Rect box(0, 0, 42, 42);
    const std::vector<std::string> five{"u1", "u2", "u3", "u4", "u5"};

    picture->setHeadUrls({"u1"}, box);
    EXPECT_TRUE(picture->subviews().empty()) << "one head is not a group picture";
    EXPECT_EQ(picture->image(), KCResManager::sharedInstance()->imageForKey("room_default_pic"));

    picture->setHeadUrls({"u1", "u2"}, box);
    // The default picture set for a single head has to go, or it would show behind the composed
    // heads.
    EXPECT_EQ(picture->image(), nullptr);
    // One row of two cells is 21 high in a box of 42, so it starts at (42 - 21) / 2 = 10.5, and
    // the heads 1 further in at 11.5.
    EXPECT_EQ(frames(*picture),
              (std::vector<gfx::Rect>{{0, 10.5, 21, 21}, {1, 11.5, 19, 19}, {21, 10.5, 21, 21}, {22, 11.5, 19, 19}}))
        << "two heads side by side, centred vertically";

    picture->setHeadUrls({"u1", "u2", "u3"}, box);
    EXPECT_EQ(frames(*picture).front(), gfx::Rect(10.5, 0, 21, 21)) << "the top head is centred";

    picture->setHeadUrls(five, box);
    const auto four = frames(*picture);
    ASSERT_EQ(four.size(), 8u) << "a frame and a head for each of the first four only";
    // Index 7 is the head of the fourth pair, in the lower right cell: 21 + 1 = 22 both across and
    // down.
    EXPECT_EQ(four[7], gfx::Rect(22, 22, 19, 19));

    picture->setLbsHeadUrl("", box);
    EXPECT_TRUE(picture->subviews().empty()) << "a reused view keeps no heads of the group before";
}

// A row object for one session as the list makes it.
std::shared_ptr<KSChatSessionItem> itemFor(const std::string& target, int unread, bool group = false) {
    // The time is not 0, so the row has a time to show. The telegraph type is 2 for a group and 1
    // for a person; the remaining values are the same for each item apart from the target and its
    // count.
    auto session = std::make_shared<KSChatSession>();
    session->targetUserId = target;
    session->targetUserName = "友" + target;
    session->messageContent = "你好";
    session->timeStamp = 1000;
    session->unreadCount = unread;
    session->telegraphType = group ? 2 : 1;
    return KSChatSessionItem::initWithSession(session);
}

// The background has one width for a single digit, 18, and another for two, 23. A count of 100 is
// cut to 99 and so keeps the two-digit width.
TEST_F(SessionRowsTest, BadgeShowsTheCountUpTo99OnItsBackgroundAndADotWhenMuted) {
    struct Case {
        int count;
        std::string text;
        double width;
    };
    for (const Case& c : {Case{9, "9", 18}, Case{10, "10", 23}, Case{100, "99", 23}}) {
        // A new cell for each count, so that a size or text from the case before cannot pass the
        // check.
        auto cell = KSTableViewCell::make<KSSessionListTableCell>(ui::TableViewCellStyle::Default, "row");
        cell->setObject(itemFor("200000002", c.count));
        EXPECT_FALSE(cell->tipLabel()->isHidden()) << c.count;
        EXPECT_EQ(cell->tipLabel()->text(), c.text);
        EXPECT_EQ(cell->tipImageView()->frame().width(), c.width) << c.count;
        EXPECT_TRUE(cell->tipEmptyImageView()->isHidden());
    }

    // The mute is keyed by the target's id and has to be set before the cell gets its item,
    // because the cell chooses between number and dot at that moment.
    notices->muted.insert("200000003");
    auto cell = KSTableViewCell::make<KSSessionListTableCell>(ui::TableViewCellStyle::Default, "row");
    const auto muted = itemFor("200000003", 4);
    cell->setObject(muted);
    EXPECT_FALSE(cell->pushOnView()->isHidden());
    EXPECT_TRUE(cell->tipLabel()->isHidden()) << "no number while the pushes are off";
    EXPECT_FALSE(cell->tipEmptyImageView()->isHidden());
    // The row follows its item: the count going to 0 hides the dot.
    muted->session()->unreadCount = 0;
    // The same session object was changed in place, which the item cannot notice by itself.
    // Resetting the item is what makes the cell update, without setObject being called again.
    muted->resetWithSession(muted->session());
    EXPECT_TRUE(cell->tipEmptyImageView()->isHidden());
}

// The system notices have no member behind them, so their row takes its picture from the resources
// under a fixed key.
TEST_F(SessionRowsTest, RowShowsSendStateTimeAndTheSystemNoticesPicture) {
    auto cell = KSTableViewCell::make<KSSessionListTableCell>(ui::TableViewCellStyle::Default, "row");
    const auto item = itemFor(std::string(KSChatSession::kSystemTargetId), 0);
    cell->setObject(item);
    EXPECT_EQ(cell->userHeadImgView()->image(), KCResManager::sharedInstance()->imageForKey("chatqunmessage"));
    EXPECT_FALSE(cell->timeLabel()->text().empty());

    // Status 2 shows the mark and moves the message line from 103 to 123, which makes 20 points of
    // room. Status 0 has to take back both, or a sent message would stay indented.
    item->session()->uploadStatus = 2;
    item->resetWithSession(item->session());
    EXPECT_FALSE(cell->uploadStatusImageView()->isHidden());
    EXPECT_EQ(cell->chatMessageLabel()->frame().x(), 123) << "the line moves right of the sending mark";
    item->session()->uploadStatus = 0;
    item->resetWithSession(item->session());
    EXPECT_TRUE(cell->uploadStatusImageView()->isHidden());
    EXPECT_EQ(cell->chatMessageLabel()->frame().x(), 103);

    // The text and the time are both emptied, as in a conversation without a message. The time
    // label then has to be blank and not show the moment that 0 would stand for.
    item->session()->messageContent.clear();
    item->session()->timeStamp = 0;
    item->resetWithSession(item->session());
    EXPECT_EQ(cell->timeLabel()->text(), "") << "no message, no time";
}

// Out-of-range indexes are tried on purpose: a move's target is clamped, a move from a row that
// does not exist does nothing, and a deletion reports whether it removed a row.
TEST_F(SessionRowsTest, DataSourceEditsKeepOneRowPerConversationAndDropTheEmptySection) {
    KSSessionListDataSource source({});
    EXPECT_TRUE(source.empty());
    source.insertItem(itemFor("a", 0), 0);
    source.insertItem(itemFor("b", 0), 0);
    // The rows are b, a at this point. The new item has another unread count but the same target,
    // and the target decides, so it is not added.
    source.insertItem(itemFor("a", 3), 1);
    ASSERT_EQ(source.count(), 2u) << "a second row of the same conversation is ignored";
    EXPECT_EQ(source.itemAtIndex(0)->session()->targetUserId, "b");

    // Index 9 becomes 1, the last of two rows, which turns b, a into a, b.
    source.moveItemFrom(0, 9);
    EXPECT_EQ(source.itemAtIndex(1)->session()->targetUserId, "b") << "the target is clamped";
    // There is no row 5, so the order stays a, b.
    source.moveItemFrom(5, 0);
    EXPECT_EQ(source.itemAtIndex(0)->session()->targetUserId, "a");

    // With two rows the last index is 1, so 2 is refused. The two deletions that follow both take
    // index 0, as the second row moves up after the first is gone.
    EXPECT_FALSE(source.deleteItemAtIndex(2));
    EXPECT_TRUE(source.deleteItemAtIndex(0));
    EXPECT_TRUE(source.deleteItemAtIndex(0));
    EXPECT_TRUE(source.empty());
    EXPECT_TRUE(source.sections().empty()) << "no section without rows";
}

// The second constructor argument decides whether such conversations are kept. With false the
// first two leave nothing, not even a section; adding a person gives 1 row with false and 3 with
// true.
TEST_F(SessionRowsTest, PickerListLeavesOutSystemNoticesAndPublicAccounts) {
    std::vector<KSChatSessionPtr> list;
    for (const std::string target : {std::string(KSChatSession::kSystemTargetId), std::string("630000010")}) {
        list.push_back(itemFor(target, 0)->session());
    }
    EXPECT_TRUE(KSSessionListDataSource(list, false).sections().empty());
    list.push_back(itemFor("200000002", 0)->session());
    EXPECT_EQ(KSSessionListDataSource(list, false).count(), 1u);
    EXPECT_EQ(KSSessionListDataSource(list, true).count(), 3u);
}

// The widths are compared with the picture and the measured text instead of fixed numbers, so the
// test does not depend on the font.
TEST_F(SessionRowsTest, BadgeSizesToItsTextAndHidesWithout) {
    const auto big = KCResManager::sharedInstance()->imageForKey("badge_big");
    ASSERT_TRUE(big);
    auto badge = KSBadgeView::initWithType(KSBadgeView::kBig, gfx::Rect(5, 6, 20, 20));
    badge->setBadgeViewText(std::string("7"));
    EXPECT_EQ(badge->frame().width(), big->size().width) << "one character: the picture's width";
    badge->setBadgeViewText(std::string("12"));
    // The size offered is far larger than the text needs, so the label returns its natural width
    // on one line. The badge adds 15 to that.
    const double textWidth = badge->label()->sizeThatFits(gfx::Size(1000, 100)).width;
    EXPECT_DOUBLE_EQ(badge->frame().width(), textWidth + 15);
    EXPECT_EQ(badge->frame().origin, gfx::Point(5, 6));
    const gfx::Rect before = badge->frame();
    badge->setBadgeViewText(std::nullopt);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(badge->frame(), before) << "hiding keeps the size";

    auto small = KSBadgeView::initWithType(KSBadgeView::kSmall, gfx::Rect(5, 6, 20, 20));
    small->setBadgeViewText(std::string("3"));
    // Unlike the big badge, which stays at the origin it was given, the small one moves from x 5
    // to 22 when it gets a text.
    EXPECT_EQ(small->frame().x(), 22);
    // Type 0 accepts a text but keeps its label hidden, so such a badge shows no number.
    auto focus = KSBadgeView::initWithType(0, gfx::Rect(5, 6, 20, 20));
    focus->setBadgeViewText(std::string("9"));
    EXPECT_TRUE(focus->label()->isHidden());
}

} // namespace
} // namespace chathometest
