// The discussion group's info page and its contact row over a signed-in member's stored group: the grid with
// the member first and those who left out, the conversation it opens, a failed member query, and the row's
// composed head and taps.

#include "KNClasses/Chat/Home/KSGroupImageView.h"
#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Muc/KNChatMucRoomInfoViewController.h"
#include "KNClasses/Chat/Muc/KNChatMucRoomTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucAllGroupViewController.h"
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/KCConfig.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The signed-in member's id. The stored groups use it too, so the screens can tell this member
// from the others.
constexpr int64_t kMe = 200000001;

class RoomScreensTest : public testsupport::ScreensTest {
protected:
    // The order matters: the server address, the member's keys and the room service are set up
    // before the login starts, and the service is fetched after it. The talk address comes back in
    // the tests as part of the room address and as the opened conversation's domain.
    RoomScreensTest() {
        auto config = std::make_shared<KCConfig>();
        config->setTalkServerAddr("talk.kelvor.com");
        KCConfig::setGlobalConfig(config);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(kMe);
        user->setSessionKey("session-rooms");
        user->setUserSecretKey("secret-rooms");
        ChatModule::installRoomService();
        KSAppContext::shareAppContext()->initialForUserLogin();
        // Room queries are kept, not sent: nothing answers them unless a test does.
        KNChatMucProtocol::sharedInstance().setStanzaSink([this](std::string stanza) {
            // The sink is called from the protocol's module queue while the test reads from its
            // own thread, hence the lock.
            std::lock_guard lock(mutex);
            sent.push_back(std::move(stanza));
        });
        KNChatPickerRoutes::setDialogueOpener(
            [this](const base::Value& params, const std::shared_ptr<KSChatMessage>& message) {
                // The two vectors grow together, so opened[i] and forwarded[i] belong to the same
                // call.
                opened.push_back(params);
                forwarded.push_back(message);
            });
        service = KCUserSession::serviceForTesting<KNChatMucService>();
    }
    ~RoomScreensTest() override {
        navigation.reset();
        // The stanza sink captured this fixture, so the protocol is restarted while the mutex and
        // the vector it writes to still exist. Logout follows, and the global config goes last
        // because it was set first.
        testsupport::restart<KNChatMucProtocol>();
        KSAppContext::shareAppContext()->resetForUserLogout();
        KCConfig::setGlobalConfig(nullptr);
    }

    // A group of nine members still in it, the signed-in member stored last, and one who left.
    void storeGroup() {
        auto room = std::make_shared<KNChatMucRoom>("700000009");
        room->setRoomName("周末约饭");
        // Type 1 makes it a discussion group, which the group chooser lists and the location group
        // chooser leaves out.
        room->setRoomType(1);
        service->saveMucRoom(room);
        std::vector<KNChatMucMemberPtr> members;
        int32_t position = 0;
        // Ten entries: nine people still in the group and 200000010, who has left. Tests that
        // expect 9 members or "(9)" depend on this balance.
        const std::vector<std::pair<int64_t, std::string>> people{
            {200000002, "李娜"}, {200000003, "张伟"}, {200000004, "张三"}, {200000005, "王芳"},     {200000006, "赵敏"},
            {200000007, "刘洋"}, {200000008, "陈静"}, {200000009, "杨帆"}, {200000010, "离开的人"}, {kMe, "王小明"}};
        for (const auto& [uid, name] : people) {
            auto member = std::make_shared<KNChatMucMember>();
            member->setRoomId("700000009");
            member->setUid(uid);
            member->setName(name);
            // The signed-in member gets an empty head address; the others get one built from their
            // id, such as ".../head/200000002.jpg".
            member->setHeadUrl(uid == kMe ? "" : "http://img.kelvor.test/head/" + std::to_string(uid) + ".jpg");
            member->setIsQuitted(uid == 200000010);
            // Serial numbers follow the list, 0 for 李娜 up to 9 for the signed-in member. The
            // grid's expected order is derived from them.
            member->setSerialNo(position++);
            members.push_back(member);
        }
        service->saveMucMembers("700000009", members);
    }
    // Builds the page through the controller factory, by class name and a parameter dictionary,
    // the way a route would, and makes it the root of a new navigation controller. Works with or
    // without storeGroup before it; the latter gives the page without cards.
    std::shared_ptr<KNChatMucRoomInfoViewController> openInfo() {
        ChatModule::installRooms();
        auto screen = std::dynamic_pointer_cast<KNChatMucRoomInfoViewController>(
            KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
                "KNChatMucRoomInfoViewController", std::string(KNControllerInitInfo::kInitWithParams),
                base::Array{base::Value(
                    base::Dictionary{{"roomId", base::Value("700000009")}, {"roomName", base::Value("旧名字")}})},
                0)));
        // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_NE(screen, nullptr);
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        runUntilIdle();
        window->layoutIfNeeded();
        return screen;
    }
    // Whether a window shows a label with the text (alerts sit in windows of their own).
    static bool labelShown(const std::string& text) {
        // Held in a std::function and captured by reference so that the lambda can call itself.
        std::function<bool(const ui::View&)> find = [&](const ui::View& view) {
            if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text() == text) {
                // A hidden label with the right text yields false, but the caller's loop then goes
                // on to the next sibling, so a visible one elsewhere is still found.
                return !view.isHidden();
            }
            for (const auto& child : view.subviews()) {
                if (find(*child)) {
                    return true;
                }
            }
            return false;
        };
        for (const auto& shown : ui::Application::sharedInstance().windows()) {
            if (find(*shown)) {
                return true;
            }
        }
        return false;
    }
    // Drains the module queue first, so that queries already queued have reached the sink. The
    // lock must come after the drain: the sink takes the same mutex, and waiting for the queue
    // while holding it would leave both sides stuck.
    size_t sentCount() {
        KNChatMucProtocol::sharedInstance().moduleQueue().drain();
        std::lock_guard lock(mutex);
        return sent.size();
    }

    std::shared_ptr<KNChatMucService> service;
    std::shared_ptr<KNNavigationController> navigation;
    // Guards sent, which the sink fills from the module queue.
    std::mutex mutex;
    std::vector<std::string> sent;
    std::vector<base::Value> opened;
    std::vector<std::shared_ptr<KSChatMessage>> forwarded;
};

TEST_F(RoomScreensTest, TheInfoPageShowsTheMembersStillInTheGroupWithTheMemberFirst) {
    storeGroup();
    const auto screen = openInfo();
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> names;
    for (const auto& member : screen->shownMembers()) {
        names.push_back(member->name());
    }
    // Without the one who left, 李娜 is stored first and the signed-in member ninth. The expected
    // order is what exchanging those two gives: 王小明 moves to the front, 李娜 to the end, and the
    // seven between keep their places.
    EXPECT_EQ(names,
              (std::vector<std::string>{"王小明", "张伟", "张三", "王芳", "赵敏", "刘洋", "陈静", "杨帆", "李娜"}));
    // Nine cards take three rows of 96 plus a margin of 10, so 298. Without members the same sum
    // is 0 * 96 + 10 = 10, the height the page without a stored group is tested for.
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 3 * 96 + 10);
    EXPECT_EQ(screen->membersView()->subviews().size(), 9u);
    // Each appearance asks the server for the member list.
    EXPECT_EQ(sentCount(), 1u);
    // The room address is the room id, "@muc." and the talk server address set in the constructor.
    EXPECT_NE(sent[0].find("700000009@muc.talk.kelvor.com"), std::string::npos);
    writePicture(*window, "room_info");

    ASSERT_NE(screen->goChatButton(), nullptr);
    screen->goChatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(opened.size(), 1u);
    // The conversation takes the name the page was opened with.
    EXPECT_EQ(opened[0], base::Value(base::Dictionary{{"uid", base::Value("700000009")},
                                                      {"name", base::Value("旧名字")},
                                                      {"group", base::Value("YES")},
                                                      {"domain", base::Value("talk.kelvor.com")}}));
}

TEST_F(RoomScreensTest, AnUnansweredMemberQueryAlertsOverTheStoredGrid) {
    storeGroup();
    const auto screen = openInfo();
    // Another group's failed query is not this page's.
    auto other = std::make_shared<KNChatMucNotification>(KNChatMucNotification::Kind::DidQueryMember);
    // Posted under the same notification name the page's own query uses, so the room id is what
    // sets it apart from 700000009.
    other->roomId = "700000010";
    other->isError = true;
    other->errorDescription = "别的群出错";
    base::NotificationCenter::defaultCenter().post(other->name(), other);
    // Lets pending work finish before checking that no alert is there; otherwise an alert still
    // waiting to be shown would go unnoticed.
    runUntilIdle();
    EXPECT_FALSE(labelShown("别的群出错"));
    // The query's timer starts when the module queue sends it; the clock must not move before that.
    KNChatMucProtocol::sharedInstance().moduleQueue().drain();
    // Long enough for the query to time out. The timeout passes through the module queue, so that
    // is drained before the main queue runs until idle and the alert can appear.
    advanceBy(21);
    KNChatMucProtocol::sharedInstance().moduleQueue().drain();
    runUntilIdle();
    EXPECT_TRUE(labelShown("请求超时"));
    // The failed query leaves the nine stored members on the page.
    EXPECT_EQ(screen->shownMembers().size(), 9u);
}

TEST_F(RoomScreensTest, WithoutAStoredGroupThePageHasNoCards) {
    // storeGroup is not called, so the page knows the room id and name from its parameters but
    // finds no members.
    const auto screen = openInfo();
    EXPECT_TRUE(screen->shownMembers().empty());
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 10);
}

TEST_F(RoomScreensTest, TheGroupChooserListsDiscussionGroupsAndOpensOneWithTheForwardedMessage) {
    storeGroup();
    // Three rooms are now stored: 700000009 with nine present members, this one with the signed-in
    // member alone, and a location group that the chooser must leave out.
    auto lone = std::make_shared<KNChatMucRoom>("700000010");
    lone->setRoomName("只有我");
    lone->setRoomType(1);
    service->saveMucRoom(lone);
    auto me = std::make_shared<KNChatMucMember>();
    me->setRoomId("700000010");
    me->setUid(kMe);
    service->saveMucMembers("700000010", {me});
    auto campus = std::make_shared<KNChatMucRoom>("700000011");
    campus->setRoomName("凯沃校园群");
    campus->setRoomType(KNChatMucRoom::kLocationGroupType);
    service->saveMucRoom(campus);

    auto chooser = KNBaseViewController::make<KNChatMucAllGroupViewController>();
    const auto message = std::make_shared<KSChatMessage>();
    chooser->setMessageToForward(message);
    navigation = KNNavigationController::create(chooser);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    runUntilIdle();
    window->layoutIfNeeded();
    std::vector<std::string> names;
    for (const auto& room : chooser->mucRooms()) {
        names.push_back(room->roomName());
    }
    // Sorted so that the check does not depend on the order in which the service returns rooms.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"只有我", "周末约饭"}));
    EXPECT_TRUE(chooser->emptyView()->isHidden());
    auto& table = *chooser->tableView();
    // The list has two rooms, so finding this one's row also gives the other's: 1 - loneRow.
    int loneRow = chooser->mucRooms()[0]->roomId() == "700000010" ? 0 : 1;
    const auto row = std::dynamic_pointer_cast<KNChatMucAllGroupTableViewCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(loneRow, 0)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->countLabel()->text(), "(1)");
    const auto group = std::dynamic_pointer_cast<KNChatMucAllGroupTableViewCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(1 - loneRow, 0)));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->countLabel()->text(), "(9)") << "the member who left is not counted";
    writePicture(*window, "group_chooser");

    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(loneRow, 0));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["uid"], base::Value("700000010"));
    EXPECT_EQ(opened[0]["group"], base::Value("YES"));
    // Compares pointers: the very message given to the chooser reaches the conversation, not a
    // copy of it.
    EXPECT_EQ(forwarded[0], message);
}

TEST_F(RoomScreensTest, TheLocationGroupChooserListsGroupRoomsAndNeverTheRecommendedGroupsOwn) {
    storeGroup();
    for (const auto& [id, name] :
         {std::pair<const char*, const char*>{"7001", "北大校友群"}, {"7006", "中关村创业群"}}) {
        auto room = std::make_shared<KNChatMucRoom>(id);
        room->setRoomName(name);
        room->setRoomType(KNChatMucRoom::kLocationGroupType);
        service->saveMucRoom(room);
    }
    // Shows a chooser as the root of a fresh navigation controller, lets it load, and returns its
    // room names sorted. The earlier chooser's navigation controller is released by the
    // assignment, so each call starts from a new stack.
    const auto open = [&](std::shared_ptr<KNChatMucAllLBSGroupViewController> chooser) {
        navigation = KNNavigationController::create(chooser);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        runUntilIdle();
        std::vector<std::string> names;
        for (const auto& room : chooser->mucRooms()) {
            names.push_back(room->roomName());
        }
        std::sort(names.begin(), names.end());
        return names;
    };

    // Forwarding: every group room, and no discussion group; a choice opens the room's conversation.
    auto forwarding = KNBaseViewController::make<KNChatMucAllLBSGroupViewController>();
    const auto message = std::make_shared<KSChatMessage>();
    forwarding->setMessageToForward(message);
    EXPECT_EQ(open(forwarding), (std::vector<std::string>{"中关村创业群", "北大校友群"}));
    EXPECT_EQ(forwarding->navBar()->title(), "选择群");
    writePicture(*window, "location_group_chooser");
    auto& table = *forwarding->tableView();
    // Found by id because the room order is not fixed by the test. The same row number is used
    // again for the sharing chooser further down, which lists the same stored rooms.
    const int row = forwarding->mucRooms()[0]->roomId() == "7006" ? 0 : 1;
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(row, 0));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["uid"], base::Value("7006"));
    EXPECT_EQ(forwarded[0], message);

    // A feed item goes back to the feed screen below, which asks before sending it into the chosen group.
    struct FeedScreen : KNNavigationViewController, KNNewsFeedToTalkDelegate {
        void switchToFeedToTalkAlert(const std::string& name, const std::string& id,
                                     const std::shared_ptr<KSChatMessage>& message) override {
            // The test passes a plain feed element, so "muc|1|2" in the result shows that the kind
            // of the chosen conversation was put on the message before this call.
            asked.push_back(name + "|" + id + "|" + message->messageType() + "|" +
                            std::to_string(message->targetType()) + "|" + std::to_string(message->telType()));
        }
        std::vector<std::string> asked;
    };
    const auto feed = KNBaseViewController::make<FeedScreen>();
    auto sharing = KNBaseViewController::make<KNChatMucAllLBSGroupViewController>();
    sharing->setMessageToForward(std::make_shared<KSNewsFeedBaseElement>());
    sharing->setNewsFeedDelegate(feed);
    open(sharing);
    // open() made the chooser the root. Here the feed is placed beneath it, so that the choice has
    // a screen to return to.
    navigation->setViewControllers({feed, sharing}, false);
    runUntilIdle();
    auto& shared = *sharing->tableView();
    shared.delegate()->didSelectRowAtIndexPath(shared, ui::IndexPath::forRow(row, 0));
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), feed);
    EXPECT_EQ(feed->asked, (std::vector<std::string>{"中关村创业群|7006|muc|1|2"}));
    // Still 1, from the forwarding choice above.
    EXPECT_EQ(opened.size(), 1u) << "no conversation opens for a feed item";

    // Recommending 中关村创业群 leaves its own room out.
    auto recommending = KNBaseViewController::make<KNChatMucAllLBSGroupViewController>();
    auto group = std::make_shared<KNGroupItem>();
    // The group's number 7006 corresponds to the stored room id "7006", so of the two location
    // rooms just 7001 remains.
    group->groupId = 7006;
    recommending->initWithGroupItem(group, true);
    EXPECT_EQ(open(recommending), (std::vector<std::string>{"北大校友群"}));

    // Without any group room the empty view says so.
    for (const auto& room : service->loadMucRooms()) {
        // Deletes the location rooms and keeps the discussion group 700000009, so the empty view
        // below appears although a group is still stored.
        if (room->roomType() == KNChatMucRoom::kLocationGroupType) {
            service->deleteMucRoom(room);
        }
    }
    auto none = KNBaseViewController::make<KNChatMucAllLBSGroupViewController>();
    EXPECT_TRUE(open(none).empty());
    EXPECT_FALSE(none->emptyView()->isHidden());
}

// Records the room id under the tap that was reported, heads and conversation button apart, so a
// test can see that neither tap is taken for the other.
class RoomRowDelegate : public chatMucRoomTableItemCellDelegate {
public:
    void mucHeadImageButtonAction(const KNChatMucRoomPtr& room) override { heads.push_back(room->roomId()); }
    void mucChatButtonAction(const KNChatMucRoomPtr& room) override { chats.push_back(room->roomId()); }
    std::vector<std::string> heads, chats;
};

TEST_F(RoomScreensTest, TheContactRowComposesTheOthersHeadsAndReportsItsTaps) {
    storeGroup();
    auto row = KNChatMucRoomTableItemCell::create("room");
    row->setFrame(gfx::Rect(0, 20, 320, KNChatMucRoomTableItemCell::kRowHeight));
    auto delegate = std::make_shared<RoomRowDelegate>();
    row->setDelegate(delegate);
    row->setObject(service->loadMucRoom("700000009", false));
    // The row has to be in the window, since the tap further down is given in window coordinates.
    window->addSubview(row);
    window->layoutIfNeeded();
    EXPECT_EQ(row->nameLabel()->text(), "周末约饭");
    EXPECT_EQ(row->chatButton()->frame(), gfx::Rect(220, 3, 58, 45));
    // The others' heads, as a group head of four of them shows them.
    auto four = KSGroupImageView::create(gfx::Rect(10, 8, 35, 35));
    // A reference image with four heads. The addresses are placeholders, because the comparison
    // below is by number of subviews and not by picture.
    four->setHeadUrls({"a", "b", "c", "d"}, gfx::Rect(10, 8, 35, 35));
    // Eight others are still in the group, yet the row's head must have as many subviews as one
    // made from four.
    EXPECT_EQ(row->headImageView()->subviews().size(), four->subviews().size());
    row->chatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The button's action is sent directly, while the head is touched through simulated input.
    // (17, 17) is about the middle of a 35 by 35 head, converted to window coordinates by passing
    // nullptr.
    input().tap(row->headImageView()->convertPointTo({17, 17}, nullptr));
    advanceBy(0.5);
    // One entry in each vector: both taps arrived once, with the id of the row's room.
    EXPECT_EQ(delegate->chats, std::vector<std::string>{"700000009"});
    EXPECT_EQ(delegate->heads, std::vector<std::string>{"700000009"});
    writePicture(*row, "room_contact_row");
}

} // namespace
