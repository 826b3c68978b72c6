// The shared like state: like objects from like dictionaries, the registry, the following handles and the
// like request against the stand-in server.

#include "KNClasses/Floors/NewsFeedCell/KNLikeRequest.h"
#include "KNClasses/NewsFeed/KNLikeObjectsMemoryManager.h"

#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

base::Value likeDic(base::Value gid, int64_t count, int64_t isLike) {
    return base::Value(base::Dictionary{{"gid", std::move(gid)},
                                        {"owner_id", base::Value(int64_t{200000002})},
                                        {"like_count", base::Value(count)},
                                        {"is_like", base::Value(isLike)}});
}

TEST(KNLikeObjectTest, FieldsFromTheDictionaryWithTheirDefaults) {
    // The gid goes in as a number too big for 32 bits and must come back digit for digit as text.
    const KNLikeObject full(likeDic(base::Value(int64_t{1234567890123}), 5, 1));
    EXPECT_EQ(full.gidStr(), "1234567890123");
    EXPECT_EQ(full.ownerId(), "200000002");
    EXPECT_EQ(full.likeCounts(), 5u);
    EXPECT_EQ(full.isLike(), 1);

    const KNLikeObject empty(base::Value(base::Dictionary{}));
    EXPECT_EQ(empty.gidStr(), "");
    EXPECT_EQ(empty.ownerId(), "");
    EXPECT_EQ(empty.likeCounts(), 0u);
    // With no flag in the dictionary isLike() still answers 0, so isLikeNumber() is what shows
    // that the flag is missing.
    EXPECT_FALSE(empty.isLikeNumber());
    EXPECT_EQ(empty.isLike(), 0);
    EXPECT_EQ(KNLikeObject().gidStr(), "");
}

class KNLikeStateTest : public apitest::ApiFixture {
protected:
    KNLikeObjectsMemoryManager& registry() { return KNLikeObjectsMemoryManager::sharedInstance(); }

    // The like calls that reached the server, as "method gid owner".
    std::vector<std::string> likeCalls() {
        std::vector<std::string> calls;
        for (const auto& request : server.requests()) {
            if (request.method.rfind("like/", 0) == 0) {
                // The brackets make an empty owner visible: a like of g1 sent without one reads
                // "like/addUser g1 []".
                calls.push_back(request.method + " " + request.params.value("gid_str") + " [" +
                                request.params.value("owner_id") + "]");
            }
        }
        return calls;
    }
    void waitForCalls(size_t count) {
        // Waits for at least this many calls, so that a surplus call ends up in the list and fails
        // a comparison of the whole list.
        ASSERT_TRUE(runUntil([&] { return likeCalls().size() >= count; }));
        settle();
    }
};

TEST_F(KNLikeStateTest, RegistryStoresByGidTextAndReplaces) {
    registry().addLikeObjectByDic(base::Value(base::Dictionary{{"like_count", base::Value(int64_t{3})}}));
    EXPECT_FALSE(registry().likeObjectForGid(""));
    registry().addLikeObjectByDic(likeDic(base::Value(int64_t{77}), 3, 0));
    const auto first = registry().likeObjectForGid("77");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->likeCounts(), 3u);

    auto early = KNLikeObjectObserver::withGid("77", [](KNLikeObject&) {});
    // The number 77 and the text "77" are one key, so this replaces the first object, while the
    // handle made earlier stays bound to the object it found.
    registry().addLikeObjectByDic(likeDic(base::Value("77"), 9, 1));
    EXPECT_NE(registry().likeObjectForGid("77"), first);
    EXPECT_EQ(early->likeObject(), first);
    registry().removeLikeObjectForGid("77");
    registry().removeLikeObjectForGid("nothing");
    EXPECT_FALSE(registry().likeObjectForGid("77"));
}

TEST_F(KNLikeStateTest, LikesChangeLocallyFirstAndEveryHandleHearsTheFlag) {
    std::vector<std::string> heard;
    auto owner = KNLikeObjectObserver::withDataDic(likeDic(base::Value("g1"), 0, 0), [&](KNLikeObject& like) {
        // The flag is set before the count moves.
        heard.push_back("owner " + std::to_string(like.isLike()) + "/" + std::to_string(like.likeCounts()));
    });
    auto other = KNLikeObjectObserver::withGid(
        "g1", [&](KNLikeObject& like) { heard.push_back("other " + std::to_string(like.isLike())); });
    owner->likeFeed();
    other->likeFeed();
    EXPECT_EQ(owner->likeCounts(), 2u);
    other->dislikeFeed();
    owner->dislikeFeed();
    // The count runs 1, 2, 1, 0, and this third dislike leaves it at 0 rather than below. It still
    // notifies and sends: five actions times two handles make the 10 entries heard, and the server
    // gets five calls.
    owner->dislikeFeed();
    EXPECT_EQ(owner->likeCounts(), 0u);
    EXPECT_EQ(other->isLike(), 0);
    EXPECT_EQ(heard.size(), 10u);
    EXPECT_EQ(heard[0], "owner 1/0");
    // Entry 2 belongs to the second like, when the count is still 1 from the first.
    EXPECT_EQ(heard[2], "owner 1/1");

    waitForCalls(5);
    // Calls travel side by side, so they may arrive in any order.
    auto calls = likeCalls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"like/addUser g1 []", "like/addUser g1 []", "like/removeUser g1 []",
                                               "like/removeUser g1 []", "like/removeUser g1 []"}));
}

TEST_F(KNLikeStateTest, AHandleForAnUnknownGidIsInert) {
    int calls = 0;
    auto handle = KNLikeObjectObserver::withGid("unknown", [&](KNLikeObject&) { ++calls; });
    handle->likeFeed();
    handle->dislikeFeed();
    EXPECT_EQ(handle->likeCounts(), 0u);
    EXPECT_EQ(handle->isLike(), 0);
    // Gives a wrongly sent call time to reach the server before the list is checked for being
    // empty.
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(likeCalls().empty());
}

TEST_F(KNLikeStateTest, TheServerKeepsOneLikePerMemberAndListsThem) {
    auto request = KNLikeRequest::create();
    auto calls = record(*request);
    request->addLike("g9", "200000002");
    waitFor(*calls);
    EXPECT_EQ(calls->reply["like_count"].asInt64(), 1);
    auto again = KNLikeRequest::create();
    auto second = record(*again);
    again->addLike("g9");
    waitFor(*second);
    EXPECT_EQ(second->reply["like_count"].asInt64(), 1);

    const auto sent = server.lastRequest("like/addUser");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.value("session_key"), session.sessionKey);
    // The key has to be sent even when no owner was given, so its presence and its empty value are
    // checked separately.
    EXPECT_TRUE(sent->params.has("owner_id"));
    EXPECT_EQ(sent->params.value("owner_id"), "");

    auto remove = KNLikeRequest::create();
    auto removed = record(*remove);
    remove->removeLike("g9");
    waitFor(*removed);
    EXPECT_EQ(removed->reply["like_count"].asInt64(), 0);
}

TEST_F(KNLikeStateTest, AFailedLikeKeepsTheLocalState) {
    server.failNext("like/addUser", server::Fault::error(20000, "内容不存在或已被删除"));
    auto handle = KNLikeObjectObserver::withDataDic(likeDic(base::Value("g2"), 4, 0), [](KNLikeObject&) {});
    handle->likeFeed();
    waitForCalls(1);
    // The call has arrived, but its refusal may still be on the way back; running until idle lets
    // it reach the handle, which must keep 4 + 1 = 5.
    runUntilIdle();
    EXPECT_EQ(handle->isLike(), 1);
    EXPECT_EQ(handle->likeCounts(), 5u);
}

} // namespace
