// The friends model: pinyin order and letter sections with their surname index, the search, which lists are
// stored back, the cache load, and replies the model must not trust.

#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"

#include "tests/KCCommon/ApiFixture.h"
#include "tests/KNClasses/Floors/FriendsShared/FriendHeads.h"
#include "tests/support/TempDir.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KLBaseLibs/KLBundle.h"
#include "core/Pinyin.h"

#include "platform/base/DispatchQueue.h"

#include <gtest/gtest.h>

namespace {

// Every message a model gives, in order.
class Recorder : public KNModelDelegate, public KNFriendsSearchObserver {
public:
    // Both interfaces write to one list, so a test can check the order of search messages relative
    // to load messages, and not just that each arrived.
    void modelDidStartLoad(KNModel&) override { calls.push_back("start"); }
    void modelDidFinishLoad(KNModel&) override { calls.push_back("finish"); }
    void modelDidFailLoadWithError(KNModel&, const KCError&) override { calls.push_back("fail"); }
    void setTableViewDelegate(bool attached) override { calls.push_back(attached ? "attach" : "detach"); }
    void searchDidChange(const std::string& text) override { calls.push_back("search " + text); }
    std::vector<std::string> calls;
};

// All four keys are present in each entry. A group or network that is not given is an empty string
// rather than a missing key.
base::Value person(int64_t uid, std::string name, std::string group = "", std::string network = "") {
    return base::Value(base::Dictionary{{"user_id", base::Value(uid)},
                                        {"user_name", base::Value(std::move(name))},
                                        {"group", base::Value(std::move(group))},
                                        {"network", base::Value(std::move(network))}});
}

// Ids are given by position from 1, so the same name has another id in a list of another order: 张三
// is 4 in the first list of the ordering test and 6 in the reversed one.
base::Array peopleNamed(std::initializer_list<const char*> names) {
    base::Array people;
    int64_t uid = 1;
    for (const char* name : names) {
        people.push_back(person(uid++, name));
    }
    return people;
}

std::vector<std::string> namesOf(const base::Array& people) {
    std::vector<std::string> names;
    for (const auto& entry : people) {
        // An entry whose name is missing or not a string gives "?", which keeps it apart from a
        // person whose name is the empty string.
        names.emplace_back(entry.find("user_name").asString().value_or("?"));
    }
    return names;
}

std::vector<std::string> lettersOf(const KNFriendsModel& model) {
    std::vector<std::string> letters;
    for (const auto& section : model.chatSectionPersons()) {
        // A section may have no sectionInfo, as the head section of the focus list does, so the
        // pointer is tested first and "-" stands in for the letter.
        letters.push_back(section.sectionInfo ? section.sectionInfo->letter : "-");
    }
    return letters;
}

class FriendsModelTest : public apitest::ApiFixture {
protected:
    FriendsModelTest() {
        testsupport::provideFriendHeads();
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        // The order and letters expected below come from the pinyin map, so it has to be loaded
        // before a test builds a list.
        Pinyin::sharedInstance().waitForMap();
    }

    // Builds the list directly, without a request. The recorder is attached before the build so
    // that it hears the "finish", and the type is set before it because the type decides whether a
    // head section is made. Models made in one test share the recorder, so their messages end up
    // in the same list.
    std::shared_ptr<KNFriendsModel> modelWith(const base::Array& people, int32_t type = 0) {
        auto model = KNFriendsModel::create(std::nullopt);
        model->addDelegate(recorder);
        model->setFriendsType(type);
        model->buildFriendsListFromData(people);
        return model;
    }
    // Drains the global queue on each pass so that work the model has put there can complete and
    // its messages can arrive. The count is the total in the list, not the number of new calls, so
    // a test either clears the list first or asks for the running sum. The final settle() gives
    // surplus messages time to arrive, so that an exact comparison afterwards catches them too.
    void waitForCalls(size_t count) {
        EXPECT_TRUE(runUntil([&] {
            base::DispatchQueue::global().drain();
            return recorder->calls.size() >= count;
        }));
        settle();
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(FriendsModelTest, PinyinOrderAndLetterSections) {
    const auto model = modelWith(peopleNamed({"张四", "Tom", "赵五", "张三", "7号", "李四", "", "章", "张"}));
    // Same surname: second syllable; different surnames: first syllable; no pinyin: after all, in "#", last.
    // 张 and 章 share a syllable and keep one order; a lone surname goes before longer names of it.
    EXPECT_EQ(namesOf(model->chatPersons()),
              (std::vector<std::string>{"李四", "张", "张三", "张四", "章", "赵五", "7号", "Tom", ""}));
    // L holds one person, Z five and "#" three (7号, Tom and the nameless one), which makes the 9
    // counted below.
    EXPECT_EQ(lettersOf(*model), (std::vector<std::string>{"L", "Z", "#"}));
    EXPECT_EQ(model->chatPersonsCount(), 9);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"finish"}));

    // The same people in the reverse order sort the same way.
    base::Array reversed = peopleNamed({"张", "章", "", "李四", "7号", "张三", "赵五", "Tom", "张四"});
    // 章 stands before 张 in the first list and after it here, and their ids are swapped in the same
    // way, so neither position nor id can be what decides between the two.
    EXPECT_EQ(namesOf(modelWith(reversed)->chatPersons()), namesOf(model->chatPersons()));

    // Each surname keeps the place of its first person, in its section's count.
    const auto& z = *model->chatSectionPersons()[1].sectionInfo;
    // The rows of Z are 张, 张三, 张四, 章, 赵五, numbered from 0. The three people of 张 take rows 0 to 2,
    // so 章 starts at 3 and 赵 at 4. The section is 1 because L is 0.
    ASSERT_EQ(z.familyNames.size(), 3u);
    EXPECT_EQ(z.familyNames[0].name, "张");
    EXPECT_EQ(z.familyNames[0].row, 0);
    EXPECT_EQ(z.familyNames[1].name, "章");
    EXPECT_EQ(z.familyNames[1].row, 3);
    EXPECT_EQ(z.familyNames[2].name, "赵");
    EXPECT_EQ(z.familyNames[2].row, 4);
    EXPECT_EQ(z.familyNames[2].section, 1);
}

TEST_F(FriendsModelTest, FocusListHasAHeadSectionBeforeTheLetters) {
    const auto model = modelWith(peopleNamed({"张三", "李四"}), KNFriendsModel::kFocusFriends);
    EXPECT_EQ(lettersOf(*model), (std::vector<std::string>{"-", "L", "Z"}));
    EXPECT_EQ(model->chatSectionPersons()[0].personsInfo[0].find("group").asString(), "");
    // The index counts letter sections from 0; the screen adds the offset.
    EXPECT_EQ(model->chatSectionPersons()[2].sectionInfo->familyNames[0].section, 1);
    // The surname index gives 张 section 1; with the offset of 1 that is position 2 in
    // chatSectionPersons(), where Z stands after the head section and L.
    EXPECT_EQ(model->sectionOffset(), 1);
    EXPECT_EQ(model->method(), "friends/getFocusFriends");

    // Nothing given: nothing built and nobody told.
    recorder->calls.clear();
    // An empty build still clears the sections of the previous one, the head section included, but
    // sends no "finish". A caller waiting for a message would wait in vain; an empty cache load,
    // by contrast, does report.
    model->buildFriendsListFromData({});
    EXPECT_TRUE(model->chatSectionPersons().empty());
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(FriendsModelTest, SearchMatchesNamePinyinGroupAndNetwork) {
    base::Array people{person(1, "张三"), person(2, "Tom"), person(3, "李四", "大学同学"),
                       person(4, "王芳", "", "北京大学"), base::Value("not a person")};
    const auto model = modelWith(people);
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    // Case is ignored and a match may start anywhere: "ZH" and "sAn" both find 张三 through
    // zhangsan, and 同学 is found at the end of the group 大学同学. Initials do not match, so "zs" finds
    // nobody although both syllables start with those letters.
    const Case cases[] = {{"ZH", {"张三"}},   {"tom", {"Tom"}},   {"zs", {}},
                          {"同学", {"李四"}}, {"北京", {"王芳"}}, {"sAn", {"张三"}}};
    for (const auto& c : cases) {
        recorder->calls.clear();
        model->search(std::string(c.text));
        std::vector<std::string> found;
        // For a text that finds nobody, this accepts either no section at all or a section without
        // people.
        for (const auto& section : model->chatSectionPersons()) {
            EXPECT_EQ(section.sectionInfo->letter, "搜索结果");
            for (const auto& name : namesOf(section.personsInfo)) {
                found.push_back(name);
            }
        }
        EXPECT_EQ(found, c.found) << c.text;
        // The table is detached before the search is announced and attached again before "finish",
        // so the order is part of what is checked. The text is passed on as typed: "sAn" is not
        // lowered.
        EXPECT_EQ(recorder->calls,
                  (std::vector<std::string>{"detach", std::string("search ") + c.text, "attach", "finish"}));
    }
    // The entry that is not a dictionary was dropped when the list was built, which leaves four of
    // five. Six searches have not narrowed the full list; they change the sections alone.
    EXPECT_EQ(model->chatPersons().size(), 4u);

    recorder->calls.clear();
    // An empty text and no text at all are both ignored completely, without even the detach and
    // attach pair.
    model->search(std::string());
    model->search(std::nullopt);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(FriendsModelTest, OnlyTheMembersOwnFullAndFocusListsAreStored) {
    // A list with one known name is stored beforehand, so that an overwrite shows as a change.
    KCDataPersistenceAssistant::saveFriendList(base::Value(peopleNamed({"旧"})));
    struct Case {
        int32_t type;
        std::optional<int64_t> listed;
        const char* method;
        bool friendsStored;
        bool focusStored;
    };
    // The order of the cases matters. The member's own full list comes last because it replaces
    // the name stored above, and the earlier cases compare against that name. Another member's
    // full list must leave it alone.
    const Case cases[] = {
        {KNFriendsModel::kOnlineFriends, kMember, "friends/getOnlineFriends", false, false},
        {KNFriendsModel::kAllFriends, 200000002, "friends/getFriends", false, false},
        {KNFriendsModel::kFocusFriends, kMember, "friends/getFocusFriends", false, true},
        {KNFriendsModel::kAllFriends, kMember, "friends/getFriends", true, false},
    };
    // Nothing clears the focus list between cases, so once the third case has stored it, it must
    // still be found in the fourth.
    bool focusStoredSoFar = false;
    for (const auto& c : cases) {
        focusStoredSoFar = focusStoredSoFar || c.focusStored;
        auto model = KNFriendsModel::create(c.listed.value_or(kMember));
        model->setUserIdForFriend(c.listed);
        model->setFriendsType(c.type);
        model->addDelegate(recorder);
        recorder->calls.clear();
        model->load(false);
        waitForCalls(2);
        ASSERT_EQ(recorder->calls, (std::vector<std::string>{"start", "finish"})) << c.method;
        EXPECT_TRUE(server.lastRequest(c.method).has_value());
        EXPECT_FALSE(model->chatPersons().empty()) << c.method;
        const auto stored = namesOf(KCDataPersistenceAssistant::getFriendList().asArray());
        // In the first three cases the stored names must still equal the one saved at the start;
        // in the last they must differ.
        EXPECT_EQ(stored == std::vector<std::string>{"旧"}, !c.friendsStored) << c.method;
        const bool focusStored = KCDataPersistenceAssistant::getFocusFriendsList().isArray();
        EXPECT_EQ(focusStored, focusStoredSoFar) << c.method;
    }
    // The stored list is what was loaded, with the online flags of the server.
    const auto stored = KCDataPersistenceAssistant::getFriendList().asArray();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(namesOf(stored), (std::vector<std::string>{"李娜", "张伟", "赵敏"}));
    EXPECT_EQ(stored[0].find("is_online").asInt64(), 1);
    EXPECT_EQ(stored[0].find("pinyin").asString(), "lina");

    // A second page never exists.
    const size_t sent = server.requests().size();
    KNFriendsModel::create(kMember)->load(true);
    // Time is given for a request to go out before the number sent is compared.
    settle();
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(FriendsModelTest, TheCacheRoundTripsAndAnEmptyCacheStillReports) {
    auto model = KNFriendsModel::create(std::nullopt);
    model->addDelegate(recorder);
    // With nothing stored the model reports "finish" alone, without the "start" that a load from
    // the server gives first.
    model->loadFromCache();
    waitForCalls(1);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"finish"}));
    EXPECT_TRUE(model->chatPersons().empty());

    // Saved out of order on purpose: the load has to sort the people and build the sections again,
    // not just hand back what was stored.
    KCDataPersistenceAssistant::saveFriendList(base::Value(peopleNamed({"赵五", "李四"})));
    model->loadFromCache();
    // The list of calls was not cleared, so 2 means one more message after the first load's
    // "finish".
    waitForCalls(2);
    EXPECT_EQ(namesOf(model->chatPersons()), (std::vector<std::string>{"李四", "赵五"}));
    EXPECT_EQ(lettersOf(*model), (std::vector<std::string>{"L", "Z"}));
}

TEST_F(FriendsModelTest, ABrokenReplyFailsAndLeavesTheStoredListAlone) {
    KCDataPersistenceAssistant::saveFriendList(base::Value(peopleNamed({"李四"})));
    auto model = KNFriendsModel::create(kMember);
    model->addDelegate(recorder);
    // The replies are a list that is a string, valid JSON that is not an object, an empty body and
    // JSON cut short. One model takes all four, so a failed load must leave it able to load again.
    for (const char* reply : {R"({"count":1,"friend_list":"李娜"})", "[1,2]", "", R"({"count":1,"fri)"}) {
        server.failNext("friends/getFriends", server::Fault::body(reply));
        recorder->calls.clear();
        model->load(false);
        waitForCalls(2);
        EXPECT_EQ(recorder->calls.back(), "fail") << reply;
        EXPECT_TRUE(model->chatPersons().empty());
        EXPECT_EQ(namesOf(KCDataPersistenceAssistant::getFriendList().asArray()), (std::vector<std::string>{"李四"}));
    }

    // An entry without a name becomes an unknown member, filed by that text's pinyin.
    server.failNext("friends/getFriends",
                    server::Fault::body(R"({"count":2,"friend_list":[{"user_id":5,"user_name":""},7]})"));
    recorder->calls.clear();
    model->load(false);
    waitForCalls(2);
    // The bare 7 is no person and is dropped; the entry with the empty name stays and is filed
    // under W.
    EXPECT_EQ(namesOf(model->chatPersons()), (std::vector<std::string>{"未知用户"}));
    EXPECT_EQ(lettersOf(*model), (std::vector<std::string>{"W"}));
    // The count is 2 although one person is left, so it must not be used as a bound when indexing
    // chatPersons().
    EXPECT_EQ(model->chatPersonsCount(), 2);
}

} // namespace
