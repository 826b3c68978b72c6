// The chat information of a conversation: which tiles a group's grid shows (full at 100 stored records,
// quitted ones counted, the delete tile for the creator only), the creator's kick mode entered and left by
// taps and surviving a rebuild, kicks and quits sent to the room service with their replies, saving to the
// contact list, and the push switch of a one-to-one chat against the stand-in.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"
#include "tests/KNClasses/Chat/Home/MemberRooms.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Chat/Home/KNChatMucSettingViewController.h"
#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Notice/KNChatNotifyWindow.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"

#include "platform/net/Reachability.h"
#include "platform/ui/Label.h"

#include <cstdlib>
#include <functional>
#include <mutex>

namespace chathometest {
namespace {

using Tile = KNChatMemberInfoView;

// Each test fills the room store or the friends cache, opens the screen over a plain root and then
// taps it or sends control events. Group actions leave as stanzas caught by a sink, and their
// replies are posted as notifications, so a test decides when and how the service answers. The
// push switch instead goes through the fixture's HTTP server, which can fail or hold back a
// request. The screen reads the store when it is opened and when a notification for its room
// arrives, so stored changes have to be made before the notification is posted.
class MucSettingTest : public ChatHomeServerTest {
protected:
    const chathometest::MemberRooms memberRooms;
    void SetUp() override {
        // The base fixture comes first, then the room service is installed, then the login starts
        // the per-user services. The service can be fetched only after that.
        ChatHomeServerTest::SetUp();
        ChatModule::installRoomService();
        KSAppContext::shareAppContext()->initialForUserLogin();
        KNChatMucProtocol::sharedInstance().setStanzaSink([this](std::string stanza) {
            std::lock_guard lock(mutex);
            sent.push_back(std::move(stanza));
        });
        rooms = KCUserSession::serviceForTesting<KNChatMucService>();
        // A fatal failure in SetUp keeps the test body from running with a null service.
        ASSERT_TRUE(rooms);
    }
    // The screens go first, while the services they use still exist. The protocol is restarted
    // before the fixture's members are destroyed because its sink writes to them. Hiding the
    // dimming view, which is shared, keeps an open alert from reaching the next test.
    ~MucSettingTest() override {
        navigation.reset();
        screen.reset();
        testsupport::restart<KNChatMucProtocol>();
        KSAppContext::shareAppContext()->resetForUserLogout();
        runUntilIdle();
        BlockBackground::sharedInstance()->setHidden(true);
    }

    // A stored group "r1" of `count` records: member i has uid 300000000 + i, record 0 is me (the creator
    // when `meCreator`), and the records named in `quitted` have left.
    void storeGroup(size_t count, bool meCreator, std::set<size_t> quitted = {}) {
        auto room = std::make_shared<KNChatMucRoom>("r1");
        room->setRoomName("读书会");
        room->setRoomType(1);
        rooms->saveMucRoom(room);
        std::vector<KNChatMucMemberPtr> members;
        // For example, storeGroup(5, true, {3}) stores me and the uids 300000001 to 300000004.
        // Record 3 is written like the others and only marked as quitted, so it still counts as
        // stored. The serial numbers follow the index.
        for (size_t i = 0; i < count; ++i) {
            auto member = std::make_shared<KNChatMucMember>();
            member->setRoomId("r1");
            member->setUid(i == 0 ? kMe : 300000000 + static_cast<int64_t>(i));
            member->setName(i == 0 ? "王小明" : "成员" + std::to_string(i));
            member->setIscreator(i == 0 && meCreator);
            member->setIsQuitted(quitted.contains(i));
            member->setSerialNo(static_cast<int32_t>(i));
            members.push_back(member);
        }
        rooms->saveMucMembers("r1", members);
    }
    // The target is a room id for a group and a uid written as text for a person. The parameters
    // are passed before the push, so the screen knows its conversation by the time its view is
    // built. Calling this again replaces both the stack and the screen.
    void open(const std::string& target, const std::string& name, bool group) {
        navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        window->setRootViewController(navigation);
        screen = KNBaseViewController::make<KNChatMucSettingViewController>();
        screen->initWithParams(base::Value(base::Dictionary{{"targetUserId", base::Value(target)},
                                                            {"targetUserName", base::Value(name)},
                                                            {"isGroup", base::Value(group ? "YES" : "NO")}}));
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        runUntilIdle();
    }
    // A hidden tile is given as its negated type, so one list shows the order, the kind and the
    // visibility of the tiles.
    std::vector<int32_t> tileTypes() const {
        std::vector<int32_t> types;
        for (const auto& tile : screen->cellItemArray()) {
            types.push_back(tile->isHidden() ? -tile->type() : tile->type());
        }
        return types;
    }
    // Covers member tiles only, in grid order. A tile without a badge, such as my own, counts as
    // not shown.
    std::vector<bool> badgesShown() const {
        std::vector<bool> shown;
        for (const auto& tile : screen->cellItemArray()) {
            if (tile->type() == Tile::kMemberTile) {
                shown.push_back(tile->imageClose() && !tile->imageClose()->isHidden());
            }
        }
        return shown;
    }
    void tap(const ui::View& view) {
        input().tap(view.convertPointTo(view.bounds().center(), nullptr));
        runUntilIdle();
    }
    // Stands in for the room service's announcement to the screen. It changes nothing in the
    // store; a test that needs a changed store does that itself beforehand.
    void post(KNChatMucNotification::Kind kind, const std::string& roomId, bool error = false) {
        KNChatMucNotification result(kind);
        result.roomId = roomId;
        result.isError = error;
        if (error) {
            result.errorDescription = std::string("请求超时");
        }
        base::NotificationCenter::defaultCenter().post(
            result.name(), base::Value(base::Dictionary{{"mucNotification", result.toValue()}}));
        runUntilIdle();
    }
    std::vector<std::string> stanzas() {
        std::lock_guard lock(mutex);
        return sent;
    }
    // The protocol writes on its own queue, so this runs the loop until a stanza contains the text
    // or the limit is reached. It looks through everything captured so far, not just the newest
    // stanza.
    bool stanzaWith(const std::string& text) {
        return runUntil(
            [&] {
                for (const auto& stanza : stanzas()) {
                    if (stanza.find(text) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            5);
    }
    std::shared_ptr<KNChatMucService> rooms;
    std::mutex mutex;
    std::vector<std::string> sent;
    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KNChatMucSettingViewController> screen;
};

TEST_F(MucSettingTest, TheGridShowsActiveMembersWithAddAndDeleteTilesByCountAndCreator) {
    constexpr int32_t M = Tile::kMemberTile, A = Tile::kAddTile, D = Tile::kDeleteTile;
    struct Case {
        size_t count;
        bool meCreator;
        std::set<size_t> quitted;
        // The member tiles expected, which is the stored records less the quitted ones.
        size_t members;
        std::vector<int32_t> tail; // the tiles after the members
        std::string title;
    };
    // With five records and one quitted, four member tiles show but the title still says 5. A
    // creator alone in the group gets no delete tile, as there is nobody to remove. 99 and 100
    // records lie on either side of the limit: at 100 the add tile goes, even though one of them
    // has quitted and only 99 members show.
    for (const Case& c : {
             Case{5, true, {3}, 4, {A, D}, "聊天信息(5)"},
             Case{5, false, {}, 5, {A}, "聊天信息(5)"},
             Case{1, true, {}, 1, {A}, "聊天信息(1)"},
             Case{99, true, {}, 99, {A, D}, "聊天信息(99)"},
             Case{100, true, {7}, 99, {D}, "聊天信息(100)"},
         }) {
        storeGroup(c.count, c.meCreator, c.quitted);
        open("r1", "读书会", true);
        std::vector<int32_t> expected(c.members, M);
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(tileTypes(), expected) << c.count << " stored";
        // Fullness follows the stored count, not the visible one: the last case is full with 99
        // member tiles.
        EXPECT_EQ(screen->isFull(), c.count >= 100);
        EXPECT_EQ(screen->title(), c.title);
        EXPECT_EQ(screen->tableView()->numberOfSections(), 4);
        // The height is worked out from all tiles, the add and delete tiles included. The first
        // case has 4 + 2 = 6 of them.
        EXPECT_EQ(screen->mbView()->frame().height(), KNChatMembersView::heightForCount(expected.size()));
        // Leftover records would otherwise add to the next case, which may store fewer, as the one
        // with a single record does.
        rooms->deleteMucMembers("r1");
    }
    // A full group hides only its last tile in kick mode.
    screen->hideItems(true);
    // The screen still shows the 100-record case, whose only extra tile is the delete tile. Hiding
    // two tiles, as in a smaller group, would take a member with it.
    EXPECT_EQ(tileTypes().back(), -D);
    EXPECT_EQ(tileTypes()[tileTypes().size() - 2], M);
}

TEST_F(MucSettingTest, TheCreatorKicksFromKickModeWhichARebuildKeepsAndATapOutsideEnds) {
    storeGroup(3, true);
    open("r1", "读书会", true);
    writePicture(*window, "muc_setting_group");
    // This copy keeps the first set of tiles. After the rebuild further down, the tiles have to be
    // read from the screen again.
    const auto tiles = screen->cellItemArray();
    ASSERT_EQ(tiles.size(), 5u);
    // For a creator with room left in the group the order is members, add, delete, so the last of
    // the five tiles is the delete tile.
    tap(*tiles.back()->deleteBtn());
    EXPECT_TRUE(screen->itemsHidden());
    EXPECT_EQ(badgesShown(), (std::vector<bool>{false, true, true})) << "no badge on my own tile";
    EXPECT_TRUE(tiles[3]->isHidden() && tiles[4]->isHidden());

    // A badge sends the kick at once and waits; a tap on a tile keeps the mode.
    tap(*tiles[1]->imageClose());
    // The kicked member's uid has to appear in the request. 300000001 is record 1, the tile whose
    // badge was tapped.
    EXPECT_TRUE(stanzaWith("300000001"));
    EXPECT_TRUE(screen->itemsHidden());
    EXPECT_TRUE(screen->progressHD()->isShowing());
    // A refusal ends the waiting and raises an alert, but the member stays and so does kick mode.
    post(KNChatMucNotification::Kind::DidKickMember, "r1", true);
    EXPECT_FALSE(screen->progressHD()->isShowing());
    EXPECT_FALSE(BlockBackground::sharedInstance()->isHidden()) << "the refused kick shows its error";
    // The alert has to be gone before the later tap on the name row.
    BlockBackground::sharedInstance()->setHidden(true);

    // The service announces the departure: the grid is rebuilt, still in kick mode.
    rooms->deleteMucMember(rooms->loadMucMember("r1", 300000001));
    // The store has already lost the member, so a rebuild here would give four tiles. The count of
    // five shows that the room id is checked before the store is read again.
    post(KNChatMucNotification::Kind::OnMemberQuit, "r2");
    EXPECT_EQ(screen->cellItemArray().size(), 5u) << "another room's departure changes nothing";
    post(KNChatMucNotification::Kind::OnMemberQuit, "r1");
    // Two members remain, me and 300000002. The add and delete tiles are made anew but come up
    // hidden, because the mode belongs to the screen and not to the tiles.
    EXPECT_EQ(tileTypes(),
              (std::vector<int32_t>{Tile::kMemberTile, Tile::kMemberTile, -Tile::kAddTile, -Tile::kDeleteTile}));
    EXPECT_EQ(badgesShown(), (std::vector<bool>{false, true}));
    EXPECT_EQ(screen->title(), "聊天信息(2)");

    // A tap on the name row ends the mode (and opens the editor).
    const auto nameRow = screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 1));
    ASSERT_TRUE(nameRow);
    tap(*nameRow);
    EXPECT_FALSE(screen->itemsHidden());
    // Leaving the mode hides the badges of the rebuilt tiles, not only those that were there when
    // it began.
    EXPECT_EQ(badgesShown(), (std::vector<bool>{false, false}));
}

TEST_F(MucSettingTest, SavingToContactsAndQuittingGoThroughTheRoomService) {
    storeGroup(3, false);
    open("r1", "读书会", true);
    const auto saveRow = screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 2));
    ASSERT_TRUE(saveRow);
    // The row's text tells the state: it offers saving until the stored room is marked as being in
    // the contact list.
    EXPECT_EQ(saveRow->textLabel()->text(), KNChatMucSettingViewController::kSaveText);
    tap(*saveRow);
    EXPECT_TRUE(stanzaWith("r1"));
    // The test acts as the service here: it stores the flag first and then announces the reply. In
    // the opposite order the screen would read the old flag.
    auto room = rooms->loadMucRoom("r1", false);
    room->setIsInContactList(true);
    rooms->saveMucRoom(room);
    post(KNChatMucNotification::Kind::DidSetRoomConfig, "r1");
    // The cell is asked for again, since the one fetched earlier may no longer be the one shown
    // after the table is refreshed.
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 2))->textLabel()->text(),
              KNChatMucSettingViewController::kSavedText);

    // Quitting asks first; the reply for this room posts the removal and leaves for the stack's root.
    int removals = 0;
    // Only a notification carrying this room's id is counted, so a wrong id would leave the count
    // at 0.
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        KNChatMucSettingViewController::kDeleteRoomNotification, [&](const base::Notification& n) {
            const auto id = n.objectAs<std::string>();
            removals += id && *id == "r1" ? 1 : 0;
        });
    // The quit button is in the last section and has to be on the screen before a tap can reach
    // it.
    screen->tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 3), ui::TableViewScrollPosition::Bottom,
                                                false);
    runUntilIdle();
    tap(*screen->deleteGroupButton());
    // The button is off while the question is open, so a second tap cannot start another quit. The
    // next question is therefore raised by calling quitGroup directly.
    EXPECT_FALSE(screen->deleteGroupButton()->isEnabled());
    ASSERT_FALSE(BlockBackground::sharedInstance()->isHidden());
    const size_t before = stanzas().size();
    screen->quitGroup(); // a second question is answered the same way
    BlockBackground::sharedInstance()->setHidden(true);
    EXPECT_EQ(stanzas().size(), before) << "nothing is sent before the answer";

    // Neither question is answered here. The replies are posted directly, which tests what the
    // screen does with them: an error posts no removal, and success posts exactly one.
    post(KNChatMucNotification::Kind::DidQuit, "r1", true);
    EXPECT_EQ(removals, 0) << "a refused quit stays";
    post(KNChatMucNotification::Kind::DidQuit, "r1");
    EXPECT_EQ(removals, 1);
    // One controller left means the stack went back to its root.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(MucSettingTest, AOneToOneChatShowsThePartnerAndTurnsItsPushOffOnTheServer) {
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{base::Value(base::Dictionary{
        {"user_id", base::Value(int64_t{200000002})},
        {"user_urls", base::Value(base::Dictionary{{"main_url", base::Value("http://img.example/lina.jpg")}})}})}));
    // The save finishes in the background. Without this wait the screen could open before the
    // friend's head address is stored.
    KCDataPersistenceAssistant::drainBackgroundWorkForTesting();
    open("200000002", "李娜", false);
    // A group has four sections. Here there are two, and the grid holds the partner and the add
    // tile but no tile for me.
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
    ASSERT_EQ(screen->cellItemArray().size(), 2u);
    const auto& partner = screen->cellItemArray()[0]->person();
    ASSERT_TRUE(partner);
    EXPECT_EQ(partner->uid(), 200000002);
    EXPECT_EQ(partner->headUrl(), "http://img.example/lina.jpg") << "the friends cache's head";
    EXPECT_EQ(screen->cellItemArray()[1]->type(), Tile::kAddTile);
    // Opening the screen asks the server for the push state without any tap.
    ASSERT_TRUE(settleUntil([&] { return !calls("push/get").empty(); }));
    writePicture(*window, "muc_setting_single");

    screen->msgNotifySwitch()->setOn(false);
    // Setting the switch in code does not report a change, so the event is sent by hand, as a
    // finger would cause it.
    screen->msgNotifySwitch()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    ASSERT_TRUE(settleUntil([&] { return !screen->isPushOn(); }));
    EXPECT_FALSE(screen->progressHD()->isShowing());
    const auto set = calls("push/set").front();
    // The request names the partner by uid. Turning the push off is sent as flag 0, and muc_flag
    // is 0 for this one-to-one chat.
    EXPECT_EQ(set.params.value("shield_id"), "200000002");
    EXPECT_EQ(set.params.value("muc_flag"), "0");
    EXPECT_EQ(set.params.value("flag"), "0");
    EXPECT_FALSE(screen->isPushOn());

    // A refused change puts the switch back.
    server.failNext("push/set", server::Fault::ServerError);
    screen->msgNotifySwitch()->setOn(true);
    screen->msgNotifySwitch()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    // The switch was just set to on, so finding it off after the second request means the screen
    // put it back.
    ASSERT_TRUE(settleUntil([&] { return calls("push/set").size() == 2 && !screen->msgNotifySwitch()->isOn(); }));

    // Shown again, the server's answer sets the switch.
    navigation->pushViewController(KNBaseViewController::make<KNBaseViewController>(), false);
    runUntilIdle();
    // A new screen has no memory of the earlier changes, so its switch can be off only through the
    // server's answer. The accepted change to off still holds there, because the later change to
    // on was refused.
    screen = KNBaseViewController::make<KNChatMucSettingViewController>();
    screen->initWithParams(base::Value(base::Dictionary{{"targetUserId", base::Value("200000002")},
                                                        {"targetUserName", base::Value("李娜")},
                                                        {"isGroup", base::Value("NO")}}));
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
    runUntilIdle();
    ASSERT_TRUE(settleUntil([&] { return calls("push/get").size() == 2 && !screen->msgNotifySwitch()->isOn(); }));
    EXPECT_FALSE(screen->isPushOn());
}

TEST_F(MucSettingTest, ThePushQuerysLateAnswerLeavesTheSwitchTheMemberIsChanging) {
    server.failNext("push/get", server::Fault::Stall);
    open("200000002", "李娜", false);
    // Makes sure the query has reached the server and is held there; releasing it earlier would
    // let it be answered normally.
    ASSERT_TRUE(server.waitForStalled(1));
    // The query's answer ("on") is back and waits on the main loop when the member turns the switch off.
    server.releaseStalled();
    // Waits for the network workers without running the main loop. The answer is therefore ready
    // but not yet delivered when the switch changes, which is the order this test needs.
    ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    screen->msgNotifySwitch()->setOn(false);
    screen->msgNotifySwitch()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    // Running the loop now delivers both the old answer and the reply to the change. If the old
    // one were applied, it would turn the switch on again.
    ASSERT_TRUE(settleUntil([&] { return !calls("push/set").empty() && !screen->progressHD()->isShowing(); }));
    EXPECT_FALSE(screen->msgNotifySwitch()->isOn());
    EXPECT_FALSE(screen->isPushOn()) << "the state is what was sent, not the earlier answer";
    EXPECT_EQ(calls("push/set").front().params.value("flag"), "0");
}

TEST_F(MucSettingTest, TheNoticeStripOpensAGroupUnderItsStoredNameAndAPersonWithoutGroup) {
    storeGroup(2, true);
    KSChatSessionInfo info;
    info.targetUserId = "r1";
    // The session is given no name, so 读书会 can only come from the stored room. Type 2 leads to the
    // group key with "YES"; type 1 further down leaves it out.
    info.telegraphType = 2;
    auto message = std::make_shared<KSChatDialogueMessage>();
    message->initWithSession(info, false);
    base::Value params = KNChatNotifyWindow::dialogueParams(*message);
    EXPECT_EQ(params["uid"].asString(), std::optional<std::string_view>("r1"));
    EXPECT_EQ(params["name"].asString(), std::optional<std::string_view>("读书会")) << "the stored room's name";
    EXPECT_EQ(params["group"].asString(), std::optional<std::string_view>("YES"));

    info.targetUserId = "200000002";
    info.targetUserName = "李娜";
    info.telegraphType = 1;
    message = std::make_shared<KSChatDialogueMessage>();
    message->initWithSession(info, false);
    params = KNChatNotifyWindow::dialogueParams(*message);
    // No stored room matches this target, so the name is the one given in the session.
    EXPECT_EQ(params["name"].asString(), std::optional<std::string_view>("李娜"));
    EXPECT_FALSE(params.contains("group")) << "a person's conversation has no group key";
}

} // namespace
} // namespace chathometest
