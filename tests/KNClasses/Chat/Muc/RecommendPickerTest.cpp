// The create-chat picker over the member's recent conversations when a feed item is shared: the rows under
// "创建新的聊天", the search by name, the share handed back to the feed screen with the conversation's kind,
// and the way on to the group friend picker.

#include "KNClasses/Chat/Muc/KNChatMucRecommendFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"
#include "tests/KNClasses/Chat/Home/MemberRooms.h"

#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

// The feed screen below the picker.
class FeedScreen : public KNNavigationViewController, public KNNewsFeedToTalkDelegate {
public:
    void switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                 const std::shared_ptr<KSChatMessage>& message) override {
        // Joins the call's values with bars so a test can compare one string: name, id, message
        // type, target type, telegraph type. A group conversation gives
        // "友700000001|700000001|muc|1|2", a single friend ends in "chat|0|1".
        asked.push_back(targetName + "|" + targetId + "|" + message->messageType() + "|" +
                        std::to_string(message->targetType()) + "|" + std::to_string(message->telType()));
    }
    std::vector<std::string> asked;
};

class RecommendPickerTest : public chathometest::ChatHomeTest {
protected:
    // Constructed after the base fixture and before SetUp runs, so it is already in place when the
    // first message is received.
    const chathometest::MemberRooms memberRooms;
    void SetUp() override {
        // Three conversations at rising times, 100, 200 and 300. The middle one is a group
        // message, which is why row 1 of the list later reports "muc" rather than "chat".
        receive(text("200000002", 100));
        receive(text("700000001", 200, "开会", true));
        receive(text("200000003", 300));
        feed = KNBaseViewController::make<FeedScreen>();
        navigation = KNNavigationController::create(feed);
        // The feed is the root and the picker is pushed above it, so a choice has a feed screen to
        // go back to.
        window->setRootViewController(navigation);
        picker = KNBaseViewController::make<KNChatMucRecommendFriendsViewController>();
        // No group is being recommended here. What the picker carries is the feed element set on
        // the next line, and the delegate that takes the choice back is the feed itself.
        picker->initWithGroup(nullptr, false);
        picker->setForwardMsg(std::make_shared<KSNewsFeedBaseElement>());
        picker->setNewsFeedDelegate(feed);
        navigation->pushViewController(picker, false);
        window->layoutIfNeeded();
        runUntilIdle();
        // A second layout pass, because the work that ran until idle may have changed what the
        // first pass laid out.
        window->layoutIfNeeded();
    }
    // A derived destructor's body runs before its members and the base fixture are destroyed, so
    // the fixture lets go of the navigation controller while the picker, the feed and the member
    // rooms still exist.
    ~RecommendPickerTest() override { navigation.reset(); }

    std::vector<std::string> names(ui::TableView& table, int section) {
        std::vector<std::string> shown;
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const auto cell = std::dynamic_pointer_cast<KSSessionFriendListTableCell>(
                table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, section)));
            shown.push_back(cell ? cell->nameLabel()->text() : "<none>");
        }
        return shown;
    }

    std::shared_ptr<FeedScreen> feed;
    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KNChatMucRecommendFriendsViewController> picker;
};

TEST_F(RecommendPickerTest, RecentConversationsSitUnderTheNewChatRow) {
    auto& table = *picker->tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    // Newest first: the messages came at 300, 200 and 100, the reverse of the order in which SetUp
    // received them.
    EXPECT_EQ(names(table, 1), (std::vector<std::string>{"友200000003", "友700000001", "友200000002"}));
    EXPECT_EQ(table.rectForHeaderInSection(1).height(), 30);
    writePicture(*window, "recommend_picker");

    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    advanceBy(1);
    EXPECT_NE(std::dynamic_pointer_cast<KNChatMucFriendsViewController>(navigation->topViewController()), nullptr);
}

TEST_F(RecommendPickerTest, AChosenConversationGoesBackToTheFeedWithItsKind) {
    auto& table = *picker->tableView();
    // Section 1 holds the conversations, and its row 1 is the one received at time 200, the group
    // 700000001.
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(1, 1));
    advanceBy(1);
    EXPECT_EQ(navigation->topViewController(), feed);
    ASSERT_EQ(feed->asked.size(), 1u);
    EXPECT_EQ(feed->asked[0], "友700000001|700000001|muc|1|2");
}

TEST_F(RecommendPickerTest, TheSearchKeepsConversationsWhoseNameHoldsTheText) {
    const auto& bar = picker->searchBar();
    // "0000" occurs in all three names, so nothing is filtered out yet. The next text, "友2000",
    // begins with the character that the names have and the ids lack, and it drops 友700000001.
    picker->textDidChange(*bar, "0000");
    EXPECT_EQ(picker->searchResultCount(), 3);
    picker->textDidChange(*bar, "友2000");
    auto& results = *picker->resultTableView();
    EXPECT_FALSE(results.isHidden());
    EXPECT_EQ(names(results, 0), (std::vector<std::string>{"友200000003", "友200000002"}));
    // The results table has its conversations in section 0, unlike the main table. Row 1 is
    // therefore 友200000002, whose share is that of a single friend.
    results.delegate()->didSelectRowAtIndexPath(results, ui::IndexPath::forRow(1, 0));
    advanceBy(1);
    ASSERT_EQ(feed->asked.size(), 1u);
    EXPECT_EQ(feed->asked[0], "友200000002|200000002|chat|0|1");

    // Nothing found: one row that chooses nothing.
    picker->textDidChange(*bar, "没有的人");
    EXPECT_EQ(results.numberOfRowsInSection(0), 1);
    EXPECT_EQ(names(results, 0), std::vector<std::string>{"<none>"});
    results.delegate()->didSelectRowAtIndexPath(results, ui::IndexPath::forRow(0, 0));
    advanceBy(1);
    // The count is still 1 from the earlier choice of 友200000002.
    EXPECT_EQ(feed->asked.size(), 1u) << "the empty row chooses nothing";
}

} // namespace

namespace {

// The home page of the location-based group being recommended.
class GroupPage : public KNNavigationViewController {};

// Searches depth first, the view itself before its children. The hidden test applies to the
// candidate alone: a hidden view is passed over but its children are still visited. T has to be
// named by the caller, since it cannot be deduced from a lambda.
template <class T> std::shared_ptr<T> shownView(const ui::ViewPtr& view, const std::function<bool(T&)>& matches) {
    if (auto found = std::dynamic_pointer_cast<T>(view); found && !found->isHidden() && matches(*found)) {
        return found;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = shownView<T>(child, matches)) {
            return found;
        }
    }
    return nullptr;
}

// Goes through the application's windows rather than the fixture's own, because an alert or a HUD
// may be shown in a separate window.
template <class T> std::shared_ptr<T> anywhere(const std::function<bool(T&)>& matches) {
    for (const auto& window : ui::Application::sharedInstance().windows()) {
        if (auto found = shownView<T>(window, matches)) {
            return found;
        }
    }
    return nullptr;
}

class RecommendGroupTest : public chathometest::ChatHomeTest {
protected:
    const chathometest::MemberRooms memberRooms;
    void SetUp() override {
        // The cards are recorded rather than sent.
        KNGroupManager::sharedInstance()->setCardSender(
            [this](const KSChatSession& session, std::shared_ptr<KSNameCardElement> card) {
                // Absent card fields become empty text between the bars, so a missing value shows
                // up as a mismatch in the comparison.
                cards.push_back(session.targetUserId + "|" + std::to_string(session.telegraphType) + "|" +
                                card->nameCardUserId.value_or("") + "|" + card->nameCardUserName.value_or("") + "|" +
                                card->nameCardType.value_or("") + "|" + card->nameCardSubType.value_or(""));
            });
        receive(text("200000002", 100));
        // This conversation has the same number as the group recommended below, 800000001, which
        // is what lets the test see it left out.
        receive(text("800000001", 200, "群聊", true));
        // Registers GroupPage under the name of the group's home page. The last test shows that a
        // choice has no effect when no such page lies below the picker.
        KNControllerFactory::registerClass(KNControllerClass::of<GroupPage>("KNGroupMainProfileViewController"));
        group = std::make_shared<KNGroupItem>();
        group->groupId = 800000001;
        group->groupName = "凯沃跑步群";
        page = KNBaseViewController::make<GroupPage>();
        navigation = KNNavigationController::create(page);
        window->setRootViewController(navigation);
        picker = KNBaseViewController::make<KNChatMucRecommendFriendsViewController>();
        picker->initWithGroup(group, true);
        navigation->pushViewController(picker, false);
        window->layoutIfNeeded();
        runUntilIdle();
        window->layoutIfNeeded();
    }
    ~RecommendGroupTest() override {
        navigation.reset();
        // The sender captured this fixture and the manager is a shared instance that outlives it,
        // so the callback must be cleared before the fixture's cards are destroyed.
        KNGroupManager::sharedInstance()->setCardSender(nullptr);
    }

    KNGroupItemPtr group;
    std::vector<std::string> cards;
    std::shared_ptr<GroupPage> page;
    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KNChatMucRecommendFriendsViewController> picker;
};

TEST_F(RecommendGroupTest, TheGroupsOwnConversationIsLeftOutAndAChoiceAsksBeforeTheCardGoes) {
    auto& table = *picker->tableView();
    // Two conversations were received and one belongs to the group, which leaves 2 - 1 = 1. An
    // ASSERT, because row 0 is selected next.
    ASSERT_EQ(table.numberOfRowsInSection(1), 1) << "the group's own conversation is not offered";
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 1));
    advanceBy(1);
    // The picker has already closed when the question is looked for: the question stands over the
    // group page.
    EXPECT_EQ(navigation->topViewController(), page);
    const auto question = anywhere<ui::Label>([](ui::Label& label) { return label.text() == "确定推荐该群给好友？"; });
    ASSERT_NE(question, nullptr);
    const auto confirm = anywhere<ui::Button>([](ui::Button& button) {
        return button.titleForState(ui::ControlStateNormal) == std::optional<std::string>("确定");
    });
    ASSERT_NE(confirm, nullptr);
    confirm->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(0.5);
    EXPECT_NE(anywhere<ui::HUD>([](ui::HUD& hud) { return hud.labelText() == "发送成功，请等待对方确认"; }), nullptr);
    // Sent to 200000002 with telegraph type 1. The numeric groupId 800000001 arrives as the card's
    // user id in text form, followed by the group's name.
    EXPECT_EQ(cards, std::vector<std::string>{"200000002|1|800000001|凯沃跑步群|100|1"});
}

TEST_F(RecommendGroupTest, WithoutTheGroupPageBelowAChoiceDoesNothing) {
    // Replaces the stack from SetUp with one whose root is the picker, so nothing lies beneath it.
    navigation = KNNavigationController::create(picker);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    auto& table = *picker->tableView();
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 1));
    advanceBy(1);
    EXPECT_EQ(navigation->topViewController(), picker);
    EXPECT_EQ(anywhere<ui::Label>([](ui::Label& label) { return label.text() == "确定推荐该群给好友？"; }), nullptr);
    // Neither a question nor a card: the choice stops before the confirmation step.
    EXPECT_TRUE(cards.empty());
}

} // namespace
