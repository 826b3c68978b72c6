// A member signs in with three offline messages from 李娜 waiting: the chat's start-up step logs in to the
// chat, the counters bring the conversation, and the notice strip shows 李娜's newest message with the count
// 3. After a sign-out and a new sign-in it shows 3 again, and the store holds each message once.

#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Notice/KNChatNotifyWindow.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KCMessagePushRequests.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "core/KCConfig.h"
#include "platform/base/FileLocations.h"
#include "platform/media/SystemSound.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/StatusBar.h"
#include "server/StandInServer.h"
#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

constexpr uint64_t kXiaoMing = 200000001;

class ChatNoticeStripTest : public testsupport::RunLoopFixture {
protected:
    void SetUp() override {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setTalkServerAddr("127.0.0.1");
        config->setTalkServerPort(static_cast<uint16_t>(server.port(server::Endpoint::Chat)));
        config->setApiURL(server.apiUrl());
        KCConfig::setGlobalConfig(config);
        KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
        server.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
        ChatModule::installCore();
        // Group notices name the room from the member's rooms.
        ChatModule::installRoomService();
        // The strip waits for the first-run pages.
        KNSettingManager::setFeaturesShowedValue(true);
    }
    ~ChatNoticeStripTest() override {
        KSAppContext::shareAppContext()->resetForUserLogout();
        testsupport::restart<KSAsycSocket>();
        server.stop();
        KCConfig::setGlobalConfig(nullptr);
    }

    // As a completed sign-in leaves it: the member stored, the per-user services made, then the start-up
    // chain's chat step.
    void signIn(uint64_t member = kXiaoMing, std::string name = "王小明") {
        const auto session = server.signIn(member);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(member));
        user->setUserName(std::move(name));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        KSAppContext::shareAppContext()->initialForUserLogin();
        KSShellChat::get()->setSocketColdStart(true);
        if (!KSShellChat::get()->isSocketConnected()) {
            KSShellChat::get()->forceRestartSession();
        }
    }

    void settle() {
        KSAsycSocket::sharedInstance()->delegateQueue().drain();
        KSXMPPCore::sharedInstance()->drain();
        if (const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>()) {
            sessions->drain();
        }
        runUntilIdle();
    }

    // Waits until the strip shows a notice.
    bool stripShows() {
        return runUntil([&] {
            settle();
            return !ChatModule::noticeStrip()->isHidden();
        });
    }

    std::vector<std::string> storedKeys() {
        std::vector<std::string> keys;
        for (const auto& message : KCUserSession::serviceForTesting<KSMessageService>()->getLastMessagesWithUserId(
                 "1", "200000002", 100, true)) {
            keys.push_back(message->msgKey());
        }
        return keys;
    }

    testsupport::TempDir dir;
    server::StandInServer server;
};

TEST_F(ChatNoticeStripTest, OfflineMessagesShowOnTheStripAgainAfterSigningOutAndIn) {
    signIn();
    ASSERT_TRUE(stripShows());
    const auto strip = ChatModule::noticeStrip();
    const auto label = strip->chatNotifyLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->messageLabel()->text(), "李娜");
    EXPECT_EQ(label->unReadCountLabel()->text(), "(3)");
    EXPECT_EQ(strip->targetId(), "200000002");
    // The strip sits in the top right corner, 130 by 20.
    EXPECT_EQ(label->frame(), gfx::Rect(320 - 130, 0, 130, 20));
    advanceBy(KNChatNotifyLabel::kSlideDuration + 0.1);
    ASSERT_TRUE(ui::Snapshot::writePng(ui::Snapshot::window(*strip, 2), dir.path() / "chat_notice_strip.png"));
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::window(*strip, 2), "chat_notice_strip.png"));
    const auto keys = storedKeys();
    ASSERT_EQ(keys.size(), 5u);
    // A tap anywhere on the strip takes it away (and opens the conversation, which needs the main screen).
    label->actionBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(strip->isHidden());

    // The member signs out and in again.
    KSAppContext::shareAppContext()->resetForUserLogout();
    runUntilIdle();
    // The socket closes on its own thread.
    EXPECT_TRUE(runUntil([] { return !KSAsycSocket::sharedInstance()->isConnected(); }));
    EXPECT_FALSE(KCUserSession::serviceForTesting<KSMessageService>());

    signIn();
    ASSERT_TRUE(stripShows());
    EXPECT_EQ(strip->chatNotifyLabel()->unReadCountLabel()->text(), "(3)");
    EXPECT_EQ(storedKeys(), keys);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());

    // Signing out takes the member's notice away at once.
    KSAppContext::shareAppContext()->resetForUserLogout();
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(strip->targetId().empty());
}

TEST_F(ChatNoticeStripTest, TheNoticeSoundsByTheSwitchesAndTheFirstNoticeAsksThePushSwitch) {
    struct Case {
        bool sound;
        bool vibration;
        std::vector<std::string> played;
    };
    for (const Case& c : {Case{true, true, {"in.wav", "vibrate"}}, Case{false, true, {"vibrate"}},
                          Case{true, false, {"in.wav"}}, Case{false, false, {}}}) {
        KNSettingManager::setVoiceValue(c.sound);
        KNSettingManager::setVibrationValue(c.vibration);
        media::SystemSound::log().clear();
        signIn();
        ASSERT_TRUE(stripShows());
        std::vector<std::string> played;
        for (const auto& line : media::SystemSound::log().entries()) {
            played.push_back(line == "vibrate" ? line : line.substr(line.rfind(' ') + 1));
        }
        EXPECT_EQ(played, c.played) << c.sound << c.vibration;
        // 李娜's switch was never asked: the notice asks, and the answer is kept for her next messages.
        EXPECT_TRUE(runUntil([] { return KSChatNotices::get()->isPushOn("200000002", false).has_value(); }));
        KSAppContext::shareAppContext()->resetForUserLogout();
        // The next sign-in connects only once the closing socket says it is closed.
        ASSERT_TRUE(runUntil([] { return !KSAsycSocket::sharedInstance()->isConnected(); }));
    }
}

TEST_F(ChatNoticeStripTest, AForcedHiddenStripKeepsItsNoticeAndShowsItAgain) {
    const auto strip = KNChatNotifyWindow::create(gfx::Rect(0, 0, 320, KNChatNotifyWindow::kHeight));
    KSChatMessage group;
    group.setTargetType(1);
    group.setTargetUserId("7001");
    group.setFromUserName("李娜");
    // Before the first-run pages were seen the strip may not show by itself.
    KNSettingManager::setFeaturesShowedValue(false);

    strip->setForceHidden(true);
    strip->dealNewMessage(group, 2);
    EXPECT_TRUE(strip->isHidden());
    // A group without a name and without a stored room reads as a conversation with its id.
    EXPECT_EQ(strip->chatNotifyLabel()->messageLabel()->text(), "对话7001");
    EXPECT_EQ(strip->chatNotifyLabel()->dialogue().find("name").asString(), "对话7001");
    strip->setForceHidden(false);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->chatNotifyLabel()->unReadCountLabel()->text(), "(2)");
    // A second message of the conversation keeps the strip and changes the count.
    const auto shown = strip->chatNotifyLabel();
    strip->dealNewMessage(group, 3);
    EXPECT_EQ(strip->chatNotifyLabel(), shown);
    EXPECT_EQ(shown->unReadCountLabel()->text(), "(3)");

    // A call's double-height bar hides the strip; it comes back with the plain bar.
    ui::StatusBar::sharedInstance().setDoubleHeight(true);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(strip->statusBarChanges());
    strip->dealNewMessage(group, 4);
    EXPECT_TRUE(strip->isHidden());
    ui::StatusBar::sharedInstance().setDoubleHeight(false);
    EXPECT_FALSE(strip->isHidden());
    advanceBy(KNChatNotifyLabel::kSlideDuration + 0.1);
    EXPECT_FALSE(shown->isHidden());

    // Opening the conversation while the strip is forced hidden takes the notice away for good.
    strip->setForceHidden(true);
    strip->clearNotifyView("7001");
    strip->setForceHidden(false);
    EXPECT_TRUE(strip->isHidden());

    // A group's presence notice is never announced.
    KSChatLBSGroupPresenceMessage presence;
    presence.setTargetType(1);
    presence.setTargetUserId("7002");
    strip->dealNewMessage(presence, 1);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(strip->targetId().empty());
}

TEST_F(ChatNoticeStripTest, NothingIsAnnouncedForAConversationWhosePushesAreOffOrThatIsOpen) {
    // The member signs in; `before` runs once the member's services exist, before the chat connects.
    const auto signInWith = [&](const std::function<void()>& before) {
        const auto session = server.signIn(kXiaoMing);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kXiaoMing));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        KSAppContext::shareAppContext()->initialForUserLogin();
        before();
        KSShellChat::get()->setSocketColdStart(true);
        KSShellChat::get()->forceRestartSession();
        ASSERT_TRUE(runUntil([&] {
            settle();
            const auto liNa =
                KCUserSession::serviceForTesting<KSChatSessionService>()->getSessionByTargetUserId("200000002");
            return liNa && liNa->unreadCount > 0;
        }));
        settle();
    };
    // As push/get answered it earlier: 李娜's conversation is silent.
    signInWith([] {
        KSChatNotices::get()->savePushSwitch("200000002", false, false);
        EXPECT_EQ(KSChatNotices::get()->isPushOn("200000002", false), std::optional<bool>(false));
        EXPECT_EQ(KSChatNotices::get()->isPushOn("200000002", true), std::nullopt) << "a group's row is its own";
    });
    EXPECT_TRUE(ChatModule::noticeStrip()->isHidden());

    // An open conversation's messages are in view: the strip leaves them out.
    const auto last =
        KCUserSession::serviceForTesting<KSMessageService>()->getLastReceiveMessageWithTargetUserId("200000002");
    ASSERT_TRUE(last);
    const auto strip = ChatModule::noticeStrip();
    EXPECT_TRUE(strip->canShow(*last));
    KCUserSession::serviceForTesting<KSChatSessionService>()->setCurrentChatTargetId(std::string("200000002"));
    EXPECT_FALSE(strip->canShow(*last));

    // The server's answers are stored: an accepted change, and a question's answer.
    int answers = 0;
    auto set = std::make_shared<KCMessagePushSetRequest>();
    set->setOnSetPush([&](int64_t result) { answers += result == 1 ? 1 : 0; });
    set->setPush("200000003", false, false);
    auto get = std::make_shared<KCMessagePushGetRequest>();
    get->setOnGetPush([&](int64_t result) { answers += result == 1 ? 1 : 0; });
    get->getPush("7001", true);
    ASSERT_TRUE(runUntil([&] { return answers == 2; }));
    EXPECT_EQ(KSChatNotices::get()->isPushOn("200000003", false), std::optional<bool>(false));
    EXPECT_EQ(KSChatNotices::get()->isPushOn("7001", true), std::optional<bool>(true));

    // An answer without its result stores nothing: the switch stays unknown rather than off.
    server.failNext("push/get", server::Fault::body("{}"));
    bool answered = false;
    auto unanswered = std::make_shared<KCMessagePushGetRequest>();
    unanswered->setOnGetPush([&](int64_t) { answered = true; });
    unanswered->getPush("7002", true);
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_EQ(KSChatNotices::get()->isPushOn("7002", true), std::nullopt);
}

TEST_F(ChatNoticeStripTest, AStoredGroupsOwnSoundFollowsTheServersPushAnswers) {
    ChatModule::installRoomService();
    signIn();
    const auto rooms = KCUserSession::serviceForTesting<KNChatMucService>();
    ASSERT_TRUE(rooms);
    const auto room = rooms->loadMucRoom("7101", true);
    ASSERT_TRUE(room);
    rooms->saveMucRoom(room);
    const auto sound = [&] { return rooms->loadMucRoom("7101", false)->isVoiceVibraWhenNewMessage(); };
    // 李娜's offline messages ask her switch with a push/get of their own: answered first, it cannot take the
    // answer a case below arms for the next push/get.
    ASSERT_TRUE(stripShows());
    ASSERT_TRUE(runUntil([] { return KSChatNotices::get()->isPushOn("200000002", false).has_value(); }));

    struct Case {
        const char* what;
        const char* reply;
        std::optional<bool> wanted; // a change; nothing for a question
        bool soundBefore;
        bool soundAfter;
        std::optional<bool> stored;
    };
    const Case cases[] = {
        {"a question answered off silences the group", R"({"result":0})", std::nullopt, true, false, false},
        {"a question answered on sounds it again", R"({"result":1})", std::nullopt, false, true, true},
        {"an answer other than on or off leaves the sound", R"({"result":2})", std::nullopt, true, true, false},
        {"an accepted change sets the wanted state", R"({"result":1})", false, true, false, false},
        {"a refused change stores nothing", R"({"result":0})", true, false, false, false},
    };
    for (const Case& c : cases) {
        room->setIsVoiceVibraWhenNewMessage(c.soundBefore);
        rooms->saveMucRoom(room);
        std::optional<int64_t> answer;
        if (c.wanted) {
            server.failNext("push/set", server::Fault::body(c.reply));
            auto set = std::make_shared<KCMessagePushSetRequest>();
            set->setOnSetPush([&](int64_t result) { answer = result; });
            set->setPush("7101", true, *c.wanted);
        } else {
            server.failNext("push/get", server::Fault::body(c.reply));
            auto get = std::make_shared<KCMessagePushGetRequest>();
            get->setOnGetPush([&](int64_t result) { answer = result; });
            get->getPush("7101", true);
        }
        ASSERT_TRUE(runUntil([&] { return answer.has_value(); })) << c.what;
        EXPECT_EQ(sound(), c.soundAfter) << c.what;
        EXPECT_EQ(KSChatNotices::get()->isPushOn("7101", true), c.stored) << c.what;
    }

    // A group that is not stored is not made by an answer; its switch is still kept.
    bool answered = false;
    auto get = std::make_shared<KCMessagePushGetRequest>();
    get->setOnGetPush([&](int64_t) { answered = true; });
    get->getPush("7102", true);
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_EQ(rooms->loadMucRoom("7102", false), nullptr);
    EXPECT_TRUE(KSChatNotices::get()->isPushOn("7102", true).has_value());
}

TEST_F(ChatNoticeStripTest, SigningOutClosesTheChatForGoodAndTheNextMemberStartsEmpty) {
    signIn();
    ASSERT_TRUE(stripShows());
    const auto firstStore = KCUserSession::serviceForTesting<KSMessageService>();
    KSAppContext::shareAppContext()->resetForUserLogout();
    runUntilIdle();
    EXPECT_TRUE(KSAsycSocket::sharedInstance()->fullDead());
    ASSERT_TRUE(server.chatHost().waitFor([](const server::ChatHost& host) { return host.openConnections() == 0; }));
    // A message for the member who left reaches no one: the connection is closed.
    EXPECT_FALSE(server.chatHost().push(kXiaoMing, "<message from='200000002@talk.kelvor.com' type='chat'/>"));

    // 李娜 signs in on the same device: her own store, her own conversation with 王小明.
    signIn(200000002, "李娜");
    ASSERT_TRUE(runUntil([&] {
        settle();
        const auto store = KCUserSession::serviceForTesting<KSMessageService>();
        return store && !store->getLastMessagesWithUserId("1", "200000001", 100, true).empty();
    }));
    const auto store = KCUserSession::serviceForTesting<KSMessageService>();
    EXPECT_NE(store, firstStore);
    EXPECT_TRUE(store->getLastMessagesWithUserId("1", "200000002", 100, true).empty());
    EXPECT_TRUE(store->getLastMessagesWithUserId("1", "4294967397", 100, true).empty());
    EXPECT_FALSE(KSAsycSocket::sharedInstance()->fullDead());
}

} // namespace
