// The start-up chain's friends step against the stand-in: the member's whole list is asked for and stored,
// with the special-focus part of it, and the chain goes on after an answer and after a failure alike, which
// leaves the stored list as it was.

#include "KNClasses/Shell/KSShellContacts.h"
#include "KNClasses/Shell/KSShellWiring.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

namespace {

class KSShellContactsTest : public apitest::ApiFixture {
protected:
    KSShellContactsTest() { KSShellContactsWiring::install(); }
    ~KSShellContactsTest() override { KSShellContacts::install(nullptr); }

    // Runs the step; how many times it ended.
    int runStep() {
        int ended = 0;
        KSShellContacts::get()->sendFriendsRequest([&ended] { ++ended; });
        EXPECT_TRUE(runUntil([&] { return ended > 0; }));
        runUntilIdle();
        return ended;
    }
};

TEST_F(KSShellContactsTest, TheWholeListIsStoredAndTheChainGoesOnOnce) {
    EXPECT_EQ(runStep(), 1);
    const auto asked = server.requests().back();
    EXPECT_EQ(asked.method, "friends/getFriends");
    EXPECT_EQ(asked.params.value("pageSize"), "10000");
    const base::Value stored = KCDataPersistenceAssistant::getFriendList();
    ASSERT_EQ(stored.size(), 3u) << "王小明's three friends, in one page";
    EXPECT_EQ(stored[0]["user_name"].asString(), std::optional<std::string_view>("李娜"));
    EXPECT_TRUE(KCDataPersistenceAssistant::getFocusFriendsList().isArray());
    EXPECT_EQ(KCDataPersistenceAssistant::getFocusFriendsList().size(), 1u) << "李娜 is his special focus";
}

TEST_F(KSShellContactsTest, AFailedCallKeepsTheStoredListAndStillEndsTheStep) {
    ASSERT_EQ(runStep(), 1);
    server.failNext("friends/getFriends", server::Fault::ServerError);
    EXPECT_EQ(runStep(), 1);
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().size(), 3u);
}

} // namespace
