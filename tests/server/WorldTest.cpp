// The world files: they load, hold together, and hold what other tests and helpers rely on.
#include "server/World.h"

#include "platform/base/Json.h"
#include "server/ApiSignature.h"
#include "server/FriendRelations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

namespace {

using server::World;

TEST(WorldTest, BuiltInWorldHoldsTogether) {
    World world = World::builtIn();
    EXPECT_EQ(world.clientApp().apiKey, "7c6f03e71ee6565d3ff912002d9c72cd");
    EXPECT_EQ(world.clientApp().secretKey, "d472ace444e2e4f9e4ffb15174f13567");

    int pages = 0;
    for (uint64_t id : world.memberIds()) {
        // The pointer can be followed without a check because the id comes from the world's own
        // list of members.
        const base::Value& member = *world.member(id);
        EXPECT_FALSE(member["user_name"].asString().value_or("").empty()) << id;
        EXPECT_TRUE(member["head_url"].asString().value_or("").starts_with("{img}/")) << id;
        // isPage yields a bool, which adds 0 or 1, so the sum is the number of pages among the
        // members.
        pages += World::isPage(id);
        // Friendship goes both ways, between members.
        for (uint64_t friendId : world.friendsOf(id)) {
            EXPECT_TRUE(world.member(friendId)) << id << " " << friendId;
            // The arguments are turned round on purpose: friendId was found in the list of id, and
            // this asks whether id is also a friend seen from the other side.
            EXPECT_TRUE(world.areFriends(friendId, id)) << id << " " << friendId;
        }
    }
    EXPECT_EQ(pages, 1);
    // A member blocks strangers: nobody on a blocklist is the member's friend, in the world or among its extras.
    server::FriendRelations relations;
    for (uint64_t id : world.memberIds()) {
        // Friends come from two places, the world's own lists and these extras, so a blocked id is
        // looked for in both.
        const auto& extras = server::FriendRelations::extraFriends(id);
        for (const base::Value& row : relations.rowsOf(server::FriendRelations::PersonList::Blocklist, id)) {
            const auto blocked = row["uid"].asInt64().value_or(0);
            EXPECT_FALSE(world.areFriends(id, static_cast<uint64_t>(blocked))) << id << " blocks " << blocked;
            EXPECT_TRUE(std::none_of(extras.begin(), extras.end(), [&](const base::Value& extra) {
                // The extras keep the id under "user_id", while the blocklist rows keep it under
                // "uid".
                return extra["user_id"].asInt64() == blocked;
            })) << id << " blocks " << blocked;
        }
    }
    for (const auto& account : world.accounts()) {
        EXPECT_FALSE(World::isPage(account.uid));
        // This compares addresses, not contents: the first login must lead back to this very
        // account. A login shared by two accounts would fail here for one of them.
        EXPECT_EQ(world.accountByLogin(account.logins.front()), &account);
    }
    EXPECT_EQ(world.accountByLogin("13800000001")->uid, 200000001u);
    // The keys of statuses and shares are far beyond 32 bits, so a lookup that narrowed them would
    // miss.
    EXPECT_EQ(world.status(3000000000201)->find("uid").asInt64(), 200000002);
    EXPECT_EQ(world.share(5000000060001)->find("uid").asInt64(), 600100001);
}

TEST(WorldTest, PeopleOfTheRecommendationAndNearbyListsHaveAHomeRecordButAreNoMembers) {
    const World world = World::builtIn();
    const auto ids = world.memberIds();
    struct Case {
        uint64_t id;
        std::string name;
        std::string school;
        bool photos;
    };
    // These people have a record and can be looked up, but have no friends and are left out of
    // memberIds. Only the second has "new_photos" as an array, which shows that the field is not
    // filled in for everybody.
    for (const Case& c : {Case{200000300, "王芳", "北京大学", false}, Case{200000401, "王娜", "清华大学", true},
                          Case{200000400, "李伟", "北京大学", false}}) {
        const base::Value* person = world.member(c.id);
        ASSERT_TRUE(person) << c.id;
        EXPECT_EQ((*person)["user_name"].asString(), c.name);
        EXPECT_TRUE((*person)["head_url"].asString().value_or("").starts_with("{img}/head/")) << c.id;
        EXPECT_EQ((*person)["network"][0].asString(), c.school);
        EXPECT_EQ((*person)["new_photos"].isArray(), c.photos) << c.id;
        EXPECT_TRUE(world.friendsOf(c.id).empty());
        EXPECT_EQ(std::find(ids.begin(), ids.end(), c.id), ids.end()) << c.id;
    }
    // A member listed nearby keeps her own record.
    EXPECT_EQ((*world.member(4294967397))["friends"].asArray().size(), 2U);
    EXPECT_FALSE(world.member(200000499));
}

// Every record of a person (one with a head picture) across the files gives the same id the same name: lists that
// drew on different files would otherwise show one person under two names.
TEST(WorldTest, OnePersonHasOneNameInEveryFile) {
    // The inner map is keyed by name, so an id with more than one entry has been given different
    // names; the file is kept for the failure message.
    std::map<int64_t, std::map<std::string, std::string>> names; // id -> name -> a file naming them so
    // The lambda calls itself to go down into nested values, which needs a named std::function
    // captured by reference.
    std::function<void(const base::Value&, const std::string&)> collect = [&](const base::Value& node,
                                                                               const std::string& file) {
        if (node.isArray()) {
            for (const base::Value& item : node.asArray()) {
                collect(item, file);
            }
            return;
        }
        if (!node.isDictionary()) {
            return;
        }
        // Without a head picture a record isn't counted as a person, since other things have an id
        // and a name as well. Its children are still searched.
        const bool person = node.contains("head_url") || node.contains("headUrl") || node.contains("tinyurl");
        std::optional<int64_t> id;
        for (const char* key : {"uid", "user_id", "id"}) {
            // The first key that holds an integer wins, in this order: a record with both "uid"
            // and "id" is filed under its "uid".
            id = id ? id : node[key].asInt64();
        }
        const auto name = node.contains("user_name") ? node["user_name"].asString() : node["name"].asString();
        if (person && id && name) {
            // emplace leaves an existing entry alone, so the first file seen with a name is the
            // one reported.
            names[*id].emplace(std::string(*name), file);
        }
        for (const auto& [key, value] : node.asDictionary()) {
            collect(value, file);
        }
    };
    for (const auto& [file, text] : World::builtInFiles()) {
        // A file that can't be parsed becomes a null value and adds nothing; the test of the
        // built-in files below is the one that fails for it.
        collect(base::Json::read(text).value_or(base::Value()), file);
    }
    // Guards against passing on nothing: if the keys were renamed, the map would be almost empty
    // and the loop below would find no conflict.
    ASSERT_GT(names.size(), 50U);
    for (const auto& [id, seen] : names) {
        EXPECT_EQ(seen.size(), 1U) << id << ": " << ::testing::PrintToString(seen);
    }
}

TEST(WorldTest, EveryBuiltInFileIsOneJsonObject) {
    // The stand-in's parts read their own files and stop on a broken one, which would otherwise leave a part of
    // the world (comments, chats, places) empty without a word.
    ASSERT_FALSE(World::builtInFiles().empty());
    for (const auto& [name, text] : World::builtInFiles()) {
        const auto root = base::Json::read(text);
        // Stops the test at a broken file, because the next line reads through the result.
        ASSERT_TRUE(root) << name << ": " << root.error();
        EXPECT_TRUE(root->isDictionary()) << name;
    }
    EXPECT_TRUE(World::builtInJson("no_such_file.json").isNull());
}

TEST(WorldTest, PublicPagesByTheWholeId) {
    struct Case {
        uint64_t id;
        bool page;
    };
    // Pages run from 600000000 to 699999999, both ends included. The ids above 32 bits catch a
    // narrowing: 4894967296 would become 600000000 and the last one 650000000, both wrongly pages.
    const Case cases[] = {
        {600000000, true},   {699999999, true}, {599999999, false}, {700000000, false},
        {4894967296, false}, // 600000000 + 2^32: a member
        {4294967397, false}, {0, false},        {600100001, true},  {(1ull << 32) * 7 + 650000000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(World::isPage(c.id), c.page) << c.id;
}

TEST(WorldTest, LoadsAFolderAndNamesWhatIsWrong) {
    auto fromSource = World::load(testsupport::sourcePath("server/world"));
    ASSERT_TRUE(fromSource) << fromSource.error();
    // The folder in the source tree and the files built into the program must give the same
    // members in the same order.
    EXPECT_EQ(fromSource->memberIds(), World::builtIn().memberIds());

    testsupport::TempDir dir;
    auto empty = World::load(dir.path());
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().message().find("apps.json"), std::string::npos);

    // Starts from a complete set of files, so that each failure below can come only from the
    // accounts file being replaced.
    for (auto name : {"apps.json", "accounts.json", "members.json", "statuses.json", "shares.json"})
        std::filesystem::copy_file(testsupport::sourcePath("server/world") / name, dir / name);
    // Well-formed JSON, but uid 1 is no member. The unnamed stream is destroyed at the end of the
    // statement, which writes the file out before it is loaded.
    std::ofstream(dir / "accounts.json") << R"({"accounts": [{"uid": 1, "logins": ["x"], "password": "y"}]})";
    auto strangerAccount = World::load(dir.path());
    ASSERT_FALSE(strangerAccount);
    EXPECT_NE(strangerAccount.error().message().find("accounts.json"), std::string::npos);
    // Opening the file again empties it first, so it now holds a single unclosed brace and fails
    // in the parser instead.
    std::ofstream(dir / "accounts.json") << "{";
    auto broken = World::load(dir.path());
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().message().find("accounts.json"), std::string::npos);
}

} // namespace
