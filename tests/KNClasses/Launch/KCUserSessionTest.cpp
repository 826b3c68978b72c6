// The signed-in member's session: the member's services as the features make them, only while a member is
// signed in, once each and in their order, and dropped at sign-out or when another member signs in.
#include "KCCommon/KCUserSession.h"

#include "KNClasses/Chat/Notice/KNChatPushService.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "tests/KNClasses/Floors/Shell/AppContextFixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class KCUserSessionTest : public apptest::AppContextFixture {
protected:
    // Before the log goes: the release hooks write to it.
    ~KCUserSessionTest() override { KCUserSession::resetForTesting(); }

    // Says how a service is made, noting in `log` which member's folder it runs on and when it goes.
    template <class Service> void provideLogged(const std::string& name) {
        KCUserSession::provide<Service>(
            [this, name](std::shared_ptr<KSQueuedPersistenceContext> database) {
                log.push_back("make " + name + " " +
                              fs::path(database->dbFilePath()).parent_path().filename().string());
                return std::make_shared<Service>(std::move(database));
            },
            [this, name] { log.push_back("release " + name); });
    }
    // Every service, in an order of its own: the session's order is its own.
    void provideAll() {
        provideLogged<KNChatPushService>("KNChatPushService");
        provideLogged<KNChatMucService>("KNChatMucService");
        provideLogged<KSChatSessionService>("KSChatSessionService");
        provideLogged<KNNNewsFeedPersistenceService>("KNNNewsFeedPersistenceService");
        provideLogged<KSMessageService>("KSMessageService");
    }

    std::vector<std::string> log;
};

TEST_F(KCUserSessionTest, ServicesAreMadeOnlyForASessionOnceEachAndInOrder) {
    provideAll();

    // A member id without a session is nobody signed in.
    KCMainUser::sharedInstance()->setUserId(7);
    EXPECT_EQ(KCUserSession::current(), nullptr);
    EXPECT_EQ(KCUserSession::service<KSMessageService>(), nullptr);
    context()->initialForUserLogin();
    EXPECT_TRUE(log.empty());

    signIn(7);
    const auto messages = KCUserSession::service<KSMessageService>();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(KCUserSession::service<KSMessageService>(), messages);
    EXPECT_EQ(messages->context(), context()->userPersistenceContext("KSMessageService"));
    EXPECT_FALSE(KCUserSession::current()->has<KNChatPushService>());
    context()->initialForUserLogin();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "make KSMessageService 7",
                       "make KNNNewsFeedPersistenceService 7",
                       "make KSChatSessionService 7",
                       "make KNChatMucService 7",
                       "make KNChatPushService 7",
                   }));
    EXPECT_TRUE(KCUserSession::current()->has<KNChatPushService>());
    EXPECT_EQ(KCUserSession::current()->userId(), 7);

    log.clear();
    signOut();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "release KSMessageService",
                       "release KSChatSessionService",
                       "release KNNNewsFeedPersistenceService",
                       "release KNChatMucService",
                       "release KNChatPushService",
                   }));
    EXPECT_EQ(KCUserSession::current(), nullptr);
    EXPECT_EQ(KCUserSession::service<KSMessageService>(), nullptr);

    // The next member's services run on the next member's files.
    log.clear();
    signIn(8);
    context()->initialForUserLogin();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "make KSMessageService 8");
    EXPECT_EQ(fs::path(KCUserSession::service<KNChatMucService>()->context()->dbFilePath()),
              database(8, "chat.sqlite"));
}

TEST_F(KCUserSessionTest, AServiceNobodySaidHowToMakeIsNothing) {
    provideLogged<KSMessageService>("KSMessageService");
    signIn(7);
    context()->initialForUserLogin();
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7"}));
    EXPECT_EQ(KCUserSession::service<KNChatPushService>(), nullptr);
    EXPECT_FALSE(KCUserSession::current()->has<KNChatPushService>());
}

TEST_F(KCUserSessionTest, AnotherMemberNeverGetsTheLastOnesServices) {
    provideLogged<KSMessageService>("KSMessageService");
    signIn(7);
    const auto first = KCUserSession::service<KSMessageService>();
    ASSERT_NE(first, nullptr);

    // A login of someone else without a sign-out between (the login screen after an ended session).
    signIn(8);
    const auto second = KCUserSession::service<KSMessageService>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(fs::path(second->context()->dbFilePath()), database(8, "chat.sqlite"));
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7", "release KSMessageService",
                                             "make KSMessageService 8"}));
}

TEST_F(KCUserSessionTest, WhatASignOutAsksOfTheEndingSessionMakesNothingNew) {
    // The chat store's release closes the connection, whose last steps ask for the member's services.
    std::vector<std::shared_ptr<KSChatSessionService>> seenAtRelease;
    KCUserSession::provide<KSMessageService>(
        [](std::shared_ptr<KSQueuedPersistenceContext> database) {
            return std::make_shared<KSMessageService>(std::move(database));
        },
        [&] {
            seenAtRelease.push_back(KCUserSession::service<KSChatSessionService>());
            EXPECT_EQ(KCUserSession::service<KSMessageService>(), nullptr);
        });
    provideLogged<KSChatSessionService>("KSChatSessionService");
    signIn(7);
    ASSERT_NE(KCUserSession::service<KSMessageService>(), nullptr);

    // Still signed in when the session ends (an expired session): nothing is made for the member on the way out.
    KCUserSession::end();
    EXPECT_EQ(seenAtRelease, (std::vector<std::shared_ptr<KSChatSessionService>>{nullptr}));
    EXPECT_TRUE(log.empty());
}

TEST_F(KCUserSessionTest, SignInMakesTheChatControllerAndSignOutEmptiesTheChatStrip) {
    struct Chat final : KSShellChat {
        explicit Chat(std::vector<std::string>& log) : log(log) {}
        void ensureChatController() override { log.push_back("chat controller"); }
        std::vector<std::string>& log;
    };
    struct ChatStrip final : KSShellNotifications {
        explicit ChatStrip(std::vector<std::string>& log) : log(log) {}
        void clearChatNotifyWindow() override {
            log.push_back(std::string("chat strip, member ") +
                          (KCMainUser::sharedInstance()->userId() ? "still set" : "forgotten"));
        }
        std::vector<std::string>& log;
    };
    KSShellChat::install(std::make_shared<Chat>(log));
    KSShellNotifications::install(std::make_shared<ChatStrip>(log));
    provideLogged<KSMessageService>("KSMessageService");
    signIn(7);
    context()->initialForUserLogin();
    signOut();
    KSShellHooks::resetForTesting();
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7", "chat controller", "release KSMessageService",
                                             "chat strip, member forgotten"}));
}

} // namespace
