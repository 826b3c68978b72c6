// The application context: the member's database contexts, opened only while a member is signed in and
// dropped at sign-out (the member's services: KCUserSessionTest, beside the features that make them).
#include "tests/KNClasses/Floors/Shell/AppContextFixture.h"

#include "KCCommon/DataPersistence/KCUserChatServices.h"

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class KSAppContextTest : public apptest::AppContextFixture {
protected:
    ~KSAppContextTest() override { KCUserChatServices::install(nullptr); }
};

TEST_F(KSAppContextTest, TheSameContextIsReturnedAndNoOtherOneIsEverMade) {
    EXPECT_EQ(KSAppContext::shareAppContext(), KSAppContext::shareAppContext());
    EXPECT_NE(context()->serverKVManager(), nullptr);
    EXPECT_EQ(KSAppContext::preferredLocalizationName(), "cn");
}

TEST_F(KSAppContextTest, DatabaseContextsBelongToTheSignedInMemberAndAreSharedPerFile) {
    // Nobody signed in: nothing, and nothing opened.
    EXPECT_EQ(context()->userPersistenceContext("KSMessageService"), nullptr);
    EXPECT_FALSE(fs::exists(dir.path() / "Documents" / "DB"));

    signIn(4294967397);
    const auto messages = context()->userPersistenceContext("KSMessageService");
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(fs::path(messages->dbFilePath()), database(4294967397, "chat.sqlite"));
    EXPECT_TRUE(fs::exists(database(4294967397, "chat.sqlite")));
    // Classes that name one file share one context; another file has its own.
    EXPECT_EQ(context()->userPersistenceContext("KSChatSessionService"), messages);
    EXPECT_EQ(context()->userPersistenceContext("KSMessageService"), messages);
    const auto feed = context()->userPersistenceContext("KNNNewsFeedPersistenceService");
    ASSERT_NE(feed, nullptr);
    EXPECT_NE(feed, messages);
    EXPECT_EQ(fs::path(feed->dbFilePath()), database(4294967397, "newsfeed.sqlite"));
    // A class the table does not name.
    EXPECT_EQ(context()->userPersistenceContext("KNUnknownService"), nullptr);

    signOut();
    EXPECT_FALSE(KCMainUser::sharedInstance()->userId().has_value());
    EXPECT_EQ(context()->userPersistenceContext("KSMessageService"), nullptr);

    signIn(42);
    const auto next = context()->userPersistenceContext("KSMessageService");
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, messages);
    EXPECT_EQ(fs::path(next->dbFilePath()), database(42, "chat.sqlite"));
}

// The adapter the chat feature installs over its services, for the per-user store.
class FakeChatServices final : public KCUserChatServices {
public:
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
    KCUserChatServices::install(std::make_shared<FakeChatServices>());
    signOut();
    EXPECT_EQ(KCUserChatServices::current(), nullptr);
}

} // namespace
