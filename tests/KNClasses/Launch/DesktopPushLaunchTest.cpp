// Pushes as the desktop program takes them: the phone's pushes come over the stand-in's push channel to the device
// token the client registered. 王小明's client goes to the background (the home key, or a minimised window); 李娜,
// on a client of her own (her chat connection, as her client writes), sends him a message, which the stand-in
// pushes. Without a desktop notification service the push shows as the window's banner, and a click on it brings
// the client forward on her conversation; with the service (one of the test's own, on a session bus of its own)
// it is a desktop notification, and activating it restores the window on her conversation.

#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "tests/KNClasses/Launch/NotificationServiceStandIn.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/server/ChatWire.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "app/HostLoop.h"
#include "app/PushChannel.h"

#include "platform/device/PushService.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int64_t kXiaoMing = 200000001;
constexpr const char* kLiNa = "200000002";

class DesktopPushLaunchTest : public launchtest::ChatLaunchTest {
protected:
    ~DesktopPushLaunchTest() override {
        channel.reset();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void SetUp() override {
        ChatLaunchTest::SetUp();
        channel = PushChannel::open("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Push)));
    }

    // Signed in with the chat connected, on the feed, and the phone's token registered for him at the stand-in.
    void signInWithChat() {
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(passStartupChain());
        ASSERT_TRUE(within(10, [&] { return (container = KNNavigation::mainViewController()) != nullptr; }));
        ASSERT_TRUE(withinChat(30, [] {
            const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
            return sessions && sessions->getSessionByTargetUserId(kLiNa);
        }));
        ASSERT_TRUE(within(10, [&] {
            return server.chatHost().pushQueue().memberOf(device::PushService::tokenText()) ==
                   static_cast<uint64_t>(kXiaoMing);
        })) << "the device token reaches the stand-in";
        // The member slides the feed back over the chat side.
        if (container->contentLeft() < 0) {
            input.tap(gfx::Point(15, 300));
            advanceBy(1);
        }
        ASSERT_TRUE(within(5, [&] { return container->contentLeft() >= 0; })) << container->contentLeft();
    }
    // 李娜 writes to him as her client does, while his chat presence is in the background.
    void liNaWrites(const std::string& text) {
        // The presence travels over the chat's threads alone: the clock stands still.
        ASSERT_TRUE(runUntil([&] { return server.chatHost().inBackground(kXiaoMing); }));
        servertest::ChatWire liNa(server.port(server::Endpoint::Chat));
        ASSERT_TRUE(liNa.logIn(server.signIn(200000002)));
        ASSERT_TRUE(liNa.send("<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' "
                              "type='chat' fname='李娜'><richbody type='dialog' localid='bg1'><font>" +
                              text + "</font></richbody></message>"));
        ASSERT_TRUE(liNa.readUntil("<ack"));
    }
    // Her conversation shows on the talk list, the client in front.
    bool showsHerConversation() const {
        const auto& talk = container->talkListController();
        const auto screen =
            talk ? std::dynamic_pointer_cast<KSChatMucDialogueViewController>(talk->topViewController()) : nullptr;
        return ui::Application::sharedInstance().applicationState() == base::ApplicationState::Active &&
               container->mainViewStatus() == KNMainViewController::kStatusTalkList && screen &&
               screen->currentSession() && screen->currentSession()->targetUserId == kLiNa;
    }
    std::unique_ptr<PushChannel> channel;
    std::shared_ptr<KNMainViewController> container;
};

TEST_F(DesktopPushLaunchTest, WithoutANotificationServiceThePushIsTheWindowsBannerThatOpensItsConversation) {
    HostLoop host{HostOptions{}};
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvor-bus", 1);
    const auto desktop = host.presentPushes("凯沃网");
    ASSERT_NO_FATAL_FAILURE(signInWithChat());
    ASSERT_FALSE(desktop.get()) << "no service answers";

    // The home key.
    host.apply(HostInput{HostInput::Kind::Home});
    ASSERT_EQ(ui::Application::sharedInstance().applicationState(), base::ApplicationState::Background);
    ASSERT_NO_FATAL_FAILURE(liNaWrites("你在忙吗？"));
    ASSERT_TRUE(runUntil([] { return device::PushService::shown().size() == 1; })) << "the push reaches the phone";
    const auto banner = ui::Application::sharedInstance().pushBanner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->title, "凯沃网");
    EXPECT_EQ(banner->text, "李娜发来一条消息");
    look("push_banner");

    input.tap(banner->frame.center());
    ASSERT_TRUE(within(5, [&] { return showsHerConversation(); }));
    EXPECT_FALSE(ui::Application::sharedInstance().pushBanner()) << "in front, no banner";
    EXPECT_TRUE(device::PushService::shown().empty()) << "coming forward cleared the notifications";
    ASSERT_TRUE(runUntil([&] { return !server.chatHost().inBackground(kXiaoMing); })) << "in the foreground again";
    advanceBy(1);
    look("push_banner_opened");
}

TEST_F(DesktopPushLaunchTest, AMessageWhileMinimisedIsADesktopNotificationThatRestoresTheWindowOnItsConversation) {
    launchtest::NotificationServiceStandIn service([] { base::RunLoop::main().wakeUp(); });
    ASSERT_TRUE(service.ready()) << "a session bus and a notification service of the test's own";
    setenv("DBUS_SESSION_BUS_ADDRESS", service.address().c_str(), 1);
    HostLoop host{HostOptions{}};
    const auto desktop = host.presentPushes("凯沃网");
    ASSERT_NO_FATAL_FAILURE(signInWithChat());
    ASSERT_TRUE(desktop.get());
    ASSERT_TRUE(runUntil([&] { return host.showsPushesOnDesktop(); }));

    host.apply(HostInput{HostInput::Kind::Minimised});
    EXPECT_TRUE(host.isMinimised());
    ASSERT_EQ(ui::Application::sharedInstance().applicationState(), base::ApplicationState::Background);
    ASSERT_NO_FATAL_FAILURE(liNaWrites("晚上一起吃饭吗？"));
    ASSERT_TRUE(runUntil([&] { return service.notices().size() == 1; })) << "a desktop notification";
    const auto notice = service.notices().front();
    EXPECT_EQ(notice.appName, "凯沃网");
    EXPECT_EQ(notice.summary, "凯沃网");
    EXPECT_EQ(notice.body, "李娜发来一条消息");
    EXPECT_NE(std::find(notice.actions.begin(), notice.actions.end(), "default"), notice.actions.end());
    EXPECT_FALSE(ui::Application::sharedInstance().pushBanner()) << "the desktop shows it, not the window";

    service.activate(notice.id);
    ASSERT_TRUE(runUntil([&] { return !host.isMinimised(); })) << "the window comes back";
    ASSERT_TRUE(within(5, [&] { return showsHerConversation(); }));
    EXPECT_TRUE(device::PushService::shown().empty());
    ASSERT_TRUE(runUntil([&] { return !server.chatHost().inBackground(kXiaoMing); })) << "in the foreground again";
    advanceBy(1);
    look("push_desktop_opened");
}

} // namespace
