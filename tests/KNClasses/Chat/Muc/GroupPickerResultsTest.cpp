// The group friend picker against the room service, the room queries kept and answered by the test: a
// one-to-one chat turned into a group (the partner not offered, then invited first), participants added to a
// group whose stored members count against the limit, a failed creation without a text, and a group recommended
// to several friends.

#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "tests/KCCommon/SocketCenter/MemberChatServices.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "core/KCConfig.h"
#include "core/Pinyin.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

namespace {

// Taken from the protocol itself, so the answers built here carry the same domain as the queries
// they belong to.
const std::string kGroupDomain = KNChatMucProtocol::groupChatDomain();

// A picker's query runs through the protocol's queue into a sink that collects it in sent.
// lastQuery reads the newest one with its id, and answer feeds a reply with that id back through
// the protocol. A dialogue that would open is recorded in opened instead, so a test can follow a
// pick up to its result without a server.
class GroupPickerResultsTest : public testsupport::ScreensTest {
protected:
    // The order matters. The configuration, the member, the friends and the room service are in
    // place before the login starts the member's session; the sink is set before a test can cause
    // a query, and the service is fetched once the session exists.
    GroupPickerResultsTest() {
        testsupport::provideChatStore();
        // The pinyin map is loaded in the background. Waiting for it keeps the friends' order and
        // sections from depending on how far the loading has come.
        Pinyin::sharedInstance().waitForMap();
        auto config = std::make_shared<KCConfig>();
        config->setTalkServerAddr("talk.kelvor.com");
        KCConfig::setGlobalConfig(config);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(200000001);
        user->setSessionKey("session-picker");
        user->setUserSecretKey("secret-picker");
        base::Array friends;
        for (const auto& [uid, name] : std::vector<std::pair<int64_t, std::string>>{
                 {200000002, "李娜"}, {200000003, "张伟"}, {200000005, "王芳"}}) {
            friends.push_back(
                base::Value(base::Dictionary{{"user_id", base::Value(uid)}, {"user_name", base::Value(name)}}));
        }
        KCDataPersistenceAssistant::saveFriendList(base::Value(std::move(friends)));
        ChatModule::installRoomService();
        KSAppContext::shareAppContext()->initialForUserLogin();
        // The protocol may hand a stanza over from its own queue while the test reads the list, so
        // both sides take the mutex.
        KNChatMucProtocol::sharedInstance().setStanzaSink([this](std::string stanza) {
            std::lock_guard lock(mutex);
            sent.push_back(std::move(stanza));
        });
        // Keeps the parameters and opens nothing, so the tests can check which chat was asked for.
        KNChatPickerRoutes::setDialogueOpener(
            [this](const base::Value& params, const std::shared_ptr<KSChatMessage>&) { opened.push_back(params); });
        service = KCUserSession::serviceForTesting<KNChatMucService>();
    }
    // The screens are released first, while the session and configuration they were opened under
    // still exist. The protocol, the login and the configuration are shared objects and are put
    // back for the next test.
    ~GroupPickerResultsTest() override {
        navigation.reset();
        testsupport::restart<KNChatMucProtocol>();
        KSAppContext::shareAppContext()->resetForUserLogout();
        KCConfig::setGlobalConfig(nullptr);
    }

    // The target is a room's id when isGroup is true and the partner's id when it is false. It is
    // set together with the add-member mode before the picker goes into the window, so that its
    // view loads with both known.
    std::shared_ptr<KNChatMucFriendsViewController> openAddMember(const std::string& target, bool isGroup) {
        auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
        picker->initWithRoomId(target, "对象", isGroup);
        picker->setBAddMemeber(true);
        navigation = KNNavigationController::create(picker);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // The friends and the stored members come through the global queue and the main loop in
        // turn, so several rounds are run before the picker is laid out again.
        for (int i = 0; i < 3; ++i) {
            base::DispatchQueue::global().drain();
            runUntilIdle();
        }
        window->layoutIfNeeded();
        return picker;
    }
    // Reads the model's sections and not the table's cells, so friends scrolled out of sight are
    // included. A person without a name gives an empty text instead of being left out.
    static std::vector<std::string> offered(KNChatMucFriendsViewController& picker) {
        std::vector<std::string> names;
        for (const auto& section : picker.friendsModel().chatSectionPersons()) {
            for (const auto& person : section.personsInfo) {
                names.push_back(std::string(person.find("user_name").asString().value_or("")));
            }
        }
        return names;
    }
    // Picks the friend of that name from the list.
    static void pick(KNChatMucFriendsViewController& picker, const std::string& name) {
        // Goes through the rows section by section until a name fits, and selects through
        // checkCell, the picker's own entry for a row. With two friends of one name the first
        // would be taken.
        auto& table = *picker.tableView();
        for (int section = 0; section < table.numberOfSections(); ++section) {
            for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
                const auto path = ui::IndexPath::forRow(row, section);
                // A row has a cell only while it is visible, so each one is scrolled into view and
                // laid out before its cell is asked for.
                table.scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Top, false);
                table.layoutIfNeeded();
                const auto cell =
                    std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(table.cellForRowAtIndexPath(path));
                if (cell && cell->friendName() == name) {
                    picker.checkCell(path);
                    return;
                }
            }
        }
        // This marks the test as failed but does not stop it, so the checks after a missing friend
        // still run and may fail as well.
        ADD_FAILURE() << name << " is not offered";
    }
    // The last room query and its id.
    std::pair<std::string, uint64_t> lastQuery() {
        // The drain has to come before the lock: the sink takes the same mutex on the protocol's
        // queue, and waiting for that queue while holding the mutex would block both.
        KNChatMucProtocol::sharedInstance().moduleQueue().drain();
        std::lock_guard lock(mutex);
        if (sent.empty()) {
            // An empty text and the id 0 mean that nothing was sent. The recommendation test
            // relies on this to show that no query was made.
            return {"", 0};
        }
        std::smatch id;
        // Needs a query with a numeric id in single quotes. Without one the captured text is empty
        // and stoull throws.
        std::regex_search(sent.back(), id, std::regex("id='(\\d+)'"));
        return {sent.back(), std::stoull(id[1].str())};
    }
    // Builds the reply in its parsed form. The attributes carry the id and the type, the suffix
    // completes the namespace that tells a creation from an invitation, and extra adds further
    // top-level elements such as the new room's item.
    void answer(base::Dictionary attributes, const std::string& suffix, base::Dictionary extra = {}) {
        base::Dictionary stanza{
            {"type", base::Value("iq")},
            {"iq", base::Value(std::move(attributes))},
            {"query", base::Value(base::Dictionary{{"xmlns", base::Value("http://" + kGroupDomain + suffix)}})}};
        for (auto& [key, value] : extra) {
            stanza.set(key, value);
        }
        KNChatMucProtocol::sharedInstance().processMucStanza(base::Value(std::move(stanza)));
        // The stanza is handled on the protocol's queue and its result reaches the screen through
        // the main loop, so both are run before the method returns.
        KNChatMucProtocol::sharedInstance().moduleQueue().drain();
        runUntilIdle();
    }

    std::shared_ptr<KNChatMucService> service;
    std::shared_ptr<KNNavigationController> navigation;
    std::mutex mutex;
    // Holds the stanzas in the order of sending; the last entry is the one lastQuery reads.
    // Guarded by mutex.
    std::vector<std::string> sent;
    // One entry for each dialogue asked for, so an empty list proves that no chat was opened.
    std::vector<base::Value> opened;
};

TEST_F(GroupPickerResultsTest, AOneToOneChatBecomesAGroupWithThePartnerFirst) {
    const auto picker = openAddMember("200000003", false);
    // The partner 张伟 belongs to the new group anyway, so of the three friends the other two are
    // left to choose from.
    EXPECT_EQ(offered(*picker), (std::vector<std::string>{"李娜", "王芳"}));
    pick(*picker, "王芳");
    // Sends the button's own event, so the picker's handler runs as it would for a touch.
    picker->selectedFriendsView()->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const auto [query, id] = lastQuery();
    // Only 王芳 was picked. The partner's id still stands in the query, ahead of hers, since the
    // chat being turned into a group is with him.
    EXPECT_NE(query.find("<member>200000003</member><member>200000005</member>"), std::string::npos) << query;

    // The reply repeats the query's id, by which the protocol finds the request it belongs to. The
    // new room's id is the part of the sender before the @, and that part comes back as the uid of
    // the opened chat.
    answer(base::Dictionary{{"id", base::Value(std::to_string(id))},
                            {"type", base::Value("result")},
                            {"from", base::Value("700000003@" + kGroupDomain)}},
           "/create", base::Dictionary{{"item", base::Value(base::Dictionary{{"name", base::Value("张伟、王芳")}})}});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["uid"], base::Value("700000003"));
    EXPECT_EQ(opened[0]["name"], base::Value("张伟、王芳"));
    EXPECT_EQ(opened[0]["group"], base::Value("YES"));
}

TEST_F(GroupPickerResultsTest, StoredMembersCountAgainstTheLimitAndAnInvitationIsAnnounced) {
    auto room = std::make_shared<KNChatMucRoom>("700000004");
    room->setRoomType(1);
    service->saveMucRoom(room);
    std::vector<KNChatMucMemberPtr> members;
    // The last one left the group.
    for (int i = 0; i < 31; ++i) {
        // Indexes 0 to 30 give 31 members, and the one with index 30 has left, so 30 count. Their
        // uids start at 300000000 and match none of the friends, who therefore stay on offer.
        auto member = std::make_shared<KNChatMucMember>();
        member->setRoomId("700000004");
        member->setUid(300000000 + i);
        member->setSerialNo(i);
        member->setIsQuitted(i == 30);
        members.push_back(member);
    }
    service->saveMucMembers("700000004", members);
    const auto picker = openAddMember("700000004", true);
    EXPECT_EQ(picker->selectedFriendsView()->numberOfMembers(), 30);
    std::vector<std::string> announced;
    // Registered before the invitation is answered, so the announcement cannot be missed. Its
    // object is the room's id as text.
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        KNChatMucFriendsViewController::kNewMemberNotification,
        [&](const base::Notification& notification) { announced.push_back(*notification.objectAs<std::string>()); });
    pick(*picker, "李娜");
    picker->selectedFriendsView()->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const auto [query, id] = lastQuery();
    // The invitation names the picked friend alone. The stored members count towards the limit but
    // are not invited again.
    EXPECT_NE(query.find("/invite'><member>200000002</member>"), std::string::npos) << query;
    // A plain result without further elements is enough here: the room exists already, so there is
    // no id or name to learn from the reply.
    answer(base::Dictionary{{"id", base::Value(std::to_string(id))},
                            {"type", base::Value("result")},
                            {"from", base::Value("700000004@" + kGroupDomain)}},
           "/invite");
    // The list is compared as a whole, so a second announcement of the same room would fail too.
    EXPECT_EQ(announced, std::vector<std::string>{"700000004"});
}

// The picker is opened without a room or partner, so the two picks alone make up the new group.
TEST_F(GroupPickerResultsTest, AFailedCreationWithoutATextClosesThePanelQuietly) {
    const auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    navigation = KNNavigationController::create(picker);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    base::DispatchQueue::global().drain();
    runUntilIdle();
    pick(*picker, "李娜");
    pick(*picker, "王芳");
    picker->selectedFriendsView()->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(picker->progressHD()->labelText(), "正在创建讨论组...");
    const auto [query, id] = lastQuery();
    // The error reply brings no message to show. The picker has to manage without one, close its
    // progress panel and open no chat.
    answer(base::Dictionary{{"id", base::Value(std::to_string(id))}, {"type", base::Value("error")}}, "/create");
    advanceBy(1);
    // The panel may end by being hidden or by fading to transparent; either way it no longer
    // shows.
    EXPECT_TRUE(picker->progressHD()->isHidden() || picker->progressHD()->alpha() == 0);
    EXPECT_TRUE(opened.empty());
    // The picks stay, so OK can be pressed again.
    EXPECT_EQ(picker->selectedFriendsView()->getSelectItem().size(), 2u);
}

// The home page of the group being recommended.
class RecommendedGroupPage : public KNNavigationViewController {};

// Searches depth first and returns the first visible button with the title, or null. Hidden
// applies to the button itself and not to the views above it, so a button inside a hidden parent
// would still be found.
std::shared_ptr<ui::Button> shownAlertButton(const ui::ViewPtr& view, std::string_view title) {
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view);
        button && !button->isHidden() && button->titleForState(ui::ControlStateNormal) == std::string(title)) {
        return button;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = shownAlertButton(child, title)) {
            return found;
        }
    }
    return nullptr;
}

// Several friends get the group's card and a discussion group of them, but only once the member confirms.
TEST_F(GroupPickerResultsTest, RecommendingAGroupToSeveralFriendsMakesTheirRoomOnlyWhenConfirmed) {
    // Makes the factory give this page class for that name. The test expects the page to be on top
    // again once OK is pressed.
    KNControllerFactory::registerClass(KNControllerClass::of<RecommendedGroupPage>("KNGroupMainProfileViewController"));
    // The declining pass comes first. Both passes run the same steps up to the alert, so a
    // difference in the result comes from the answer alone.
    for (const bool confirm : {false, true}) {
        std::vector<std::string> cards;
        // Records who would receive the group's card and sends nothing. The sender refers to a
        // list that lives for one pass, so it is taken out again at the end of the pass.
        KNGroupManager::sharedInstance()->setCardSender(
            [&cards](const KSChatSession& session, std::shared_ptr<KSNameCardElement>) {
                cards.push_back(session.targetUserId);
            });
        // lastQuery looks at the newest stanza whenever it was sent, so older ones have to go
        // before an empty result can mean that this pass sent nothing.
        sent.clear();
        auto group = std::make_shared<KNGroupItem>();
        group->groupId = 800000001;
        group->groupName = "凯沃跑步群";
        const auto page = KNBaseViewController::make<RecommendedGroupPage>();
        navigation = KNNavigationController::create(page);
        window->setRootViewController(navigation);
        const auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
        picker->initWithGroup(group, true);
        // The page lies below the picker, so there is a screen to return to. Without animation the
        // picker is in place at once.
        navigation->pushViewController(picker, false);
        window->layoutIfNeeded();
        base::DispatchQueue::global().drain();
        runUntilIdle();
        window->layoutIfNeeded();
        pick(*picker, "李娜");
        pick(*picker, "王芳");
        picker->selectedFriendsView()->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        advanceBy(1);
        // OK closes the picker before the question is answered, so the alert stands over the
        // group's page.
        EXPECT_EQ(navigation->topViewController(), page);
        EXPECT_EQ(lastQuery().first, "") << "nothing is made before the member answers";

        std::shared_ptr<ui::Button> answer;
        // The alert may sit in a window of its own, so the search covers all windows of the
        // application. The first button found is kept.
        for (const auto& shown : ui::Application::sharedInstance().windows()) {
            answer = answer ? answer
                            : shownAlertButton(shown, confirm ? KVAlertView::kDoneTitle : KVAlertView::kCancelTitle);
        }
        ASSERT_NE(answer, nullptr) << confirm;
        answer->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        advanceBy(1);
        const std::string query = lastQuery().first;
        if (confirm) {
            EXPECT_NE(query.find("/create"), std::string::npos) << query;
            // The friends stand in the order in which they were picked, and the cards below go out
            // in the same order.
            EXPECT_NE(query.find("<member>200000002</member><member>200000005</member>"), std::string::npos) << query;
            EXPECT_EQ(cards, (std::vector<std::string>{"200000002", "200000005"}));
        } else {
            // Declining stops both parts: no room is created and no card is sent.
            EXPECT_EQ(query, "") << "a cancelled recommendation invites nobody";
            EXPECT_TRUE(cards.empty());
        }
        // The creation is left unanswered in this test, and no chat opens in either pass.
        EXPECT_TRUE(opened.empty());
        KNGroupManager::sharedInstance()->setCardSender(nullptr);
    }
}

} // namespace
