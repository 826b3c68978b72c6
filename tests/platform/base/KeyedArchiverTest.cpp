/*
 * Round-trips objects through KeyedArchiver and KeyedUnarchiver, in memory and through files, and
 * checks that bad input gives a null result. A test type writes its fields by key in
 * encodeWithCoder, and the registration under the same class name reads those keys back into a new
 * object. The class name and the keys therefore have to match on both sides. sampleMember builds
 * the object graph that most tests encode, and expectSameMember compares it with what came back.
 */
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

#include "platform/base/AtomicFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using base::Array;
using base::Bytes;
using base::Dictionary;
using base::KeyedArchiver;
using base::KeyedUnarchiver;
using base::Value;

namespace {

struct Post : base::Archivable {
    int64_t postId = 0;
    std::string body;

    std::string archiveClassName() const override { return "TestPost"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeInt64(postId, "postId");
        coder.encodeString(body, "body");
    }
};

struct Member : base::Archivable {
    int64_t userId = 0;
    // Optional, so that "no name" stays distinct from an empty name through a round trip.
    std::optional<std::string> userName;
    double score = 0;
    bool isGuide = false;
    Bytes avatar;
    Value extra;
    std::shared_ptr<Member> bestFriend;
    std::vector<std::shared_ptr<Post>> posts;

    std::string archiveClassName() const override { return "TestMember"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeInt64(userId, "userId");
        // An unset name writes no key at all, and the decoder then gets nullopt for it.
        if (userName)
            coder.encodeString(*userName, "userName");
        coder.encodeDouble(score, "score");
        coder.encodeBool(isGuide, "isGuide");
        coder.encodeBytes(avatar, "avatar");
        coder.encodeValue(extra, "extra");
        // The pointer may be null, as it is for the sample's friend, and a null has to come back
        // as null.
        coder.encodeObject(bestFriend, "bestFriend");
        coder.encodeObjects(posts, "posts");
    }
};

// A class whose encoder writes a text where its decoder wants a number.
struct Mismatched : base::Archivable {
    std::string archiveClassName() const override { return "TestMismatched"; }
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeString("twelve", "count"); }
};

// No registration in this file carries this class name, so the object can be encoded but not
// decoded.
struct Unregistered : base::Archivable {
    std::string archiveClassName() const override { return "TestUnregistered"; }
    void encodeWithCoder(KeyedArchiver&) const override {}
};

// Being at namespace scope, the registration is constructed before the tests here run. Its name
// must equal what archiveClassName returns, or the decoder is not found.
const base::ArchiveRegistration postRegistration("TestPost", [](KeyedUnarchiver& coder) {
    auto post = std::make_shared<Post>();
    post->postId = coder.decodeInt64ForKey("postId");
    // A missing body becomes an empty string, as Post has no way to say "no body".
    post->body = coder.decodeStringForKey("body").value_or("");
    return post;
});

const base::ArchiveRegistration memberRegistration("TestMember", [](KeyedUnarchiver& coder) {
    auto member = std::make_shared<Member>();
    member->userId = coder.decodeInt64ForKey("userId");
    // Passed on without a default, unlike the avatar below, so that a missing name stays nullopt.
    member->userName = coder.decodeStringForKey("userName");
    member->score = coder.decodeDoubleForKey("score");
    member->isGuide = coder.decodeBoolForKey("isGuide");
    member->avatar = coder.decodeBytesForKey("avatar").value_or(Bytes{});
    member->extra = coder.decodeValueForKey("extra");
    member->bestFriend = coder.decodeObjectForKey<Member>("bestFriend");
    member->posts = coder.decodeObjectsForKey<Post>("posts");
    return member;
});

// The decoder ignores the result of its failed read and still returns an object. The test expects
// null all the same, so the failure has to be noted by the coder, not by this function.
const base::ArchiveRegistration mismatchedRegistration("TestMismatched", [](KeyedUnarchiver& coder) {
    coder.decodeInt64ForKey("count");
    return std::make_shared<Mismatched>();
});

// Picks values that are easy to lose on the way: text with a character of four UTF-8 bytes, the
// bytes 0 and 255, nested containers and the lowest int64. The friend has only an id, which leaves
// its name unset and its own friend null.
std::shared_ptr<Member> sampleMember() {
    auto member = std::make_shared<Member>();
    member->userId = 600000001;
    member->userName = "小红😀";
    member->score = 98.5;
    member->isGuide = true;
    member->avatar = {0, 1, 254, 255};
    member->extra = Dictionary{{"tags", Array{"a", 2}}, {"big", INT64_MIN}};
    member->bestFriend = std::make_shared<Member>();
    member->bestFriend->userId = 7;
    for (int i = 1; i <= 3; ++i) {
        auto post = std::make_shared<Post>();
        post->postId = i;
        post->body = "第" + std::to_string(i) + "条";
        member->posts.push_back(post);
    }
    return member;
}

// Leaves out bestFriend, so a caller that cares about it has to check it separately.
void expectSameMember(const Member& got, const Member& want) {
    EXPECT_EQ(got.userId, want.userId);
    EXPECT_EQ(got.userName, want.userName);
    EXPECT_EQ(got.score, want.score);
    EXPECT_EQ(got.isGuide, want.isGuide);
    EXPECT_EQ(got.avatar, want.avatar);
    EXPECT_EQ(got.extra, want.extra);
    // The loop indexes both lists by the size of the first, so unequal sizes must stop here.
    // ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(got.posts.size(), want.posts.size());
    for (size_t i = 0; i < got.posts.size(); ++i) {
        EXPECT_EQ(got.posts[i]->postId, want.posts[i]->postId);
        EXPECT_EQ(got.posts[i]->body, want.posts[i]->body);
    }
}

} // namespace

TEST(KeyedArchiver, ObjectSurvivesAReloadFromFile) {
    testsupport::TempDir dir;
    auto member = sampleMember();
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(*member, dir / "user"));

    auto loaded = KeyedUnarchiver::unarchiveObjectWithFile<Member>(dir / "user");
    ASSERT_TRUE(loaded);
    expectSameMember(*loaded, *member);
    ASSERT_TRUE(loaded->bestFriend);
    EXPECT_EQ(loaded->bestFriend->userId, 7);
    EXPECT_EQ(loaded->bestFriend->userName, std::nullopt); // never set: stays nothing
    EXPECT_FALSE(loaded->bestFriend->bestFriend);
}

TEST(KeyedArchiver, ArchivesInMemoryAndCopiesObjects) {
    auto member = sampleMember();
    Bytes data = KeyedArchiver::archivedData(*member);
    auto copy = KeyedUnarchiver::unarchiveObjectWithData<Member>(data);
    ASSERT_TRUE(copy);
    // Another address shows that decoding built a new object instead of handing back the old one.
    EXPECT_NE(copy.get(), member.get());
    expectSameMember(*copy, *member);

    // A root that is a list of objects, as a queue of posts is stored.
    Array queue;
    for (const auto& post : member->posts)
        queue.push_back(KeyedArchiver::encodedValue(*post));
    auto root = KeyedUnarchiver::unarchiveValueWithData(KeyedArchiver::archivedData(Value(queue)));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->size(), 3u);
    // decodeObject returns a pointer to the base type, hence the cast. Index 1 is the post with id
    // 2, whose body sampleMember made as "第2条".
    auto second = std::dynamic_pointer_cast<Post>(KeyedUnarchiver::decodeObject((*root)[1]));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, "第2条");
}

TEST(KeyedArchiver, DamagedArchivesReadAsNoObject) {
    testsupport::TempDir dir;
    const Bytes good = KeyedArchiver::archivedData(*sampleMember());
    // One empty input and four cut short: 10 bytes, 20 bytes, all but the last, and the first
    // half. The sample archive must be at least 20 bytes long for these iterators to be valid.
    std::vector<Bytes> damaged = {
        {},
        Bytes(good.begin(), good.begin() + 10),
        Bytes(good.begin(), good.begin() + 20),
        Bytes(good.begin(), good.end() - 1),
        Bytes(good.begin(), good.begin() + good.size() / 2),
    };
    Bytes flipped = good;
    // Turns over a single bit in the middle and keeps the length, so the size alone cannot give
    // the damage away.
    flipped[good.size() / 2] ^= 0x40;
    damaged.push_back(flipped);
    Bytes longer = good;
    // A complete archive followed by one extra byte has to be refused too.
    longer.push_back(0);
    damaged.push_back(longer);
    Bytes wrongMagic = good;
    wrongMagic[0] = 'X';
    damaged.push_back(wrongMagic);
    damaged.push_back(Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'});

    for (size_t i = 0; i < damaged.size(); ++i) {
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData<Member>(damaged[i])) << "case " << i;
        // Asserted, because after a failed write the null below would prove nothing. In the
        // messages, case 0 is the empty input, 1 to 4 are cut short, 5 has the turned bit, 6 the
        // extra byte, 7 the changed first byte and 8 a bare header.
        ASSERT_TRUE(base::AtomicFile::write(dir / "user", damaged[i]));
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithFile<Member>(dir / "user")) << "case " << i;
    }
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithFile<Member>(dir / "missing"));
}

TEST(KeyedArchiver, UnknownClassAnywhereReadsAsNoObject) {
    // Asks for the base type, so the null cannot come from a mismatch with the requested type.
    EXPECT_FALSE(
        KeyedUnarchiver::unarchiveObjectWithData<base::Archivable>(KeyedArchiver::archivedData(Unregistered())));

    // An unknown class nested inside a known one spoils the whole archive.
    Value encoded = KeyedArchiver::encodedValue(*sampleMember());
    encoded.set("bestFriend", KeyedArchiver::encodedValue(Unregistered()));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData<Member>(KeyedArchiver::archivedData(encoded)));
    EXPECT_FALSE(KeyedUnarchiver::decodeObject(encoded));
}

TEST(KeyedArchiver, FieldsOfTheWrongKindReadAsNoObject) {
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData<Mismatched>(KeyedArchiver::archivedData(Mismatched())));

    Value encoded = KeyedArchiver::encodedValue(*sampleMember());
    Value friendValue = encoded["bestFriend"];
    // Puts a text where the friend's decoder wants a double, one level below the root. The changed
    // value is then set back into the outer one.
    friendValue.set("score", "high");
    encoded.set("bestFriend", friendValue);
    EXPECT_FALSE(KeyedUnarchiver::decodeObject(encoded));

    // Numbers of another numeric kind convert, as archived numbers do.
    Value converted = KeyedArchiver::encodedValue(*sampleMember());
    // A double holds 600000001 exactly, so the conversion to int64 loses nothing; likewise 1
    // becomes true.
    converted.set("userId", 600000001.0);
    converted.set("isGuide", 1);
    auto member = std::dynamic_pointer_cast<Member>(KeyedUnarchiver::decodeObject(converted));
    ASSERT_TRUE(member);
    EXPECT_EQ(member->userId, 600000001);
    EXPECT_TRUE(member->isGuide);
}

TEST(KeyedArchiver, ObjectOfAnotherClassIsNotHandedOut) {
    Bytes data = KeyedArchiver::archivedData(Post());
    // Shows that the bytes are good, so the null for Member comes from the class alone.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData<Post>(data));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData<Member>(data));
    // A plain value is no object.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData<Post>(KeyedArchiver::archivedData(Value("text"))));
}
