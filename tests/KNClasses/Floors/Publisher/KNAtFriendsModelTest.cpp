// The mention lists: pinyin order and sections (strict even for homophones), search by name or pinyin, the
// ten-pick limit, the recently mentioned list, the once-a-day refresh stamped only after a reply, the shared
// friends kept out of the member's cache, cached lists installed on the main thread, and a missing pinyin
// table that leaves names as written instead of blocking.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/Lists/KNAtFriendsModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/DispatchQueue.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

// An empty name still gives an entry with a user_name key holding "", not an entry without the
// key; the sorting and search tests use such entries.
base::Value person(int64_t uid, std::string_view name) {
    return base::Value(base::Dictionary{{"user_id", base::Value(uid)}, {"user_name", base::Value(name)}});
}

// An entry without the key, or with something other than text under it, becomes "" and keeps its
// place, so a comparison also shows a wrong count. Page lists need "page_name" as the key.
std::vector<std::string> names(const base::Array& list, std::string_view key = "user_name") {
    std::vector<std::string> out;
    for (const base::Value& entry : list) {
        out.emplace_back(entry.find(key).asString().value_or(""));
    }
    return out;
}

// The fixture holds one Counter for every model a test makes, so the counts add up across models
// and rounds; tests that load repeatedly compare with a count taken just before.
struct Counter final : KNModelDelegate {
    void modelDidFinishLoad(KNModel&) override { ++finished; }
    void modelDidFailLoadWithError(KNModel&, const KCError&) override { ++failed; }
    int finished = 0;
    int failed = 0;
};

class AtFriendsTest : public PublisherTest {
protected:
    AtFriendsTest() {}
    ~AtFriendsTest() override {}

    // Without an owner the model serves the member's own friends; with one it serves the friends
    // shared with that owner. The owner is set before anything is loaded.
    std::shared_ptr<KNAtFriendsModel> model(std::optional<int64_t> owner = std::nullopt) {
        auto made = KNAtFriendsModel::create();
        if (owner) {
            made->setOwnerId(*owner);
        }
        made->addDelegate(counter);
        return made;
    }
    // Lets the request or the cache worker answer.
    void finish() {
        // Two rounds, because what settle() runs after the first may hand the workers something
        // new. A failed ASSERT here leaves finish() alone; the calling test goes on.
        ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        base::DispatchQueue::global().drain();
        settle();
        ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        settle();
        // The lists sort again once the table is read; its worker posts that after the table is there.
        Pinyin::sharedInstance().waitForMap();
        base::DispatchQueue::global().drain();
        settle();
    }
    // Blocks until the table is read, so the sorting below does not depend on timing. The pointer
    // is borrowed and does not keep the table alive.
    const Pinyin::Map* table() { return Pinyin::sharedInstance().waitForMap().get(); }

    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
};

TEST_F(AtFriendsTest, FriendsSortIntoPinyinSectionsAndHomophonesStayStrict) {
    const base::Array friends{person(1, "赵敏"), person(2, "李娜"), person(3, "Amy"),  person(4, "张伟"),
                              person(5, "张三"), person(6, "黎明"), person(7, "刘洋"), person(8, "")};
    // Names are compared character by character, not by their joined pinyin: "liming" would come
    // before "lina", yet 李娜 precedes 黎明, because 李 and 黎, both "li", are told apart before the
    // second characters count. 张三 and 张伟 share the first character, so "san" and "wei" decide.
    const base::Array sorted = KNAtFriendsModel::withPinyin(friends, table());
    // Characters without pinyin (Latin letters, no name at all) sort after every letter.
    EXPECT_EQ(names(sorted), (std::vector<std::string>{"李娜", "黎明", "刘洋", "张三", "张伟", "赵敏", "Amy", ""}));
    EXPECT_EQ(sorted[0].find("pinyin").asString(), "lina");

    // 李 and 黎 share their pinyin: whichever comes first, the order is the same.
    base::Array reversed(friends.rbegin(), friends.rend());
    EXPECT_EQ(names(KNAtFriendsModel::withPinyin(reversed, table())), names(sorted));
    // A sort needs a strict order, in which an entry is not less than itself.
    EXPECT_FALSE(KNAtFriendsModel::nameLess(sorted[0], sorted[0], table()));

    const base::Array sections = KNAtFriendsModel::sections(sorted, table());
    std::vector<std::string> letters;
    for (const base::Value& section : sections) {
        letters.emplace_back(section.find("letter").asString().value_or("?"));
    }
    // The eight names fall into L with three, Z with three and "~" with two: Amy gets no section
    // "A" but shares "~" with the empty name.
    EXPECT_EQ(letters, (std::vector<std::string>{"L", "Z", "~"}));
    EXPECT_EQ(sections[0].find("personsInfo").size(), 3u);
    // One family per first character, at the row where it starts.
    EXPECT_EQ(sections[0].find("families").size(), 3u);
    // Z holds 张三, 张伟 and 赵敏: 张 starts at row 0 and 赵 at row 2, counted from the start of the
    // section. In L the homophones 李 and 黎 are separate families, which makes three with 刘.
    EXPECT_EQ(sections[1].find("families").size(), 2u);
    EXPECT_EQ(sections[1].find("families")[1].find("row").asInt64(), 2);
}

TEST_F(AtFriendsTest, SearchPicksAndRecentList) {
    // The reply is handed straight to didFinishLoad, with no request. The id 4294967397 is 2^32 +
    // 101, so an id cut to 32 bits would turn into 101.
    auto at = model();
    at->didFinishLoad(base::Value(
        base::Dictionary{{"friend_list", base::Value(base::Array{person(200000002, "李娜"), person(200000003, "张伟"),
                                                                 person(4294967397, "赵敏"), person(7, "")})}}));
    // The table's worker posts its news after the table is there: let it arrive.
    finish();
    // 未知 is "weizhi": the stand-in name is found by its pinyin too.
    at->search(std::string("zh"));
    // The match may lie inside the pinyin: "zh" begins "zhangwei" and "zhaomin" but stands in the
    // middle of "weizhi", which sorts first by its "w".
    EXPECT_EQ(names(at->searchData()), (std::vector<std::string>{"未知用户", "张伟", "赵敏"}));
    // Case does not count, and part of a syllable is enough: "LiN" matches "lina".
    at->search(std::string("LiN"));
    EXPECT_EQ(names(at->searchData()), (std::vector<std::string>{"李娜"}));
    // An empty search keeps the previous result and tells the delegate nothing, so the count must
    // stand still.
    const int told = counter->finished;
    at->search(std::string(""));
    EXPECT_EQ(names(at->searchData()), (std::vector<std::string>{"李娜"}));
    EXPECT_EQ(counter->finished, told);

    for (int64_t id = 1; id <= 10; ++id) {
        EXPECT_TRUE(at->AtAFriend(id, "朋友" + std::to_string(id)));
    }
    // Ten picks fill the limit and the eleventh is refused by the return value. Taking out one by
    // its id frees a place, after which the same friend is accepted.
    EXPECT_FALSE(at->AtAFriend(11, "第十一位"));
    at->removeAttedFriendForKey(4);
    EXPECT_TRUE(at->AtAFriend(11, "第十一位"));

    // Each entry is a single pair, the id as text for the key and the name as its value. The page
    // 600100001 is dropped, and the others keep the given order instead of the pinyin one, in
    // memory and in the saved copy alike.
    at->updateRecentlyAttedFriendsLocally(
        base::Array{base::Value(base::Dictionary{{"4294967397", base::Value("赵敏")}}),
                    base::Value(base::Dictionary{{"600100001", base::Value("凯沃新闻")}}),
                    base::Value(base::Dictionary{{"200000002", base::Value("李娜")}})});
    EXPECT_EQ(names(at->recentlyAttedFriendsList()), (std::vector<std::string>{"赵敏", "李娜"}));
    EXPECT_EQ(names(KCDataPersistenceAssistant::getRecentlyAttedFriendsList().asArray()),
              (std::vector<std::string>{"赵敏", "李娜"}));
}

TEST_F(AtFriendsTest, TheDayStampMovesOnlyWhenTheListCameBack) {
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{person(200000002, "李娜")}));
    // Ten seconds past the interval, so a refresh is due.
    const base::Date stale = base::Date::now().addingTimeInterval(-KNAtFriendsModel::kRefreshInterval - 10);
    auto at = model();
    at->saveLastUpdatedTimeStamp(KNAtFriendsModel::kFriends, stale);

    server.failNext("friends/getFriends", server::Fault::ServerError);
    at->loadAllFriends();
    finish();
    EXPECT_EQ(callsOf("friends/getFriends"), 1u);
    // The stamp must be exactly the old one: had the failed request moved it, the next load would
    // count the list as fresh and not ask.
    EXPECT_EQ(at->getLastUpdatedTimeStamp(KNAtFriendsModel::kFriends), stale);

    auto again = model();
    again->loadAllFriends();
    finish();
    // The cache held 李娜 alone, so the other two names can only have come from the second request;
    // failNext spoiled just the first.
    EXPECT_EQ(names(again->allFriendsList()), (std::vector<std::string>{"李娜", "张伟", "赵敏"}));
    EXPECT_GT(again->getLastUpdatedTimeStamp(KNAtFriendsModel::kFriends).timeIntervalSince(stale),
              KNAtFriendsModel::kRefreshInterval);
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().size(), 3u);
}

TEST_F(AtFriendsTest, ABadReplyKeepsTheListAndTellsTheFailure) {
    auto at = model();
    at->loadAllFriends();
    finish();
    ASSERT_EQ(at->allFriendsList().size(), 3u);
    // A stamp this old makes every round ask the server, and since a bad reply leaves it alone, it
    // need not be set again.
    at->saveLastUpdatedTimeStamp(KNAtFriendsModel::kFriends, base::Date(0));
    for (const server::Fault::Kind fault :
         {server::Fault::EmptyBody, server::Fault::NonUtf8Body, server::Fault::UnparsableBody}) {
        SCOPED_TRACE(server::Fault::name(fault));
        const int failed = counter->failed;
        server.failAlways("friends/getFriends", fault);
        at->loadAllFriends();
        finish();
        // failAlways lasts until cleared, unlike failNext, and would reach into the next round.
        server.clearFaults();
        EXPECT_EQ(counter->failed, failed + 1);
        EXPECT_EQ(at->allFriendsList().size(), 3u);
        EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().size(), 3u);
    }
}

TEST_F(AtFriendsTest, AFreshCacheIsReadOnAWorkerAndSharedFriendsNeverUseIt) {
    KCDataPersistenceAssistant::saveFriendList(
        base::Value(base::Array{person(4294967397, "赵敏"), person(200000002, "李娜")}));
    auto at = model();
    at->saveLastUpdatedTimeStamp(KNAtFriendsModel::kFriends, base::Date::now());
    at->loadAllFriends();
    finish();
    EXPECT_EQ(server.log().received(), 0u);
    // The list was saved with 赵敏 first, so it is sorted on reading as well.
    EXPECT_EQ(names(at->allFriendsList()), (std::vector<std::string>{"李娜", "赵敏"}));
    EXPECT_EQ(at->sectionedFriendsList().size(), 2u);
    EXPECT_EQ(counter->finished, 1);

    // Shared with 李娜: asked of the server although the member's own list is fresh, and not cached.
    auto shared = model(200000002);
    shared->loadAllFriends();
    finish();
    EXPECT_EQ(sent("friends/getSharedFriends", "userId"), "200000002");
    EXPECT_EQ(names(shared->allFriendsList()), (std::vector<std::string>{"赵敏"}));
    // Still the member's two friends; saving the shared list would have left one.
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().size(), 2u);
}

TEST_F(AtFriendsTest, RecentAndPageListsComeFromTheirMethods) {
    auto recent = model();
    recent->loadRecentlyAttedFriends();
    finish();
    EXPECT_EQ(names(recent->recentlyAttedFriendsList()), (std::vector<std::string>{"李娜", "张伟", "赵敏"}));
    EXPECT_TRUE(KCDataPersistenceAssistant::isRecentlyAttedFriendsListCacheFileAvaliable());

    auto pages = model();
    pages->loadPublicPageFriends();
    finish();
    EXPECT_EQ(names(pages->publicPageFriendsList(), "page_name"), std::vector<std::string>{"凯沃新闻"});
    // Search works on the list this model loaded, here pages, which carry their name under another
    // key.
    pages->search(std::string("凯沃"));
    EXPECT_EQ(pages->searchData().size(), 1u);
}

TEST_F(AtFriendsTest, WithoutAPinyinTableNamesSortAsWrittenAndNothingWaits) {
    // No table lies in this directory, so reading it fails.
    KLBundle::setResourcePath(dir.path() / "no-resources");
    auto at = model();
    at->didFinishLoad(
        base::Value(base::Dictionary{{"friend_list", base::Value(base::Array{person(2, "张伟"), person(1, "Amy")})}}));
    finish();
    // As written, Latin letters come before Chinese characters, the reverse of the order with a
    // table.
    EXPECT_EQ(names(at->allFriendsList()), (std::vector<std::string>{"Amy", "张伟"}));
    // The search still works on the name itself.
    at->search(std::string("张"));
    EXPECT_EQ(at->searchData().size(), 1u);
}

} // namespace
