// The application context: the member's database contexts and per-user services, made only while a member
// is signed in, in their order, and dropped at sign-out.
#include "KNClasses/Shell/KSAppContext.h"

#include "KCCommon/DataPersistence/KCUserChatServices.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Shell/KSShellWiring.h"

#include "platform/base/FileLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A per-user service that notes which member's file it runs on.
class FakeService final : public KSPersistenceService {
public:
    // Hands the context to the base class, so a test can ask the service which database it was
    // given.
    explicit FakeService(std::shared_ptr<KSPersistenceContext> context) : KSPersistenceService(std::move(context)) {}
};

// The member and the application context are singletons that outlive a test, so both are reset
// before and after each one. Services are registered by name with hooks that write to `log`, which
// lets a test compare the whole order of making and releasing as one list.
class KSAppContextTest : public ::testing::Test {
protected:
    KSAppContextTest() {
        // Databases are created below this directory, so it is set before the context is made
        // anew.
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCMainUser::resetForTesting();
        KSAppContext::resetForTesting();
    }
    ~KSAppContextTest() override {
        // The hooks from registerAll hold a pointer to this fixture, so the context is reset while
        // `log` and `dir` still exist.
        KSAppContext::resetForTesting();
        KCUserChatServices::install(nullptr);
        KCMainUser::resetForTesting();
    }

    static std::shared_ptr<KSAppContext> context() { return KSAppContext::shareAppContext(); }

    // A member with a session, as after a login.
    static void signIn(int64_t uid) {
        // A user ID alone does not count as signed in; the session key is needed too.
        auto user = KCMainUser::getInstance();
        user->setUserId(uid);
        user->setSessionKey("session-" + std::to_string(uid));
        user->setUserSecretKey("secret-" + std::to_string(uid));
    }
    // The member is logged out first, so the release hooks and the chat strip run when no user ID
    // is set any more. The last test checks this order.
    static void signOut() {
        KCMainUser::getInstance()->logout();
        context()->resetForUserLogout();
    }

    // Registers every per-user service with a factory and release hook that log into `log`.
    void registerAll(const std::vector<std::string_view>& names) {
        // Registering makes nothing yet. The factory runs when the service is first asked for or
        // at initialForUserLogin, so the name is captured as a string of its own.
        for (std::string_view name : names) {
            const std::string service(name);
            context()->registerUserService(
                name,
                [this, service](std::shared_ptr<KSQueuedPersistenceContext> database) {
                    // The folder holding the database is named after the member:
                    // ".../DB/7/chat.sqlite" logs as "7". The path is read here, before the
                    // context is moved into the service.
                    log.push_back("make " + service + " " +
                                  fs::path(database->dbFilePath()).parent_path().filename().string());
                    return std::make_shared<FakeService>(std::move(database));
                },
                [this, service] { log.push_back("release " + service); });
        }
    }

    // The path a member's database must have, built independently of the context under test.
    fs::path database(int64_t uid, const std::string& file) const {
        return dir.path() / "Documents" / "DB" / std::to_string(uid) / file;
    }

    testsupport::TempDir dir;
    std::vector<std::string> log;
};

TEST_F(KSAppContextTest, TheSameContextIsReturnedAndNoOtherOneIsEverMade) {
    EXPECT_EQ(KSAppContext::shareAppContext(), KSAppContext::shareAppContext());
    // This manager exists although nobody is signed in, unlike the per-user contexts and services.
    EXPECT_NE(context()->serverKVManager(), nullptr);
    EXPECT_EQ(KSAppContext::preferredLocalizationName(), "cn");
}

TEST_F(KSAppContextTest, DatabaseContextsBelongToTheSignedInMemberAndAreSharedPerFile) {
    // Nobody signed in: nothing, and nothing opened.
    EXPECT_EQ(context()->userPersistenceContext(KSAppContext::kMessageService), nullptr);
    EXPECT_FALSE(fs::exists(dir.path() / "Documents" / "DB"));

    // This ID does not fit in 32 bits: it is 4294967296 + 101, so a path made from a narrowed ID
    // would end in folder 101 and fail the check.
    signIn(4294967397);
    const auto messages = context()->userPersistenceContext(KSAppContext::kMessageService);
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(fs::path(messages->dbFilePath()), database(4294967397, "chat.sqlite"));
    // The file is there as soon as the context has been handed out.
    EXPECT_TRUE(fs::exists(database(4294967397, "chat.sqlite")));
    // Classes that name one file share one context; another file has its own.
    EXPECT_EQ(context()->userPersistenceContext(KSAppContext::kChatSessionService), messages);
    EXPECT_EQ(context()->userPersistenceContext(KSAppContext::kMessageService), messages);
    const auto feed = context()->userPersistenceContext(KSAppContext::kNewsFeedPersistenceService);
    ASSERT_NE(feed, nullptr);
    EXPECT_NE(feed, messages);
    EXPECT_EQ(fs::path(feed->dbFilePath()), database(4294967397, "newsfeed.sqlite"));
    // A class the table does not name.
    EXPECT_EQ(context()->userPersistenceContext("KNUnknownService"), nullptr);

    signOut();
    EXPECT_FALSE(KCMainUser::getInstance()->userId().has_value());
    // The test still holds `messages`, but the context no longer gives it out after sign-out.
    EXPECT_EQ(context()->userPersistenceContext(KSAppContext::kMessageService), nullptr);

    signIn(42);
    const auto next = context()->userPersistenceContext(KSAppContext::kMessageService);
    ASSERT_NE(next, nullptr);
    // Because `messages` is still alive, the new context cannot sit at the same address, so the
    // two pointers do differ by object.
    EXPECT_NE(next, messages);
    EXPECT_EQ(fs::path(next->dbFilePath()), database(42, "chat.sqlite"));
}

TEST_F(KSAppContextTest, ServicesAreMadeOnlyForASessionOnceEachAndInOrder) {
    // The order of this list matches neither the making nor the releasing order expected below, so
    // both must come from the context itself.
    registerAll({KSAppContext::kChatPushService, KSAppContext::kChatMucService, KSAppContext::kChatSessionService,
                 KSAppContext::kNewsFeedPersistenceService, KSAppContext::kMessageService});

    // A member id without a session is nobody signed in.
    KCMainUser::getInstance()->setUserId(7);
    EXPECT_EQ(context()->userService(KSAppContext::kMessageService), nullptr);
    // The login step is harmless without a session: it runs no factory.
    context()->initialForUserLogin();
    EXPECT_TRUE(log.empty());

    signIn(7);
    // Asking for one service makes it at once, ahead of the login step.
    const auto messages = context()->userService<FakeService>(KSAppContext::kMessageService);
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(context()->userService(KSAppContext::kMessageService), messages);
    // The service runs on the same context object that the context gives out under its name, not
    // on a second connection to the file.
    EXPECT_EQ(messages->context(), context()->userPersistenceContext(KSAppContext::kMessageService));
    // Makes the four services still missing and leaves the existing one alone, so "make
    // KSMessageService" is logged once.
    context()->initialForUserLogin();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "make KSMessageService 7",
                       "make KNNNewsFeedPersistenceService 7",
                       "make KSChatSessionService 7",
                       "make KNChatMucService 7",
                       "make KNChatPushService 7",
                   }));
    EXPECT_TRUE(context()->hasUserService(KSAppContext::kChatPushService));
    // Asking for a class nobody registered makes nothing.
    EXPECT_EQ(context()->userService("KNUnknownService"), nullptr);

    log.clear();
    signOut();
    // Not the reverse of the making order, nor the same: the chat session service is released
    // before the news feed, though it was made after it.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "release KSMessageService",
                       "release KSChatSessionService",
                       "release KNNNewsFeedPersistenceService",
                       "release KNChatMucService",
                       "release KNChatPushService",
                   }));
    EXPECT_FALSE(context()->hasUserService(KSAppContext::kMessageService));
    // After sign-out, asking does not bring the service back, although its factory is still
    // registered.
    EXPECT_EQ(context()->userService(KSAppContext::kMessageService), nullptr);

    // The next member's services run on the next member's files.
    log.clear();
    signIn(8);
    // Nothing is registered again here: the factories outlast a sign-out and run anew for member
    // 8.
    context()->initialForUserLogin();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "make KSMessageService 8");
    // The group chat service has no file of its own; it works on the member's chat.sqlite.
    EXPECT_EQ(fs::path(context()->userService(KSAppContext::kChatMucService)->context()->dbFilePath()),
              database(8, "chat.sqlite"));
}

TEST_F(KSAppContextTest, AnotherMemberNeverGetsTheLastOnesServices) {
    registerAll({KSAppContext::kMessageService});
    signIn(7);
    // Held to the end of the test, so the later comparison is between two living objects.
    const auto first = context()->userService(KSAppContext::kMessageService);
    ASSERT_NE(first, nullptr);

    // A login of someone else without a sign-out between (the login screen after an ended session).
    signIn(8);
    // Asking is enough to notice the change of member: the old service is released before the new
    // one is made, as the log shows.
    const auto second = context()->userService(KSAppContext::kMessageService);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(fs::path(second->context()->dbFilePath()), database(8, "chat.sqlite"));
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7", "release KSMessageService",
                                             "make KSMessageService 8"}));
}

// The adapter the chat feature installs over its services, for the per-user store.
class FakeChatServices final : public KCUserChatServices {
public:
    // The answers are fixed values; the test looks only at whether this object is still installed
    // after sign-out.
    bool deleteAllMessages() override { return true; }
    bool deleteMessagesWithTargetUserId(std::string_view) override { return true; }
    bool deleteMessageWithLocalMessageId(uint64_t) override { return true; }
    std::optional<std::vector<std::string>> elementIdsOfMessageWithLocalMessageId(uint64_t) override {
        return std::nullopt;
    }
    uint64_t totalUnreadMessageCount() override { return 3; }
};

TEST_F(KSAppContextTest, SignOutLeavesTheStoreNoChatServicesOfTheLastMember) {
    signIn(7);
    // Installed directly, without a registered service, so it has to be removed by sign-out itself
    // and not by a release hook of this test.
    KCUserChatServices::install(std::make_shared<FakeChatServices>());
    signOut();
    EXPECT_EQ(KCUserChatServices::current(), nullptr);
}

} // namespace

namespace {

TEST_F(KSAppContextTest, SignInMakesTheChatControllerAndSignOutEmptiesTheChatStrip) {
    // This fake and the next one write to the fixture's log through a reference, so neither may be
    // called after the test has ended.
    struct Chat final : KSShellChat {
        explicit Chat(std::vector<std::string>& log) : log(log) {}
        void ensureChatController() override { log.push_back("chat controller"); }
        std::vector<std::string>& log;
    };
    struct ChatStrip final : KSShellNotifications {
        explicit ChatStrip(std::vector<std::string>& log) : log(log) {}
        void clearChatNotifyWindow() override {
            // Looks the member up at the moment of the call, which puts the state of the sign-out
            // into the log line.
            log.push_back(std::string("chat strip, member ") +
                          (KCMainUser::getInstance()->userId() ? "still set" : "forgotten"));
        }
        std::vector<std::string>& log;
    };
    KSShellChat::install(std::make_shared<Chat>(log));
    KSShellNotifications::install(std::make_shared<ChatStrip>(log));
    registerAll({KSAppContext::kMessageService});
    signIn(7);
    context()->initialForUserLogin();
    signOut();
    KSShellWiring::resetForTesting();
    // At login the services come first and the chat controller after them. At sign-out the service
    // is released before the strip is emptied, and by then the member is already forgotten.
    EXPECT_EQ(log, (std::vector<std::string>{"make KSMessageService 7", "chat controller", "release KSMessageService",
                                             "chat strip, member forgotten"}));
}

} // namespace
