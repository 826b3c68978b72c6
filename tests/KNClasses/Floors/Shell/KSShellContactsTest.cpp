// The start-up chain's friends step against the stand-in: the member's whole list is asked for and stored,
// with the special-focus part of it, and the chain goes on after an answer and after a failure alike, which
// leaves the stored list as it was.

#include "KNClasses/Floors/Shell/KSShellContacts.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

// Runs the friends step of the start-up chain against the test server and reads back what was
// stored. The wiring is installed for the length of each test and taken out afterwards, since the
// step is found through a shared access point. A helper waits for the step to end and counts its
// callbacks, so that the tests can tell one end from several.
class KSShellContactsTest : public apitest::ApiFixture {
protected:
    KSShellContactsTest() { KSShellContactsWiring::install(); }
    ~KSShellContactsTest() override { KSShellContacts::install(nullptr); }

    // Runs the step; how many times it ended.
    int runStep() {
        int ended = 0;
        KSShellContacts::get()->sendFriendsRequest([&ended] { ++ended; });
        EXPECT_TRUE(runUntil([&] { return ended > 0; }));
        // The wait above stops at the first callback. Running on until idle gives a second one the
        // chance to be counted, so a result of 1 means exactly once.
        runUntilIdle();
        return ended;
    }
};

TEST_F(KSShellContactsTest, TheWholeListIsStoredAndTheChainGoesOnOnce) {
    EXPECT_EQ(runStep(), 1);
    // The last request received is the one the step has just made.
    const auto asked = server.requests().back();
    EXPECT_EQ(asked.method, "friends/getFriends");
    EXPECT_EQ(asked.params.value("pageSize"), "10000");
    const base::Value stored = KCDataPersistenceAssistant::getFriendList();
    ASSERT_EQ(stored.size(), 3u) << "王小明's three friends, in one page";
    EXPECT_EQ(stored[0]["user_name"].asString(), std::optional<std::string_view>("李娜"));
    EXPECT_TRUE(KCDataPersistenceAssistant::getFocusFriendsList().isArray());
    EXPECT_EQ(KCDataPersistenceAssistant::getFocusFriendsList().size(), 1u) << "李娜 is his special focus";
}

TEST_F(KSShellContactsTest, OnlyFriendsRowsAreStoredAndNoMoreThanOnePage) {
    // The first six rows must be dropped: a bare number, a bare string, a row without an id, and
    // ids that are zero, not a number, or an array. The seventh is kept, its id being a string of
    // digits.
    base::Array rows{base::Value(5),
                     base::Value("李娜"),
                     base::Value(base::Dictionary{{"user_name", "无号"}}),
                     base::Value(base::Dictionary{{"user_id", 0}}),
                     base::Value(base::Dictionary{{"user_id", "abc"}}),
                     base::Value(base::Dictionary{{"user_id", base::Value(base::Array{})}}),
                     base::Value(base::Dictionary{{"user_id", "200000003"}, {"is_focus_friend", 1}})};
    // With the row above, this makes kMaxFriends + 501 usable rows, so the cap has to cut off the
    // last 501.
    for (int64_t i = 0; i < static_cast<int64_t>(KCFriendsListRequest::kMaxFriends) + 500; ++i) {
        rows.push_back(base::Value(base::Dictionary{{"user_id", 300000000 + i}, {"user_name", "友"}}));
    }
    server.failNext(
        "friends/getFriends",
        server::Fault::body(base::Json::write(base::Value(base::Dictionary{
            {"count", base::Value(static_cast<int64_t>(rows.size()))}, {"friend_list", base::Value(rows)}}))));
    EXPECT_EQ(runStep(), 1);
    const base::Value stored = KCDataPersistenceAssistant::getFriendList();
    ASSERT_EQ(stored.size(), KCFriendsListRequest::kMaxFriends);
    // The first kept row moves up to index 0 and the order is kept. Ids are stored in the type
    // they came in, here a string and then an integer.
    EXPECT_EQ(stored[0]["user_id"].asString(), std::optional<std::string_view>("200000003"));
    EXPECT_EQ(stored[1]["user_id"].asInt64(), 300000000);
    // Just one row carries the focus mark, and it lies within the cap.
    EXPECT_EQ(KCDataPersistenceAssistant::getFocusFriendsList().size(), 1u);
}

TEST_F(KSShellContactsTest, AFailedCallKeepsTheStoredListAndStillEndsTheStep) {
    // A good run first, so that there is a stored list which the failing call could damage.
    ASSERT_EQ(runStep(), 1);
    server.failNext("friends/getFriends", server::Fault::ServerError);
    EXPECT_EQ(runStep(), 1);
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().size(), 3u);
}

} // namespace
