// The friend pickers over the member's stored friends: pinyin sections under the group chooser rows, picks
// that collect in the strip and come back from it, the limit, the conversation a single pick opens, and the
// name-card picker that leaves out the chat partner and reports one friend.

#include "tests/KNClasses/Chat/Pickers/PickersFixture.h"

#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucAllGroupViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsSectionView.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/SocketCenter/KSRichContentElements.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include <gtest/gtest.h>

namespace {

using pickerstest::PickersTest;

// Drives the friend pickers by row taps, strip tiles and OK, then checks three places that must
// agree: the strip's items, the picker's checked marks and the visible rows. namesIn flattens the
// sectioned model into names in list order, with "?" for a record that has no user_name string.
// Conversations that a picker opens are collected in opened, while the card picker and the feed
// share answer through delegates defined here. Index paths depend on the picker: the group picker
// has two chooser sections ahead of the letters, the card picker starts with the letters.
std::vector<std::string> namesIn(KNFriendsModel& model) {
    std::vector<std::string> names;
    for (const auto& section : model.chatSectionPersons()) {
        for (const auto& person : section.personsInfo) {
            names.push_back(std::string(person.find("user_name").asString().value_or("?")));
        }
    }
    return names;
}

using MucPickerTest = PickersTest;

TEST_F(MucPickerTest, FriendsShowInPinyinSectionsUnderTheGroupChoosers) {
    auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    show(picker);
    auto& table = *picker->tableView();
    // Friends come by section letter and then by pinyin within it, so 张三 (san) stands before 张伟
    // (wei). The friend without a name ends up last, under "#".
    EXPECT_EQ(namesIn(picker->friendsModel()), (std::vector<std::string>{"李娜", "王芳", "张三", "张伟", "?"}));
    // Each index title stands for one section in the same order: "@" is 0, "$" is 1, L is 2, W is
    // 3, Z is 4 and "#" is 5. The row taps in the group picker tests count on these positions.
    EXPECT_EQ(table.dataSource()->sectionIndexTitlesForTableView(table),
              (std::vector<std::string>{"@", "$", "L", "W", "Z", "#"}));
    ASSERT_EQ(table.numberOfSections(), 6);
    const auto chooser = std::dynamic_pointer_cast<KNChatMucChooseGroupTableViewCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 1)));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->label()->text(), "选择一个群组");
    // Heights depend on the kind of section: a chooser section has no header and lower rows, a
    // letter section has a 32 point header and 61 point friend rows.
    EXPECT_EQ(table.rectForHeaderInSection(0).height(), 0);
    EXPECT_EQ(table.rectForHeaderInSection(2).height(), 32);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath::forRow(0, 1)).height(), 42);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath::forRow(0, 4)).height(), 61);
    writePicture(*window, "muc_friend_picker");

    // The first chooser row opens the group chooser on the picker's stack.
    tapRow(table, ui::IndexPath::forRow(0, 0));
    // Time passes before the stack is read, so that an animated push can run to its end.
    advanceBy(1);
    EXPECT_NE(std::dynamic_pointer_cast<KNChatMucAllGroupViewController>(navigation->topViewController()), nullptr);
}

TEST_F(MucPickerTest, PicksCollectInTheStripAndATileTakesOneBack) {
    auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    show(picker);
    auto& table = *picker->tableView();
    tapRow(table, ui::IndexPath::forRow(0, 2)); // 李娜
    tapRow(table, ui::IndexPath::forRow(1, 4)); // 张伟
    const auto& strip = picker->selectedFriendsView();
    ASSERT_EQ(strip->getSelectItem().size(), 2u);
    // Strip items are indexed in picking order, so the second tap is item 1.
    EXPECT_EQ(strip->getSelectItem()[1]->userName, "张伟");
    EXPECT_EQ(strip->okButton()->titleForState(ui::ControlStateNormal), "确定(2)");
    // The cell comes from the table and not from its data source, so the check looks at the row
    // the list really shows.
    auto row = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(
        table.cellForRowAtIndexPath(ui::IndexPath::forRow(1, 4)));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isChecked());
    writePicture(*window, "muc_friend_picker_two_picked");

    // A tile tapped in the strip unpicks that friend in the list too.
    strip->selectedViews()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(0.5);
    window->layoutIfNeeded();
    EXPECT_EQ(strip->getSelectItem().size(), 1u);
    // An unpicked friend keeps an entry whose value is false. at() would throw if the picker
    // erased the entry instead.
    EXPECT_FALSE(picker->checkedFriends().at(200000003));
    // The row is fetched again because the list may have put another cell in its place since the
    // strip changed.
    row = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(
        table.cellForRowAtIndexPath(ui::IndexPath::forRow(1, 4)));
    EXPECT_FALSE(row->isChecked());

    // Tapping a picked row again unpicks it.
    tapRow(table, ui::IndexPath::forRow(0, 2));
    // 李娜 was the only one left after 张伟 went out through the strip, so this second tap empties it.
    EXPECT_TRUE(strip->getSelectItem().empty());
}

TEST_F(MucPickerTest, AtTheLimitARowStaysUnpicked) {
    auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    show(picker);
    // Members already in the group count towards a limit of 100: 99 plus the first pick fills it,
    // and the second pick is turned away.
    picker->selectedFriendsView()->setNumberOfMembers(99);
    auto& table = *picker->tableView();
    tapRow(table, ui::IndexPath::forRow(0, 2));
    tapRow(table, ui::IndexPath::forRow(0, 3));
    EXPECT_EQ(picker->selectedFriendsView()->getSelectItem().size(), 1u);
    // The refusal has to reach the list as well as the strip. A tick left on this row would show a
    // friend as picked whom the strip does not hold.
    const auto refused = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(
        table.cellForRowAtIndexPath(ui::IndexPath::forRow(0, 3)));
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->isChecked());
}

TEST_F(MucPickerTest, OneFriendOpensTheOneToOneConversation) {
    auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    show(picker);
    tapRow(*picker->tableView(), ui::IndexPath::forRow(0, 3)); // 王芳
    picker->selectedFriendsView()->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(opened.size(), 1u);
    // The dictionaries are compared whole, so a missing or additional key fails the test. The uid
    // travels as a string although the friend's id is a number, and group is "NO" because a single
    // pick opens a one-to-one chat.
    EXPECT_EQ(opened[0].params, base::Value(base::Dictionary{{"uid", base::Value("200000005")},
                                                             {"name", base::Value("王芳")},
                                                             {"group", base::Value("NO")},
                                                             {"domain", base::Value("talk.kelvor.com")}}));
    EXPECT_EQ(opened[0].forwardMsg, nullptr);
}

// The feed screen that shared an item into a chat.
class SharingFeed : public KNNavigationViewController, public KNNewsFeedToTalkDelegate {
public:
    // Joins what the picker hands over into one string, so a single comparison covers the name,
    // the id and the message's three type values, as in "王芳|200000005|chat|0|1".
    void switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                 const std::shared_ptr<KSChatMessage>& message) override {
        asked.push_back(targetName + "|" + targetId + "|" + message->messageType() + "|" +
                        std::to_string(message->targetType()) + "|" + std::to_string(message->telType()));
    }
    std::vector<std::string> asked;
};

// Both halves use the same navigation stack and the same opened list, so the count of one left by
// the first half is the baseline for the second.
TEST_F(MucPickerTest, AForwardedMessageGoesWithTheConversationAndASharedFeedItemBackToTheFeed) {
    // A chat message to forward travels with the one-to-one conversation it opens.
    auto forwarding = KNBaseViewController::make<KNChatMucFriendsViewController>();
    const auto message = std::make_shared<KSChatMessage>();
    forwarding->setForwardMsg(message);
    show(forwarding);
    tapRow(*forwarding->tableView(), ui::IndexPath::forRow(0, 2));
    forwarding->selectedFriendsView()->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(opened.size(), 1u);
    // Comparing shared pointers checks identity: the conversation must receive this very message
    // object, not an equal copy.
    EXPECT_EQ(opened[0].forwardMsg, message);

    // A shared feed item goes back to the feed screen, which confirms the share; nothing opens.
    auto feed = KNBaseViewController::make<SharingFeed>();
    show(feed);
    auto sharing = KNBaseViewController::make<KNChatMucFriendsViewController>();
    // Two things differ from the first half: the message is a feed element, and a feed delegate is
    // set. Both are in place before OK is tapped.
    sharing->setForwardMsg(std::make_shared<KSNewsFeedBaseElement>());
    sharing->setNewsFeedDelegate(feed);
    // Pushed on top of the feed, so the feed is the screen that comes back once the picker has
    // closed.
    navigation->pushViewController(sharing, false);
    settle();
    tapRow(*sharing->tableView(), ui::IndexPath::forRow(0, 3)); // 王芳
    sharing->selectedFriendsView()->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    EXPECT_EQ(navigation->topViewController(), feed);
    EXPECT_EQ(feed->asked, std::vector<std::string>{"王芳|200000005|chat|0|1"});
    // Still the one conversation from the first half, so the share opened none of its own.
    EXPECT_EQ(opened.size(), 1u);
}

class CardDelegate : public KNChatCardMucFriendsViewControllerDelegate {
public:
    // Stores a copy of the item, so the test can read it after the picker has left the stack.
    void selectFriend(const KCFriendItem& item) override { picked.push_back(item); }
    std::vector<KCFriendItem> picked;
};

using CardPickerTest = PickersTest;

TEST_F(CardPickerTest, ThePartnerIsLeftOutAndATapReportsOneFriendAndCloses) {
    // This screen only serves as the one underneath, to show where the card picker returns to.
    auto below = KNBaseViewController::make<KNChatMucAllGroupViewController>();
    show(below);
    auto card = KNBaseViewController::make<KNChatCardMucFriendsViewController>();
    // The partner is named by a string id, while friend records hold numbers; 200000003 must still
    // match 张伟. It is set before the push, ahead of the list being shown.
    card->initWithRoomId("200000003", "张伟", false);
    auto delegate = std::make_shared<CardDelegate>();
    card->setDelegate(delegate);
    navigation->pushViewController(card, false);
    settle();
    EXPECT_EQ(namesIn(card->friendsModel()), (std::vector<std::string>{"李娜", "王芳", "张三", "?"}));
    writePicture(*window, "card_friend_picker");

    // With no chooser sections the letters start at 0, so Z is section 2 here and not 4 as in the
    // group picker.
    tapRow(*card->tableView(), ui::IndexPath::forRow(0, 2)); // 张三
    advanceBy(1);
    ASSERT_EQ(delegate->picked.size(), 1u);
    EXPECT_EQ(delegate->picked[0].uid, 200000004);
    EXPECT_EQ(delegate->picked[0].userName, "张三");
    // The test never closes the picker itself; reporting the friend is what takes it off the
    // stack.
    EXPECT_EQ(navigation->topViewController(), below);
}

TEST_F(CardPickerTest, NoFriendsShowsTheEmptyState) {
    // The fixture has already stored friends, so the list is overwritten before the picker is made
    // and reads it.
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array()));
    auto card = KNBaseViewController::make<KNChatCardMucFriendsViewController>();
    show(card);
    ASSERT_NE(card->overlayView(), nullptr);
    EXPECT_EQ(card->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(card->overlayView()->emptyText(), "没有可选的好友");
}

} // namespace

namespace {

using FriendListBaseTest = pickerstest::PickersTest;

TEST_F(FriendListBaseTest, ASurnameScrollsToItsFirstFriendAndAnOpenedBarClosesWhenTheListMoves) {
    auto picker = KNBaseViewController::make<KNChatCardMucFriendsViewController>();
    show(picker);
    auto& table = *picker->tableView();
    // Section 2 is "Z" with the surname 张 (张三, 张伟).
    const auto header =
        std::dynamic_pointer_cast<KNFriendsSectionView>(table.delegate()->viewForHeaderInSection(table, 2));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), "Z");
    EXPECT_EQ(header->countLabel()->text(), "2");
    // Buttons stand for surnames, not friends: 张三 and 张伟 share 张, so a count of 2 goes with a
    // single button.
    ASSERT_EQ(header->surnameButtons().size(), 1u);
    EXPECT_EQ(header->surnameButtons()[0]->titleForState(ui::ControlStateNormal), "张");
    // The button carries the path of the first friend with that surname, here row 0 of section 2,
    // and a tap scrolls there.
    EXPECT_EQ(header->surnameButtons()[0]->indexPath, ui::IndexPath::forRow(0, 2));

    header->surnameButtons()[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    EXPECT_EQ(picker->inTopSection(), 2);

    header->expButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(header->expButton()->open);
    // Opening a bar also makes the picker remember its header, which is how it knows what to close
    // later.
    EXPECT_EQ(picker->markedExtendSectionView(), header);
    // The scroll callback is called directly to play the start of a drag.
    picker->scrollViewWillBeginDragging(table);
    EXPECT_FALSE(header->expButton()->open);
    EXPECT_EQ(picker->markedExtendSectionView(), header) << "closed by a drag, still marked";
    // Tapped again from the closed state, so that leaving the screen has a bar to close.
    header->expButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    picker->viewWillDisappear(false);
    EXPECT_FALSE(header->expButton()->open);
    // Leaving the screen drops the mark as well as closing the bar, whereas a drag only closes it.
    EXPECT_EQ(picker->markedExtendSectionView(), nullptr);
}

} // namespace
