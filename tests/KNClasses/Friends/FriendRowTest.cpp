// The friend row: name, network, heads, the on-line dot of the on-line and focus lists, the membership badge
// that a reused row must drop, the row heights, and the actions it hands to its delegate.

#include "KNClasses/Friends/KNEditFriendView.h"
#include "KNClasses/Friends/KNFriendsTableItemCell.h"
#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"

#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace {

// Turns each delegate call into a short text in one list, so a single comparison covers which
// actions came, in what order and with what arguments.
class RecordingRowDelegate : public FriendsTableItemCellDelegate {
public:
    // Gives for example "focus 200000002 on". This action passes only an id, whereas the others
    // pass the whole record and are noted by name.
    void focusFriendButtonAction(int64_t uid, bool isFocus) override {
        calls.push_back("focus " + std::to_string(uid) + (isFocus ? " on" : " off"));
    }
    void chatButtonAction(const KCFriendItem& item) override { calls.push_back("chat " + item.userName); }
    void profileButtonAction(const KCFriendItem& item) override { calls.push_back("profile " + item.userName); }
    void addFriendButtonAction(const KCFriendItem& item) override { calls.push_back("add " + item.userName); }
    std::vector<std::string> calls;
};

// Builds a row the way a list entry does, through itemWithDicInfo. Text that does not parse gives
// a row from an empty value instead of a failure.
std::shared_ptr<KNFriendsTableItem> rowOf(std::string_view json) {
    return KNFriendsTableItem::itemWithFriendItem(
        KCFriendItem::itemWithDicInfo(base::Json::read(json).value_or(base::Value())));
}

using FriendRowTest = testsupport::ScreensTest;

TEST_F(FriendRowTest, TheDotShowsOnlyInTheOnlineAndFocusLists) {
    struct Case {
        int32_t type;
        const char* entry;
        bool dot;
    };
    // The first two rows share one on-line entry, so only the list type can explain the different
    // result. In list 2 the dot view is expected even for a friend who is off line; the test asks
    // whether the view exists, not which picture it holds.
    const Case cases[] = {{0, R"({"user_id":1,"user_name":"李娜","is_online":1})", false},
                          {1, R"({"user_id":1,"user_name":"李娜","is_online":1})", true},
                          {2, R"({"user_id":1,"user_name":"李娜","is_online":0})", true}};
    for (const auto& c : cases) {
        // A new cell for each case, so a dot from the case before cannot be mistaken for this
        // one's.
        auto cell = KNFriendsTableItemCell::create("friendsCell");
        // The type goes in before the object, so it is known when setObject fills the row.
        cell->setFriendsType(c.type);
        cell->setObject(rowOf(c.entry));
        EXPECT_EQ(cell->onlineImageView() != nullptr, c.dot) << c.type;
        EXPECT_EQ(cell->nameLabel()->text(), "李娜");
        EXPECT_TRUE(cell->chatButton());
    }
}

TEST_F(FriendRowTest, AReusedRowDropsTheBadgeAndNamesTheNameless) {
    auto cell = KNFriendsTableItemCell::create("friendsCell");
    cell->setFrame(gfx::Rect(0, 0, 320, 61));
    cell->setObject(
        rowOf(R"({"user_id":1,"user_name":"王小明","network":"北京大学","vip_icon_url":"http://v/1.png"})"));
    ASSERT_TRUE(cell->vipIcon());
    EXPECT_EQ(cell->detailLabel()->text(), "北京大学");
    // The cell joins the fixture's window to be laid out before its picture is written.
    window->addSubview(cell);
    window->layoutIfNeeded();
    writePicture(*cell, "friend_row_badge");

    // Same order as in a scrolling table: reset first, then the next object. The second entry has
    // no badge, name or network, so anything left of the first would show.
    cell->prepareForReuse();
    // Kept in a variable because setObject is expected to write the fallback name into the row's
    // own record, which is read back below.
    const auto nameless = rowOf(R"({"user_id":2})");
    cell->setObject(nameless);
    EXPECT_FALSE(cell->vipIcon());
    EXPECT_EQ(cell->nameLabel()->text(), "未知用户");
    EXPECT_EQ(nameless->friendItem().userName, "未知用户") << "the row object keeps the name";
    // A missing network must empty the label, or the first friend's university would stay beside
    // the second.
    EXPECT_EQ(cell->detailLabel()->text(), "");
    cell->removeFromSuperview();
}

TEST_F(FriendRowTest, HeightsAndActions) {
    struct Case {
        int32_t shared;
        const char* network;
        double height;
    };
    // The row grows only when it has both a network and shared friends: 59 with either one alone,
    // 77 with both, so the extra line takes 18.
    for (const Case c : {Case{3, "", 59}, Case{3, "复旦大学", 77}, Case{0, "复旦大学", 59}}) {
        KCFriendItem item;
        item.shareFriendsCount = c.shared;
        item.networkName = c.network;
        EXPECT_EQ(KNFriendsTableItemCellHeight(item), c.height) << c.shared << c.network;
    }

    auto delegate = std::make_shared<RecordingRowDelegate>();
    auto cell = KNFriendsTableItemCell::create("friendsCell");
    cell->setDelegate(delegate);
    cell->setObject(rowOf(R"({"user_id":4294967397,"user_name":"赵敏"})"));
    // The chat action is sent through the button, which checks its wiring too; the profile and
    // focus actions are called on the cell directly.
    cell->chatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->profileButtonAction();
    cell->focusFriendButtonAction(true);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"chat 赵敏", "profile 赵敏", "focus 4294967397 on"}));

    // Without a stored membership page the badge opens nothing; with one, the page opens over what the root
    // shows, its address marked as not to be shared.
    const auto app = KSAppDelegate::create();
    ASSERT_TRUE(ui::Application::sharedInstance().launch(app));
    const auto root = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    // The badge page is presented over this controller, so it has to be in place before
    // vipIconAction is called.
    app->setRootNavViewController(root);
    cell->vipIconAction();
    EXPECT_FALSE(root->presentedViewController());
    // Still the three calls from above: the badge is handled by the cell and does not go to the
    // delegate.
    EXPECT_EQ(delegate->calls.size(), 3u);
    struct Badge {
        const char* stored;
        const char* opened;
    };
    // The marker joins with "?" when the stored address has no query and with "&" when it has one,
    // so an existing from=row survives.
    for (const Badge c : {Badge{"http://m.kelvor.test/vip", "http://m.kelvor.test/vip?no_share=1"},
                          Badge{"http://m.kelvor.test/vip?from=row", "http://m.kelvor.test/vip?from=row&no_share=1"}}) {
        // The page of the first round is not dismissed here, so in the second round the root must
        // present the new page and no longer the old one.
        base::UserDefaults::standardUserDefaults().setObject(base::Value(c.stored), "vip_click_url");
        cell->vipIconAction();
        const auto shown = std::dynamic_pointer_cast<KNNavigationController>(root->presentedViewController());
        ASSERT_TRUE(shown) << c.stored;
        const auto page = std::dynamic_pointer_cast<KNWebViewController>(shown->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->url(), c.opened);
    }
    // The defaults are shared by the whole process; a leftover address would break the check that
    // a badge without a stored page opens nothing.
    base::UserDefaults::standardUserDefaults().removeObjectForKey("vip_click_url");
}

TEST_F(FriendRowTest, TheAddButtonShowsForStrangersAndFiresWhenTheFingerLifts) {
    // Makes the first case the member's own row, which must offer neither chat nor add although
    // is_friend is 0.
    KCMainUser::sharedInstance()->setUserId(200000001);
    struct Case {
        const char* entry;
        bool chat;
        bool add;
    };
    const Case cases[] = {
        {R"({"user_id":200000001,"user_name":"王小明","is_friend":0})", false, false},
        {R"({"user_id":200000002,"user_name":"李娜","is_friend":1})", true, false},
        {R"({"user_id":200000009,"user_name":"路人","is_friend":0})", false, true},
    };
    auto delegate = std::make_shared<RecordingRowDelegate>();
    // One cell serves all cases, so each must undo what the one before showed or hid.
    auto cell = KNHomepageFriendsTableItemCell::create("homepageFriendsCell");
    cell->setFrame(gfx::Rect(0, 0, 320, 61));
    cell->setDelegate(delegate);
    window->addSubview(cell);
    for (const Case& c : cases) {
        cell->prepareForReuse();
        cell->setObject(rowOf(c.entry));
        // Visibility is read after layout, and through isHidden: both buttons exist in every case
        // and are only hidden or shown.
        cell->layoutIfNeeded();
        EXPECT_EQ(!cell->chatButton()->isHidden(), c.chat) << c.entry;
        EXPECT_EQ(!cell->addFriendButton()->isHidden(), c.add) << c.entry;
    }
    // The cell still holds the last case, the stranger; the presses below depend on that.
    const auto button = cell->addFriendButton();
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "加为好友");
    writePicture(*cell, "friend_row_add");
    // A reused row keeps its one button.
    size_t buttons = 0;
    // Compares by identity, so the add button must be found exactly once in the content view after
    // three rounds of reuse.
    for (const auto& view : cell->contentView()->subviews()) {
        buttons += view == button ? 1 : 0;
    }
    EXPECT_EQ(buttons, 1u);

    // A touch that starts a scroll sends nothing; a finger lifted inside does.
    button->sendActionsForControlEvents(ui::ControlEventTouchDown);
    EXPECT_TRUE(delegate->calls.empty());
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"add 路人"}));
    // The popup's focus action asks a stranger to be a friend and changes a friend's focus.
    cell->focusFriendButtonAction(true);
    cell->setObject(rowOf(cases[1].entry));
    cell->focusFriendButtonAction(true);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"add 路人", "add 路人", "focus 200000002 on"}));
    cell->removeFromSuperview();
}

TEST_F(FriendRowTest, TheFriendPopupDrivesTheRowAndOnlyOneShows) {
    auto delegate = std::make_shared<RecordingRowDelegate>();
    auto cell = KNFriendsTableItemCell::create("friendsCell");
    cell->setFrame(gfx::Rect(0, 100, 320, 61));
    cell->setDelegate(delegate);
    cell->setObject(rowOf(R"({"user_id":200000002,"user_name":"李娜"})"));
    window->addSubview(cell);

    // The popup's buttons show their text in a label inside them, found by tag 2, so the button's
    // own title is not what gets read.
    const auto labelOf = [](const std::shared_ptr<ui::Button>& button) {
        return std::dynamic_pointer_cast<ui::Label>(button->viewWithTag(2))->text();
    };
    auto first = KNEditFriendView::EditFriendView(gfx::Rect(60, 0, 204, 62));
    // Both flags are set before setView, which shows the popup; with both on, the button must
    // offer the friend request.
    first->setIsFocusFriend(true);
    first->setIsAddFriend(true);
    // The cell is the popup's delegate, and the recorder is the cell's. A press therefore travels
    // from popup to cell to recorder, and the cell adds the record the popup does not have.
    first->setEditFriendDelegate(cell);
    first->setView(cell, window);
    EXPECT_EQ(labelOf(first->focusFriendButton()), "加为好友") << "a friend request wins over the focus";
    EXPECT_TRUE(first->superview());

    // Creating the next popup is enough to remove the first; the check comes before setView is
    // called on the new one.
    auto popup = KNEditFriendView::EditFriendView(gfx::Rect(60, 0, 204, 62));
    EXPECT_FALSE(first->superview()) << "the popup shown before is taken away";
    popup->setIsFocusFriend(true);
    popup->setEditFriendDelegate(cell);
    popup->setView(cell, window);
    EXPECT_EQ(labelOf(popup->focusFriendButton()), "取消特别关注");
    EXPECT_EQ(labelOf(popup->chatButton()), "聊天");
    EXPECT_EQ(labelOf(popup->profileButton()), "个人主页");
    // Moves time past both steps of the opening animation, plus a margin of 0.1, so the picture
    // shows the popup at rest.
    advanceBy(KNPopupView::kPopDuration + KNPopupView::kPopSettleDuration + 0.1);
    window->layoutIfNeeded();
    writePicture(*window, "friend_popup");

    popup->focusFriendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The id comes from the cell's current row, as the popup was never given one.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"focus 200000002 on"}));
    EXPECT_FALSE(popup->superview()) << "a press closes the popup";

    // Without a delegate a press still closes it.
    auto lone = KNEditFriendView::EditFriendView(gfx::Rect(60, 0, 204, 62));
    lone->setView(cell, window);
    lone->chatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(lone->superview());
    // The chat press reached nobody: the count stays at the one focus call, even though the popup
    // was shown for a cell that has a delegate.
    EXPECT_EQ(delegate->calls.size(), 1u);
    cell->removeFromSuperview();
}

} // namespace
