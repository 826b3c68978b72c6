// The stand-in's comment lists: pages of 20 newest first, protected objects, and comments written by a member
// that a later read shows.

#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCBaseRequest.h"

#include <gtest/gtest.h>

namespace {

class FeedOpsStandInTest : public apitest::ApiFixture {
protected:
    // One call's outcome.
    std::shared_ptr<apitest::Calls> call(const std::string& method, base::Dictionary params) {
        // The dictionary was taken by value, so the key lands in a copy and a caller can reuse its
        // own parameters for a second call.
        params.set("session_key", session.sessionKey);
        auto request = KCBaseRequest::create();
        request->setAutoShowError(false);
        auto calls = record(*request);
        request->sendQuery(params, method);
        waitFor(*calls);
        return calls;
    }
    static std::vector<int64_t> ids(const base::Value& list) {
        std::vector<int64_t> out;
        for (const auto& comment : list.asArray()) {
            // An entry without a readable id becomes 0 instead of being dropped, so the result
            // keeps the list's length and a size check still counts entries.
            out.push_back(comment["id"].asInt64().value_or(0));
        }
        return out;
    }
};

TEST_F(FeedOpsStandInTest, CommentPagesComeNewestFirstWithTheCount) {
    const auto first = call("status/getComments",
                            {{"id", "3000000060001"}, {"owner_id", "600100001"}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_EQ(first->completions, 1);
    EXPECT_EQ(first->reply["count"].asInt64(), 25);
    const auto page1 = ids(first->reply["comment_list"]);
    // This has to stop the test on failure, because front and back on an empty vector are
    // undefined.
    ASSERT_EQ(page1.size(), 20u);
    EXPECT_EQ(page1.front(), 800000124);
    // Ids 124 down to 105 make 20 entries; the remaining 5 of the 25 are 104 down to 100, on page
    // two.
    EXPECT_EQ(page1.back(), 800000105);

    const auto second = call("status/getComments",
                             {{"id", "3000000060001"}, {"owner_id", "600100001"}, {"page", "2"}, {"page_size", "20"}});
    EXPECT_EQ(ids(second->reply["comment_list"]),
              (std::vector<int64_t>{800000104, 800000103, 800000102, 800000101, 800000100}));

    // Message boards come under their own key.
    const auto board = call("gossip/gets", {{"user_id", "200000001"}});
    // An empty board still answers with an array, not with a missing key.
    EXPECT_EQ(board->reply["count"].asInt64(), 0);
    EXPECT_TRUE(board->reply["gossip_list"].isArray());
}

TEST_F(FeedOpsStandInTest, AProtectedAlbumNeedsItsPassword) {
    const base::Dictionary album{{"aid", "5000000002"}, {"uid", "200000002"}};
    const auto refused = call("photos/getComments", album);
    // The error is dereferenced next, so a call that was not refused must end the test here.
    ASSERT_EQ(refused->errors, 1);
    EXPECT_EQ(refused->error->code(), 20701);
    auto withPassword = album;
    withPassword.set("password", "1234");
    const auto opened = call("photos/getComments", withPassword);
    EXPECT_EQ(ids(opened->reply["comment_list"]), std::vector<int64_t>{800000201});
    // The photo of the same id is another list.
    EXPECT_EQ(call("photos/getComments", {{"pid", "5000000002"}, {"uid", "200000002"}})->reply["count"].asInt64(), 0);
}

TEST_F(FeedOpsStandInTest, AWrittenCommentShowsInTheNextRead) {
    const auto written =
        call("status/addComment", {{"status_id", "3000000000101"}, {"owner_id", "200000001"}, {"content", "我也想去"}});
    ASSERT_EQ(written->completions, 1);
    // A reply without an id gives 0, which the following comparison rejects.
    const int64_t id = written->reply["id"].asInt64().value_or(0);
    EXPECT_GT(id, 800000000);

    const auto read = call("status/getComments", {{"id", "3000000000101"}, {"owner_id", "200000001"}});
    const auto& list = read->reply["comment_list"];
    // The count of 4 includes the comment just written, which newest-first order puts at index 0.
    EXPECT_EQ(read->reply["count"].asInt64(), 4);
    EXPECT_EQ(list[0]["id"].asInt64(), id);
    EXPECT_EQ(list[0]["content"].asString(), "我也想去");
    EXPECT_EQ(list[0]["user_name"].asString(), "王小明");

    // With no status_id there is nothing to attach the comment to, and the call ends as an error.
    const auto missing = call("status/addComment", {{"owner_id", "200000001"}, {"content", "x"}});
    EXPECT_EQ(missing->errors, 1);
}

} // namespace
