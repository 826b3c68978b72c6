// The signed-in user's database contexts: one per file named by the "SqliteConfig" table.
#include "core/Persistence/KSUserPersistenceContexts.h"
#include "platform/base/Json.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Gives the tests a hand-written table: two services on one file, one on another, a path that
// climbs out of its folder, and a value that is no string.
class KSUserPersistenceContextsTest : public testing::Test {
protected:
    KSUserPersistenceContextsTest() {
        std::ofstream(dir / "SqliteConfig.json") << R"({"KSMessageService": "chat.sqlite",
            "KSChatSessionService": "chat.sqlite", "KNNNewsFeedPersistenceService": "newsfeed.sqlite",
            "Escaping": "../elsewhere.sqlite", "Numbered": 7})";
    }
    // The callback captures the fixture and reads userId when it is called, so a test can switch
    // users after the store is built. The store must not outlive the fixture.
    KSUserPersistenceContexts contexts() {
        return KSUserPersistenceContexts(dir / "Documents", dir / "SqliteConfig.json", [this] { return userId; });
    }

    testsupport::TempDir dir;
    int64_t userId = 0;
};

} // namespace

TEST_F(KSUserPersistenceContextsTest, NobodySignedInGivesNoContextAndOpensNothing) {
    auto store = contexts();
    EXPECT_EQ(store.userPersistenceContext("KSMessageService"), nullptr);
    // Asking twice shows that the first refusal leaves nothing behind for a second call to return.
    EXPECT_EQ(store.userPersistenceContext("KSMessageService"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "Documents"));
}

TEST_F(KSUserPersistenceContextsTest, ServicesNamingOneFileShareOneContextInTheUsersFolder) {
    userId = 600000123;
    auto store = contexts();
    const auto messages = store.userPersistenceContext("KSMessageService");
    ASSERT_NE(messages, nullptr);
    // Compares pointers, not paths: two contexts opened on the same file would fail here.
    EXPECT_EQ(store.userPersistenceContext("KSChatSessionService"), messages);
    const auto feed = store.userPersistenceContext("KNNNewsFeedPersistenceService");
    ASSERT_NE(feed, nullptr);
    EXPECT_NE(feed, messages);
    EXPECT_EQ(messages->dbFilePath(), (dir / "Documents" / "DB" / "600000123" / "chat.sqlite").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "Documents" / "DB" / "600000123" / "chat.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Documents" / "DB" / "600000123" / "newsfeed.sqlite"));
}

TEST_F(KSUserPersistenceContextsTest, AClassTheTableDoesNotNameGivesNoContext) {
    userId = 5;
    auto store = contexts();
    // In turn: a name absent from the table, a path leading upwards, a number instead of a file
    // name, and an empty name.
    for (const char* name : {"KSUnknownService", "Escaping", "Numbered", ""}) {
        EXPECT_EQ(store.userPersistenceContext(name), nullptr) << name;
    }
    // For user 5 the folder is Documents/DB/5, so "../elsewhere.sqlite" joined to it would land in
    // Documents/DB.
    EXPECT_FALSE(std::filesystem::exists(dir / "Documents" / "DB" / "elsewhere.sqlite"));
    // A user is signed in here, so the null can only come from the table file that does not exist.
    auto unreadable = KSUserPersistenceContexts(dir / "Documents", dir / "missing.json", [] { return int64_t{5}; });
    EXPECT_EQ(unreadable.userPersistenceContext("KSMessageService"), nullptr);
}

TEST_F(KSUserPersistenceContextsTest, LogoutAndAnotherUserGetFreshContexts) {
    userId = 1;
    auto store = contexts();
    // Holding on to the first context keeps its address in use, so the inequality after reset()
    // cannot fail by chance through a reused address.
    const auto first = store.userPersistenceContext("KSMessageService");
    store.reset();
    const auto again = store.userPersistenceContext("KSMessageService");
    EXPECT_NE(again, first);
    EXPECT_EQ(again->dbFilePath(), first->dbFilePath());

    userId = 2; // signed in as someone else without a reset in between: never the first user's file
    const auto other = store.userPersistenceContext("KSMessageService");
    EXPECT_EQ(other->dbFilePath(), (dir / "Documents" / "DB" / "2" / "chat.sqlite").string());
    // The second service must follow to user 2 as well and share the context just made.
    EXPECT_EQ(store.userPersistenceContext("KSChatSessionService"), other);
}

// Reads the real resource instead of the fixture's table, so dropping or renaming one of these
// five entries fails here.
TEST_F(KSUserPersistenceContextsTest, TheShippedTableNamesEveryPerUserService) {
    std::ifstream file(testsupport::sourcePath("resources/SqliteConfig.json"));
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto table = base::Json::read(text);
    // Must stop the test on a parse error, because the loop below dereferences the table.
    ASSERT_TRUE(table) << table.error();
    for (const char* service : {"KSMessageService", "KSChatSessionService", "KNChatMucService", "KNChatPushService",
                                "KNNNewsFeedPersistenceService"}) {
        EXPECT_TRUE((*table)[service].isString()) << service;
    }
}
