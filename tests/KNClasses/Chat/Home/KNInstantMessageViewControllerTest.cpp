// The chat home: its three tabs and their action buttons, the shell's operations, the return to the session
// list, and the friend search with its kind switch, result rows and empty row.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"
#include "tests/KNClasses/Chat/Home/MemberRooms.h"

#include "KNClasses/Chat/Home/KNChatFriendItemCell.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupListViewController.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "platform/base/DispatchQueue.h"

namespace chathometest {
namespace {

// Each test prepares its stored state first, then calls show(), which puts a fresh home into a
// navigation controller in the window. Taps, text and notifications then drive the screen, and the
// tests read the outcome from its accessors once the queued work has run.
class ChatHomeScreenTest : public ChatHomeTest {
protected:
    // Being a member, it is constructed after the base class and before the constructor body, so
    // the room service and the chat engine are registered before a test body can open a screen
    // that asks for them.
    const chathometest::MemberRooms memberRooms;
    // The signed-in member met the group tab's creation guide before (GroupTabTest shows it).
    ChatHomeScreenTest() {
        // The count is a shared setting that outlives a test. Setting it to 1 for each fixture
        // keeps the guide from depending on which test ran earlier.
        FeatureIntroManager::sharedInstance().resetFeatureItemShowedNumWithKey(KNLBSGroupListViewController::kGuideKey,
                                                                               1);
    }
    // This body runs before the base destructor, so the fixture lets go of its controllers while
    // the base's window and services are still there.
    ~ChatHomeScreenTest() override {
        navigation.reset();
        home.reset();
    }
    // State that the screen reads while loading, such as stored friends or received messages, has
    // to be in place before this call. Layout comes before the idle run so that the views have
    // their frames when a test taps them.
    void show() {
        home = KNBaseViewController::make<KNInstantMessageViewController>();
        navigation = KNNavigationController::create(home);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        runUntilIdle();
    }
    // Sends the touch to the view's centre in window coordinates instead of calling a button's
    // action, so the touch has to find its way to the button as a member's would.
    void tap(const ui::View& view) {
        input().tap(view.convertPointTo(view.bounds().center(), nullptr));
        runUntilIdle();
    }
    // The checks run in this order so that a missing pane, or one whose view was not loaded yet,
    // counts as not shown without its view being asked for.
    bool shown(const std::shared_ptr<ui::ViewController>& pane) {
        return pane && pane->isViewLoaded() && !pane->view()->isHidden();
    }
    // 王小明's friends as a fresh stored copy, so the friend model reads them without a request.
    void storeFriends() {
        base::Array list;
        // The third id is 2^32 + 101, so it does not fit in 32 bits: code that narrowed it would
        // see 101 and lose the friend.
        for (const auto& [id, name] :
             {std::pair<int64_t, const char*>{200000002, "李娜"}, {200000003, "张伟"}, {4294967397, "赵敏"}}) {
            list.push_back(base::Value(base::Dictionary{{"user_id", base::Value(id)},
                                                        {"user_name", base::Value(std::string(name))},
                                                        {"network", base::Value(std::string("凯沃大学"))}}));
        }
        KCDataPersistenceAssistant::saveFriendList(base::Value(std::move(list)));
        // The list and the time of its update are two separate entries. Both are written, since
        // the time is what makes the copy count as fresh.
        KCDataPersistenceAssistant::saveFriendsListUpdateTimestamp(
            base::Value(base::Date::now().timeIntervalSince1970()));
    }
    // Work on the global queue can post back to the main loop, which can start more work on the
    // queue. Draining the two in turn, four times, follows such a chain over several hops; one
    // round would stop after the first.
    void settleWorkers() {
        for (int i = 0; i < 4; ++i) {
            base::DispatchQueue::global().drain();
            runUntilIdle();
        }
    }

    std::shared_ptr<KNInstantMessageViewController> home;
    std::shared_ptr<KNNavigationController> navigation;
};

// Walks from the sessions to the friends, back by notification, on to the groups and out through
// the friend tab. The action button goes with the tab: start a chat for sessions, add a friend for
// friends, create a group for groups.
TEST_F(ChatHomeScreenTest, TabsSwitchPanesAndActionButtonsAndAReturnShowsTheSessions) {
    storeFriends();
    // Received before the screen exists, so the count of 1 below shows that the list picks up
    // conversations that were already there.
    receive(text("200000002", 1000, "我在门口等你"));
    show();
    EXPECT_TRUE(home->isShowSessionList());
    EXPECT_FALSE(home->startChatBtn()->isHidden());
    EXPECT_EQ(home->sessionListController()->sessionCount(), 1);
    writePicture(*window, "chat_home_sessions");

    tap(*home->friendBtn());
    // The friend list is loaded through the global queue, so the pane's three friends can be
    // counted only after the workers have settled.
    settleWorkers();
    EXPECT_EQ(home->tabSelection(), KNInstantMessageViewController::kFriendTab);
    EXPECT_FALSE(home->isShowSessionList());
    ASSERT_TRUE(shown(home->friendListController()));
    EXPECT_FALSE(home->addFriendBtn()->isHidden());
    EXPECT_TRUE(home->startChatBtn()->isHidden());
    EXPECT_EQ(home->friendListController()->friendsModel()->allFriendsList().size(), 3u);
    writePicture(*window, "chat_home_friends");

    // A chat push brings the sessions back; on the session tab it changes nothing.
    base::NotificationCenter::defaultCenter().post(KNInstantMessageViewController::kShowSessionListNotification);
    runUntilIdle();
    EXPECT_TRUE(home->isShowSessionList());
    EXPECT_FALSE(shown(home->friendListController()));

    tap(*home->lbsGroupBtn());
    EXPECT_EQ(home->tabSelection(), KNInstantMessageViewController::kGroupTab);
    EXPECT_FALSE(home->createGroupBtn()->isHidden());
    // The one search bar serves more than one tab, so switching tabs has to change its placeholder
    // as well as the pane.
    EXPECT_EQ(home->findFriendsBar()->placeholder(), KNInstantMessageViewController::kGroupPlaceholder);
    writePicture(*window, "chat_home_groups");

    // Leaving on the friend tab and coming back shows the sessions.
    tap(*home->friendBtn());
    // False means the screen is leaving and true that it is coming back. Each begin needs its
    // matching end; the two pairs play a full disappearance and return without another screen
    // being pushed.
    home->beginAppearanceTransition(false, false);
    home->endAppearanceTransition();
    home->beginAppearanceTransition(true, false);
    home->endAppearanceTransition();
    EXPECT_EQ(home->tabSelection(), KNInstantMessageViewController::kSessionTab);
    EXPECT_TRUE(home->isShowSessionList());
}

// The request is remembered rather than carried out at once: the session tab is still selected
// after the notification, and the group tab is selected once the screen has left and appeared
// again.
TEST_F(ChatHomeScreenTest, TheGroupTabOpensAtTheNextAppearanceAfterTheShellAsks) {
    show();
    base::NotificationCenter::defaultCenter().post(KNInstantMessageViewController::kShowGroupNotification);
    runUntilIdle();
    EXPECT_EQ(home->tabSelection(), KNInstantMessageViewController::kSessionTab);
    home->beginAppearanceTransition(false, false);
    home->endAppearanceTransition();
    home->beginAppearanceTransition(true, false);
    home->endAppearanceTransition();
    EXPECT_EQ(home->tabSelection(), KNInstantMessageViewController::kGroupTab);
}

// One search from focus to cancel: focus swaps the bottom view for the search view, two texts give
// matches and then none, and cancelling puts the bottom view back.
TEST_F(ChatHomeScreenTest, FriendSearchListsMatchesOrTheEmptyRowAndClearingHidesIt) {
    storeFriends();
    show();
    home->findFriendsBar()->becomeFirstResponder();
    runUntilIdle();
    ASSERT_TRUE(home->searchView());
    EXPECT_FALSE(home->searchView()->isHidden());
    EXPECT_TRUE(home->bottomView()->isHidden());
    EXPECT_EQ(home->searchtype(), KNInstantMessageViewController::kSearchFriends);
    // The search runs over the loaded friends, so loading has to finish before a text is set;
    // otherwise the number of matches would depend on the workers' timing.
    settleWorkers();

    home->findFriendsBar()->setText("zh");
    runUntilIdle();
    const auto& table = home->searchTable();
    ASSERT_FALSE(table->isHidden());
    ASSERT_EQ(table->numberOfRowsInSection(0), 2) << "张伟 and 赵敏 by their pinyin";
    // Laying out first gives the table its visible rows, so that the cell asked for next exists.
    window->layoutIfNeeded();
    const auto first =
        std::dynamic_pointer_cast<KNChatFriendItemCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLabel()->text(), "张伟");
    EXPECT_EQ(first->nameLabel()->frame().x(), KNChatFriendItemCell::kSearchPadding + 43);
    writePicture(*window, "chat_home_search");

    home->findFriendsBar()->setText("王");
    runUntilIdle();
    // This single row is not a match. No stored friend has 王 in the name, and the member 王小明 is
    // not in his own list, so the table holds one row that carries the message.
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    window->layoutIfNeeded();
    const auto empty = table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(empty);
    ASSERT_FALSE(empty->contentView()->subviews().empty());
    const auto label = std::dynamic_pointer_cast<ui::Label>(empty->contentView()->subviews().back());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), KNInstantMessageViewController::kNoResultText);

    home->findFriendsBar()->setText("");
    runUntilIdle();
    EXPECT_TRUE(table->isHidden());
    EXPECT_TRUE(home->friendsModel()->searchResult().empty());

    // Calls the bar's delegate method directly. It has to undo what the focus did: the search kind
    // goes back to none and the bottom view returns.
    home->searchBarCancelButtonClicked(*home->findFriendsBar());
    EXPECT_EQ(home->searchtype(), KNInstantMessageViewController::kSearchNone);
    EXPECT_FALSE(home->bottomView()->isHidden());
}

} // namespace
} // namespace chathometest
