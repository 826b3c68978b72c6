// The chat home's friend model: pinyin order and letter sections ("#" last), a strict name order, the search
// over names and pinyin, and the daily network load that is stamped only when it succeeds.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"
#include "tests/KNClasses/Chat/Home/MemberRooms.h"

#include "KNClasses/Chat/Home/KNChatFriendsModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"

#include "KCCommon/Netvane/NetvaneEngine.h"
#include "platform/base/DispatchQueue.h"
#include "platform/net/Reachability.h"

#include <cstdlib>
#include <functional>

namespace chathometest {
namespace {

// Two fixtures split the work. The first sorts, groups and compares hand-made entries with the
// model's static functions and a loaded pinyin table. The second drives a model against the
// fixture's server and waits on a ModelCounter delegate for each finish or failure. What one model
// stores is then read by another, so the load test's steps depend on their order: failed load,
// good load, load from the store. Entries share the id 1 unless told otherwise, so no expected
// order can come from the ids.
base::Value entry(std::optional<std::string> name, int64_t id = 1) {
    base::Value value(base::Dictionary{{"user_id", base::Value(id)}});
    if (name) {
        value.set("user_name", base::Value(*name));
    }
    return value;
}

// An entry without a name comes back as "-", so its place in a sorted list can be checked too.
std::vector<std::string> namesOf(const std::vector<base::Value>& list) {
    std::vector<std::string> names;
    for (const auto& e : list) {
        names.emplace_back(e.find("user_name").asString().value_or("-"));
    }
    return names;
}

class ChatFriendsModelTest : public ChatHomeTest {
protected:
    const chathometest::MemberRooms memberRooms;
    // The tests hand the table on as a raw pointer, so this shared pointer has to hold it for as
    // long as a test runs.
    ChatFriendsModelTest() { map = Pinyin::sharedInstance().waitForMap(); }
    std::shared_ptr<const Pinyin::Map> map;
};

TEST_F(ChatFriendsModelTest, FriendsSortByPinyinIntoLetterSectionsWithTheUnlettered) {
    ASSERT_TRUE(map) << "the pinyin table is among the resources";
    const auto sorted = KNChatFriendsModel::withPinyin(
        {entry("张四"), entry("Tom"), entry("张三"), entry(std::nullopt), entry("李娜"), entry("赵敏")}, map.get());
    // The readings order the lettered names: lina, zhangsan, zhangsi, zhaomin. Tom starts with a
    // Latin letter but still comes after them, beside the entry without a name, and both end up
    // under "#".
    EXPECT_EQ(namesOf(sorted), (std::vector<std::string>{"李娜", "张三", "张四", "赵敏", "Tom", "-"}));
    EXPECT_EQ(sorted[1].find("pinyin").asString().value_or(""), "zhangsan");

    // The input has to be sorted already. Its six rows split into one under L, three under Z and
    // two under "#".
    const auto sections = KNChatFriendsModel::sections(sorted, map.get());
    std::vector<std::string> letters;
    for (const auto& section : sections) {
        letters.push_back(section.sectionInfo.letter);
    }
    EXPECT_EQ(letters, (std::vector<std::string>{"L", "Z", "#"}));
    ASSERT_EQ(sections[1].personsInfo.size(), 3u);
    // One family-name entry per first character, at its first row.
    ASSERT_EQ(sections[1].sectionInfo.familyNames.size(), 2u);
    // 张 covers rows 0 and 1 of the Z section, so 赵 starts at row 2. The section index is 1 because
    // L comes first.
    EXPECT_EQ(sections[1].sectionInfo.familyNames[1].name, "赵");
    EXPECT_EQ(sections[1].sectionInfo.familyNames[1].row, 2);
    EXPECT_EQ(sections[1].sectionInfo.familyNames[1].section, 1);
}

TEST_F(ChatFriendsModelTest, NameOrderIsStrictAlsoForHomophonesAndSingleCharacters) {
    ASSERT_TRUE(map);
    const std::vector<base::Value> names{entry("张伟"), entry("章伟"), entry("张"),
                                         entry("章"),   entry("Tom"),  entry("Tim")};
    for (const auto& a : names) {
        // A sort needs a comparison that never puts an item before itself.
        EXPECT_FALSE(KNChatFriendsModel::nameLess(a, a, map.get())) << *a.find("user_name").asString();
        for (const auto& b : names) {
            if (&a != &b) {
                // Exactly one direction must hold for two different names. 张伟 and 章伟 are both read
                // zhangwei, so comparing pinyin alone would give false both ways and leave them
                // tied.
                EXPECT_NE(KNChatFriendsModel::nameLess(a, b, map.get()), KNChatFriendsModel::nameLess(b, a, map.get()))
                    << *a.find("user_name").asString() << " " << *b.find("user_name").asString();
            }
        }
    }
}

class ChatFriendsNetworkTest : public ChatHomeServerTest {
protected:
    const chathometest::MemberRooms memberRooms;
    void SetUp() override {
        ChatHomeServerTest::SetUp();
        model = KNChatFriendsModel::initWithUserID(kMe);
        model->addDelegate(counter);
    }
    // Releases the model while its delegate, the rooms and the base fixture's server still exist.
    ~ChatFriendsNetworkTest() override { model.reset(); }

    // Counts the friend list requests only, so other traffic does not disturb a before and after
    // comparison.
    size_t friendRequests() const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == KNChatFriendsModel::kMethod ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<KNChatFriendsModel> model;
    std::shared_ptr<ModelCounter> counter = std::make_shared<ModelCounter>();
};

TEST_F(ChatFriendsNetworkTest, AFailedLoadLeavesTheNextOneDueAndASuccessStampsAndStores) {
    // A day old: the server is asked.
    KCDataPersistenceAssistant::saveFriendsListUpdateTimestamp(
        base::Value(base::Date::now().timeIntervalSince1970() - KNChatFriendsModel::kRefreshInterval - 60));
    server.failNext(KNChatFriendsModel::kMethod, server::Fault::ServerError);
    model->loadAllFriends();
    ASSERT_TRUE(settleUntil([&] { return counter->failed > 0; }));
    // The stamp was set 60 seconds past the interval. It must still be older than the interval, or
    // the next load would not ask the server.
    EXPECT_LT(*KCDataPersistenceAssistant::getFriendsListUpdateTimestamp().asDouble(),
              base::Date::now().timeIntervalSince1970() - KNChatFriendsModel::kRefreshInterval)
        << "a failed load is not stamped";

    model->loadAllFriends();
    ASSERT_TRUE(settleUntil([&] { return counter->finished > 0; }));
    EXPECT_EQ(namesOf(model->allFriendsList()), (std::vector<std::string>{"李娜", "张伟", "赵敏"}));
    EXPECT_FALSE(model->isLoadding());
    EXPECT_NEAR(*KCDataPersistenceAssistant::getFriendsListUpdateTimestamp().asDouble(),
                base::Date::now().timeIntervalSince1970(), 5);
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().asArray().size(), 3u);

    // Within the day the stored copy serves, without a request.
    auto again = KNChatFriendsModel::initWithUserID(kMe);
    // A counter of its own keeps the first model's finish from ending the wait below.
    auto second = std::make_shared<ModelCounter>();
    again->addDelegate(second);
    const size_t asked = friendRequests();
    again->loadAllFriends();
    ASSERT_TRUE(settleUntil([&] { return second->finished > 0; }));
    EXPECT_EQ(again->allFriendsList().size(), 3u);
    EXPECT_EQ(friendRequests(), asked);
}

TEST_F(ChatFriendsNetworkTest, SearchFindsNamesAndPinyinIgnoringCaseAndAnEmptyTextTellsNobody) {
    model->loadFriendFromNewWork();
    // Typed before the list came: answered once it is there.
    model->searchDataWithkey("li");
    EXPECT_TRUE(model->searchResult().empty());
    ASSERT_TRUE(settleUntil([&] { return model->allFriendsList().size() == 3; }));
    // No second search call is made: the model kept "li" and ran it when the list arrived.
    EXPECT_EQ(namesOf(model->searchResult()), (std::vector<std::string>{"李娜"}));
    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    // Matches may lie anywhere in the pinyin: "n" is in lina, zhangwei and zhaomin, so it finds
    // all three.
    for (const Case& c : {Case{"李", {"李娜"}}, Case{"zhang", {"张伟"}}, Case{"ZHAO", {"赵敏"}},
                          Case{"n", {"李娜", "张伟", "赵敏"}}, Case{"王", {}}}) {
        model->searchDataWithkey(c.text);
        EXPECT_EQ(namesOf(model->searchResult()), c.found) << c.text;
    }
    // Taken after the searches above, so a finish reported for the empty text would show as a
    // higher count.
    const int before = counter->finished;
    model->searchDataWithkey("");
    EXPECT_EQ(counter->finished, before);
    EXPECT_TRUE(model->searchResult().empty()) << "the last search's results stay";
}

} // namespace
} // namespace chathometest
