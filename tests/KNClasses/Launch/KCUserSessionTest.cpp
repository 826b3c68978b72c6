// The signed-in member's session: the member's services and chat engine as the layers make them, only while a
// member is signed in, all at once and in their order when the session begins, ended in release order at
// sign-out or when another member signs in, and a fresh engine for the next session.
#include "KCCommon/KCUserSession.h"

#include "KNClasses/Chat/Notice/KNChatPushService.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "tests/KNClasses/Floors/Shell/AppContextFixture.h"
#include "tests/support/ClientReset.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Workers that ask for the session while a release hook waits for them, as the chat's release drains the
// filter queue where a stanza being dispatched asks for the session. The wait is bounded: a hang fails instead.
class WorkersAskingForTheSession {
public:
    ~WorkersAskingForTheSession() {
        for (Ask& ask : asks_) {
            ask.thread.join();
        }
    }

    // From a release hook: what the worker got, or that it is still waiting.
    std::string askAndWait() {
        Ask& ask = asks_.emplace_back();
        std::future<std::shared_ptr<KCUserSession>> answer = ask.got.get_future();
        ask.thread = std::thread([&got = ask.got] { got.set_value(KCUserSession::current()); });
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            return "the worker is still waiting";
        }
        const auto session = answer.get();
        return session ? "the worker got member " + std::to_string(session->userId()) : "the worker got nothing";
    }

private:
    struct Ask {
        std::promise<std::shared_ptr<KCUserSession>> got;
        std::thread thread;
    };
    std::list<Ask> asks_;
};

class KCUserSessionTest : public apptest::AppContextFixture {
protected:
    // Before the log goes: the release hooks write to it.
    ~KCUserSessionTest() override { testsupport::restart<KCUserSession>(); }

    // Says how a service is made, noting in `log` which member's folder it runs on and when it goes.
    template <class Service> void provideLogged(const std::string& name) {
        KCUserSession::provide<Service>(
            [this, name](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
                log.push_back("make " + name + " " +
                              fs::path(database->dbFilePath()).parent_path().filename().string());
                return std::make_shared<Service>(std::move(database));
            },
            [this, name](Service&) { log.push_back("release " + name); });
    }
    // The chat engine as the chat feature makes it, noting what it was made over and when each part ends.
    void provideEngineLogged() {
        KCUserSession::provide<KSNetControlCenter>(
            [this](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) {
                log.push_back("make KSNetControlCenter");
                return KSNetControlCenter::create();
            },
            [this](KSNetControlCenter& centre) {
                log.push_back("release KSNetControlCenter");
                centre.end();
            });
        KCUserSession::provide<KSChatMessageOutQueue>(
            [this](KCUserSession& session, std::shared_ptr<KSQueuedPersistenceContext>) {
                log.push_back(std::string("make KSChatMessageOutQueue over ") +
                              (session.has<KSNetControlCenter>() ? "the centre" : "nothing"));
                return KSChatMessageOutQueue::create(session.get<KSNetControlCenter>(),
                                                     session.get<KSMessageService>());
            },
            [this](KSChatMessageOutQueue& queue) {
                log.push_back("release KSChatMessageOutQueue");
                queue.stop();
            });
        KCUserSession::provide<KSChatController>(
            [this](KCUserSession& session, std::shared_ptr<KSQueuedPersistenceContext>) {
                log.push_back(std::string("make KSChatController over ") +
                              (session.has<KSChatMessageOutQueue>() ? "the queue" : "nothing"));
                return KSChatController::create(session.get<KSNetControlCenter>(), session.get<KSChatMessageOutQueue>(),
                                                session.get<KSMessageService>(), session.get<KSChatSessionService>());
            },
            [this](KSChatController& controller) {
                log.push_back("release KSChatController");
                controller.end();
            });
    }
    // Every service, in an order of its own: the session's order is its own.
    void provideAll() {
        provideEngineLogged();
        provideLogged<KNChatPushService>("KNChatPushService");
        provideLogged<KNChatMucService>("KNChatMucService");
        provideLogged<KSChatSessionService>("KSChatSessionService");
        provideLogged<KNNNewsFeedPersistenceService>("KNNNewsFeedPersistenceService");
        provideLogged<KSMessageService>("KSMessageService");
    }

    // A chat store whose release waits for a worker asking for the session.
    void provideStoreWaitingForAWorker() {
        KCUserSession::provide<KSMessageService>(
            [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
                return std::make_shared<KSMessageService>(std::move(database));
            },
            [this](KSMessageService&) { log.push_back("release KSMessageService, " + workers.askAndWait()); });
    }

    std::vector<std::string> log;
    // After the log: the fixture's last reset may still release into it.
    WorkersAskingForTheSession workers;
};

TEST_F(KCUserSessionTest, ASessionMakesItsMembersOnceEachInOrderAndEndsThemInReleaseOrder) {
    provideAll();

    // A member id without a session is nobody signed in.
    KCMainUser::sharedInstance()->setUserId(7);
    EXPECT_EQ(KCUserSession::current(), nullptr);
    EXPECT_EQ(KCUserSession::serviceForTesting<KSMessageService>(), nullptr);
    context()->initialForUserLogin();
    EXPECT_TRUE(log.empty());

    signIn(7);
    const auto session = KCUserSession::current();
    ASSERT_NE(session, nullptr);
    const std::vector<std::string> made{
        "make KSMessageService 7",
        "make KNNNewsFeedPersistenceService 7",
        "make KSChatSessionService 7",
        "make KNChatMucService 7",
        "make KNChatPushService 7",
        "make KSNetControlCenter",
        "make KSChatMessageOutQueue over the centre",
        "make KSChatController over the queue",
    };
    EXPECT_EQ(log, made);
    // Asking again, or the login step, makes nothing more.
    EXPECT_EQ(&session->messages(), KCUserSession::serviceForTesting<KSMessageService>().get());
    EXPECT_EQ(session->messages().context(), context()->userPersistenceContext("KSMessageService"));
    context()->initialForUserLogin();
    EXPECT_EQ(KCUserSession::current(), session);
    EXPECT_EQ(log, made);
    EXPECT_EQ(session->userId(), 7);

    log.clear();
    signOut();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "release KSChatController",
                       "release KSChatMessageOutQueue",
                       "release KSNetControlCenter",
                       "release KSMessageService",
                       "release KSChatSessionService",
                       "release KNNNewsFeedPersistenceService",
                       "release KNChatMucService",
                       "release KNChatPushService",
                   }));
    EXPECT_EQ(KCUserSession::current(), nullptr);
    EXPECT_EQ(KCUserSession::serviceForTesting<KSMessageService>(), nullptr);
    // The ended connection stays closed: nothing reconnects the last member.
    EXPECT_TRUE(KSAsycSocket::sharedInstance()->fullDead());

    // The next member's session has an engine of its own, over the next member's files.
    log.clear();
    signIn(8);
    const auto next = KCUserSession::current();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(log.size(), made.size());
    EXPECT_EQ(log[0], "make KSMessageService 8");
    EXPECT_NE(&next->chatController(), &session->chatController());
    EXPECT_NE(&next->netControlCenter(), &session->netControlCenter());
    EXPECT_EQ(fs::path(next->rooms().context()->dbFilePath()), database(8, "chat.sqlite"));
}

TEST_F(KCUserSessionTest, AHeldSessionKeepsItsEndedMembers) {
    provideAll();
    signIn(7);
    const auto session = KCUserSession::current();
    ASSERT_NE(session, nullptr);
    KSChatMessageOutQueue& queue = session->messageOutQueue();
    const auto message = std::make_shared<KSChatDialogueMessage>();
    message->setObjectId(KSNetControlCenter::GetNewMsgID());

    // A worker that took the session before the sign-out still reaches what it took, stopped.
    signOut();
    EXPECT_EQ(KCUserSession::current(), nullptr);
    EXPECT_EQ(&session->messageOutQueue(), &queue);
    queue.pushMessage(message);
    queue.sendingQueue().drain();
    EXPECT_FALSE(queue.containsMessage(message->objectId())) << "a stopped queue takes nothing";
    EXPECT_EQ(session->get<KSMessageService>().get(), &session->messages());
}

TEST_F(KCUserSessionTest, AServiceNobodySaidHowToMakeIsNothing) {
    provideLogged<KSMessageService>("KSMessageService");
    signIn(7);
    context()->initialForUserLogin();
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7"}));
    EXPECT_EQ(KCUserSession::serviceForTesting<KNChatPushService>(), nullptr);
    EXPECT_FALSE(KCUserSession::current()->has<KNChatPushService>());
    EXPECT_FALSE(KCUserSession::current()->has<KSChatController>());

    // Said late (a test's own recipe): made on the first request.
    provideLogged<KNChatPushService>("KNChatPushService");
    EXPECT_NE(KCUserSession::serviceForTesting<KNChatPushService>(), nullptr);
    EXPECT_EQ(log.back(), "make KNChatPushService 7");
}

TEST_F(KCUserSessionTest, AnotherMemberNeverGetsTheLastOnesServices) {
    provideLogged<KSMessageService>("KSMessageService");
    signIn(7);
    const auto first = KCUserSession::serviceForTesting<KSMessageService>();
    ASSERT_NE(first, nullptr);

    // A login of someone else without a sign-out between (the login screen after an ended session).
    signIn(8);
    const auto second = KCUserSession::serviceForTesting<KSMessageService>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(fs::path(second->context()->dbFilePath()), database(8, "chat.sqlite"));
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7", "release KSMessageService",
                                             "make KSMessageService 8"}));
}

TEST_F(KCUserSessionTest, AnotherMemberSignedInWhileASessionIsMadeEndsItAndGetsASessionOfTheirOwn) {
    // A worker of the last member asks for the session while the main thread signs the next member in: the
    // making of the first member's session meets the second member's sign-in.
    std::shared_ptr<KCUserSession> askedWhileMaking;
    bool asked = false;
    KCUserSession::provide<KSMessageService>([&](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
        if (!std::exchange(asked, true)) {
            signIn(8);
            askedWhileMaking = KCUserSession::current();
        }
        return std::make_shared<KSMessageService>(std::move(database));
    });
    provideLogged<KSChatSessionService>("KSChatSessionService");
    signIn(7);
    // Member 7's session ended under its own making: it is handed to nobody, and nothing more is made for it.
    EXPECT_EQ(KCUserSession::current(), nullptr);
    ASSERT_NE(askedWhileMaking, nullptr);
    EXPECT_EQ(KCUserSession::current(), askedWhileMaking);
    EXPECT_EQ(askedWhileMaking->userId(), 8);
    EXPECT_EQ(log, (std::vector<std::string>{"make KSChatSessionService 8"}));
}

TEST_F(KCUserSessionTest, WhatASignOutAsksOfTheEndingSessionMakesNothingNew) {
    // The chat store's release closes what is left of the chat core, whose last steps ask for the member's
    // services.
    std::vector<std::shared_ptr<KSChatSessionService>> seenAtRelease;
    KCUserSession::provide<KSMessageService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            return std::make_shared<KSMessageService>(std::move(database));
        },
        [&](KSMessageService&) {
            seenAtRelease.push_back(KCUserSession::serviceForTesting<KSChatSessionService>());
            EXPECT_EQ(KCUserSession::serviceForTesting<KSMessageService>(), nullptr);
        });
    provideLogged<KSChatSessionService>("KSChatSessionService");
    signIn(7);
    ASSERT_NE(KCUserSession::serviceForTesting<KSMessageService>(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"make KSChatSessionService 7"}));
    log.clear();

    // Still signed in when the session ends (an expired session): nothing is made for the member on the way out.
    KCUserSession::end();
    EXPECT_EQ(seenAtRelease, (std::vector<std::shared_ptr<KSChatSessionService>>{nullptr}));
    EXPECT_EQ(log, (std::vector<std::string>{"release KSChatSessionService"}));
}

TEST_F(KCUserSessionTest, AReleaseThatWaitsForAWorkerAskingForTheSessionDoesNotHangTheSessionsEnd) {
    provideStoreWaitingForAWorker();
    signIn(7);
    ASSERT_NE(KCUserSession::current(), nullptr);

    // Sign-out: the worker is told nobody is signed in, not made to wait for the end it is waited for by.
    signOut();
    EXPECT_EQ(log, (std::vector<std::string>{"release KSMessageService, the worker got nothing"}));
    EXPECT_EQ(KCUserSession::current(), nullptr);

    // Another member's sign-in without a sign-out between: the worker gets neither the ending session nor a
    // half-made next one, and the asker then gets the next member's.
    signIn(7);
    ASSERT_NE(KCUserSession::current(), nullptr);
    log.clear();
    signIn(8);
    const auto next = KCUserSession::current();
    EXPECT_EQ(log, (std::vector<std::string>{"release KSMessageService, the worker got nothing"}));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->userId(), 8);
    EXPECT_TRUE(next->has<KSMessageService>());
}

TEST_F(KCUserSessionTest, SignOutEndsTheEngineBeforeTheChatStoreAndThenEmptiesTheChatStrip) {
    struct ChatStrip final : KSShellNotifications {
        explicit ChatStrip(std::vector<std::string>& log) : log(log) {}
        void clearChatNotifyWindow() override {
            log.push_back(std::string("chat strip, member ") +
                          (KCMainUser::sharedInstance()->userId() ? "still set" : "forgotten"));
        }
        std::vector<std::string>& log;
    };
    KSShellNotifications::install(std::make_shared<ChatStrip>(log));
    provideEngineLogged();
    provideLogged<KSMessageService>("KSMessageService");
    signIn(7);
    context()->initialForUserLogin();
    signOut();
    testsupport::restart<KSShellNotifications>();
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7", "make KSNetControlCenter",
                                             "make KSChatMessageOutQueue over the centre",
                                             "make KSChatController over the queue", "release KSChatController",
                                             "release KSChatMessageOutQueue", "release KSNetControlCenter",
                                             "release KSMessageService", "chat strip, member forgotten"}));
}

// A worker finishing a session's work (a stanza synced on its queue) asks for the session without beginning
// one, so that none begins, with its engine, for a member on the way out.
TEST_F(KCUserSessionTest, AskingForTheExistingSessionNeverBeginsOne) {
    // Shared with the hook, which the fixture's reset may call after the test's body.
    auto seenAtRelease = std::make_shared<std::vector<std::shared_ptr<KCUserSession>>>();
    KCUserSession::provide<KSMessageService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            return std::make_shared<KSMessageService>(std::move(database));
        },
        [seenAtRelease](KSMessageService&) { seenAtRelease->push_back(KCUserSession::existing()); });
    signIn(7);
    EXPECT_EQ(KCUserSession::existing(), nullptr);
    const auto session = KCUserSession::current();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(KCUserSession::existing(), session);

    // Ended while the member is still signed in, as at the start of a sign-out: nothing while it ends or after.
    KCUserSession::end();
    EXPECT_EQ(*seenAtRelease, (std::vector<std::shared_ptr<KCUserSession>>{nullptr}));
    EXPECT_EQ(KCUserSession::existing(), nullptr);
    EXPECT_NE(KCUserSession::current(), session);
}

} // namespace
