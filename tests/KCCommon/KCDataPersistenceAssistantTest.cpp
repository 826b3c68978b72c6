// The per-user store's archived caches, in-memory copies, version-stamped defaults, friend queries and the
// head-URL map.

#include "tests/KCCommon/DataPersistenceFixture.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::Array;
using base::Dictionary;
using base::Value;

// Adds nothing to the shared fixture; the named type is what the version-stamp fixture further
// down derives from, so both get the same signed-in member and folders.
class KCDataPersistenceAssistantTest : public testsupport::DataPersistenceFixture {};

// An empty urls or an absent headUrl leaves the key out altogether instead of storing an empty
// value. That keeps "no such key" apart from an empty string: friendRecord(3, {}, url) has no
// user_urls, while friendRecord(4, {{"main_url", ""}}, url) has one that holds an empty URL.
Value friendRecord(int64_t id, Dictionary urls = {}, std::optional<std::string> headUrl = std::nullopt) {
    Dictionary record{{"user_id", Value(id)}, {"user_name", Value("friend " + std::to_string(id))}};
    if (!urls.empty()) {
        record.set("user_urls", Value(std::move(urls)));
    }
    if (headUrl) {
        record.set("head_url", Value(*headUrl));
    }
    return Value(std::move(record));
}

// One row of the table the archive test walks. When shared is true the file lies directly in the
// documents folder and outlives a change of member; when false it lies in the signed-in member's
// folder.
struct ArchivedCache {
    const char* name;
    std::function<void(const Value&)> save;
    std::function<Value()> read;
    std::string fileName;
    bool shared;
};

// A new cache of this kind is covered by adding a row here. The two rows that take an explicit
// user id wrap the call in a lambda, because save and read have no room for the id.
std::vector<ArchivedCache> archivedCaches() {
    using S = KCDataPersistenceAssistant;
    // The id is 2^32 + 101, so a store that cut ids to 32 bits would write "101_coverInfo.dat" and
    // the file check would fail. The text must stay equal to the number used in the lambdas below.
    const std::string other = "4294967397";
    return {
        {"friends", S::saveFriendList, S::getFriendList, "friendsList.dat", false},
        {"friendsTime", S::saveFriendsListUpdateTimestamp, S::getFriendsListUpdateTimestamp, "friendsListTimestamp.dat",
         false},
        {"recentAt", S::saveRecentlyAttedFriendsList, S::getRecentlyAttedFriendsList, "recentlyAttedFriendsList.dat",
         false},
        {"recentAtTime", S::saveRecentlyAttedFriendsListUpdateTimestamp, S::getRecentlyAttedFriendsListUpdateTimestamp,
         "recentlyAttedFriendsListTimestamp.dat", false},
        {"pages", S::savePublicPageFriendsList, S::getPublicPageFriendsList, "publicPageFriendsList.dat", false},
        {"pagesTime", S::savePublicPageFriendsListUpdateTimestamp, S::getPublicPageFriendsListUpdateTimestamp,
         "publicPageFriendsListTimestamp.dat", false},
        {"focus", S::saveFocusFriendsList, S::getFocusFriendsList, "focusFriendList.dat", false},
        {"addressBook", S::saveAddressBookFriends, S::getAddressBookFriends, "kkAddressBookFriendsList", true},
        {"publicAccounts", S::savePublicAccount, S::getPublicAccount, "publicAccountsList.dat", false},
        {"adverts", S::saveAdertisementList, S::getAdertisementList, "advertisementstrategyinfo.dat", true},
        {"cover", S::saveCoverInfo, S::getCoverInfo, "coverInfo.dat", false},
        {"coverTime", S::saveCoverLastUpdateTimestamp, S::getCoverLastUpdateTimestamp, "coverUpdateTimestamp.dat",
         false},
        {"otherCover", [](const Value& v) { S::saveCoverInfoWithUserId(4294967397, v); },
         [] { return S::getCoverInfoWithUserId(4294967397); }, other + "_coverInfo.dat", true},
        {"otherCoverTime", [](const Value& v) { S::saveCoverLastUpdateTimestampWithUserId(4294967397, v); },
         [] { return S::getCoverLastUpdateTimestampWithUserId(4294967397); }, other + "_coverUpdateTimestamp.dat",
         true},
        {"chatBackground", S::saveChatBackgroundInfo, S::getChatBackgroundInfo, "kChatBackgroundeInfo", false},
        {"school", S::saveSchoolName, S::getSchoolName, "schoolInfo.dat", false},
        {"comments", S::saveCommentList, S::getCommentList, "commentList.dat", false},
    };
}

TEST_F(KCDataPersistenceAssistantTest, EachCacheIsOneArchiveInItsFolderSeenOnlyByItsMember) {
    // Mixes a nested dictionary, an integer, a fraction and non-ASCII text, so a cache that
    // flattened or converted its content on the way to the file would not compare equal.
    const Value content(Array{Value(Dictionary{{"user_id", Value(int64_t{42})}}), Value(1400000000.5), Value("文")});
    for (const auto& cache : archivedCaches()) {
        SCOPED_TRACE(cache.name);
        cache.save(content);
        const auto file = (cache.shared ? documents() : userFolder()) / cache.fileName;
        // The file is checked apart from the read below, since a cache with an in-memory copy
        // could answer correctly even if nothing had reached the disk.
        EXPECT_EQ(archived(file), content);
        EXPECT_EQ(cache.read(), content);
    }

    // The second member has saved nothing. The per-member rows must now read as null, which also
    // fails if an in-memory copy of the first member's data is still served; the shared rows still
    // give the content.
    const int64_t second = freshUserId();
    signIn(second);
    for (const auto& cache : archivedCaches()) {
        SCOPED_TRACE(cache.name);
        EXPECT_EQ(cache.read(), cache.shared ? content : Value());
    }
    // Reading for the new member must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(userFolder(second) / "friendsList.dat"));
}

// A caller gets the same null whether the file is absent or its bytes cannot be decoded, so
// neither case needs handling of its own. The cover is read once before the damaged file is
// written, and that first null must not hide the later file.
TEST_F(KCDataPersistenceAssistantTest, AMissingOrDamagedFileReadsAsNothing) {
    EXPECT_TRUE(Store::getFriendList().isNull());
    EXPECT_TRUE(Store::getCoverInfo().isNull());
    ASSERT_TRUE(base::AtomicFile::write(userFolder() / "coverInfo.dat", std::string_view("not an archive")));
    EXPECT_TRUE(Store::getCoverInfo().isNull());
}

TEST_F(KCDataPersistenceAssistantTest, NobodySignedInSavesNothingAndReadsNothing) {
    // With no user id there is no member folder, so saves have to be dropped and not redirected
    // elsewhere.
    KCMainUser::sharedInstance()->setUserId(std::nullopt);
    Store::saveFriendList(Value(Array{friendRecord(1)}));
    Store::saveCoverInfo(Value("cover"));
    Store::setUnreadReplyMessageNumber(3, false);
    EXPECT_TRUE(Store::getFriendList().isNull());
    EXPECT_TRUE(Store::getCoverInfo().isNull());
    // The counter reads as 0, not as the 3 just set, because that write had no member to belong
    // to.
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 0);
    EXPECT_FALSE(std::filesystem::exists(documents() / "friendsList.dat"));
    // A missing id treated as the number 0 would have produced this folder, and a path without an
    // id would have put the file straight into the documents folder, as checked above.
    EXPECT_FALSE(std::filesystem::exists(documents() / "0"));
}

TEST_F(KCDataPersistenceAssistantTest, CopiesServeReadsUntilDroppedWhileTheFileStays) {
    // Like the archive table, with a clear function added that drops the in-memory copy and is
    // expected to leave the file alone.
    struct Copied {
        const char* name;
        std::function<void(const Value&)> save;
        std::function<Value()> read;
        std::function<void()> clear;
        std::string fileName;
        bool shared;
    };
    const std::vector<Copied> copied{
        {"friends", Store::saveFriendList, Store::getFriendList, Store::clearFriendListCache, "friendsList.dat", false},
        {"recentAt", Store::saveRecentlyAttedFriendsList, Store::getRecentlyAttedFriendsList,
         Store::clearRecentlyAttedFriendsListCache, "recentlyAttedFriendsList.dat", false},
        {"pages", Store::savePublicPageFriendsList, Store::getPublicPageFriendsList,
         Store::clearPublicPageFriendsListCache, "publicPageFriendsList.dat", false},
        {"adverts", Store::saveAdertisementList, Store::getAdertisementList, Store::clearAdvertisementListCache,
         "advertisementstrategyinfo.dat", true},
        {"chatBackground", Store::saveChatBackgroundInfo, Store::getChatBackgroundInfo,
         Store::clearChatBackgroundInfoCache, "kChatBackgroundeInfo", false},
    };
    for (const auto& cache : copied) {
        SCOPED_TRACE(cache.name);
        const Value saved(Array{Value("saved")});
        cache.save(saved);
        // A different file under the copy: reads keep answering from memory until the copy goes.
        const auto file = (cache.shared ? documents() : userFolder()) / cache.fileName;
        // Written past the store, so the copy in memory and the file now disagree and the next
        // read shows which of the two answered.
        ASSERT_TRUE(base::KeyedArchiver::archiveRootObject(Value(Array{Value("on disk")}), file));
        EXPECT_EQ(cache.read(), saved);
        cache.clear();
        // With the copy gone the read has to go to the file and returns what was written behind
        // the store's back.
        EXPECT_EQ(cache.read(), Value(Array{Value("on disk")}));
        EXPECT_TRUE(std::filesystem::exists(file));
        // A missing file leaves no copy: a file that appears later is found.
        cache.clear();
        // The copy was dropped first; otherwise the read below would still be answered from memory
        // and would prove nothing about the missing file.
        std::filesystem::remove(file);
        EXPECT_TRUE(cache.read().isNull());
        ASSERT_TRUE(base::KeyedArchiver::archiveRootObject(Value("later"), file));
        EXPECT_EQ(cache.read(), Value("later"));
    }
}

// An empty array is saved on purpose: the answer depends on the file being there, not on the list
// having entries.
TEST_F(KCDataPersistenceAssistantTest, RecentAtFileAvailabilityFollowsTheFile) {
    EXPECT_FALSE(Store::isRecentlyAttedFriendsListCacheFileAvaliable());
    Store::saveRecentlyAttedFriendsList(Value(Array{}));
    EXPECT_TRUE(Store::isRecentlyAttedFriendsListCacheFileAvaliable());
}

// Unlike the archived caches, these lists are written as property lists, and clearing them deletes
// the file itself.
TEST_F(KCDataPersistenceAssistantTest, LocationGroupListsArePropertyListDictionaries) {
    const Value groups(Dictionary{{"groups", Value(Array{Value("g1"), Value(int64_t{7})})}});
    Store::saveLBSGroupList(groups);
    Store::saveLBSMessageList(Value(Dictionary{{"m", Value(true)}}));
    // Read through the property list reader, so a change of the on-disk format fails here even if
    // the store could still read its own output.
    EXPECT_EQ(KLPropertyList::readFile(userFolder() / "lbs_group_list.dat"), groups);
    EXPECT_EQ(Store::getLBSGroupList(), groups);

    Store::saveLBSGroupList(Value()); // ignored
    // A null save must leave the previous list in place; removing it is the job of the clear call
    // below.
    EXPECT_EQ(Store::getLBSGroupList(), groups);

    Store::clearLBSGroupList();
    Store::clearLBSMessage();
    EXPECT_TRUE(Store::getLBSGroupList().isNull());
    EXPECT_TRUE(Store::getLBSMessageList().isNull());
    EXPECT_FALSE(std::filesystem::exists(userFolder() / "lbs_group_list.dat"));
    Store::clearLBSGroupList(); // no file: nothing to do
}

TEST_F(KCDataPersistenceAssistantTest, ChatBackgroundPicturesAreNamedByTheKeysDigest) {
    // The zero byte in the middle would cut the picture short if it were passed on as a C string.
    const base::Bytes picture{0x89, 'P', 'N', 'G', 0, 1, 2};
    Store::saveChatBackgroundImage("bg/sea.png", picture);
    // The key contains a slash. Used directly it would name a file in a subfolder "bg", whereas
    // the digest gives one flat name in the member's folder.
    EXPECT_TRUE(std::filesystem::exists(userFolder() / *NSStringEx::md5("bg/sea.png")));
    EXPECT_EQ(Store::getChatBackgroundImageForKey("bg/sea.png"), picture);
    // An unknown key gives an empty optional, which stays distinct from a stored picture without
    // bytes.
    EXPECT_FALSE(Store::getChatBackgroundImageForKey("bg/other.png"));
}

TEST_F(KCDataPersistenceAssistantTest, ChatBackgroundListIsKeptUnderTheIdFirstKey) {
    const Value list(Array{Value("a.png"), Value("b.png")});
    Store::saveChatBackgroundImageList(list);
    // The member's id comes before the name, with no separator. Turning the two round would make
    // lists already saved unreachable.
    const std::string key = std::to_string(userId) + "kChatBackgroundList";
    const auto data = defaults().dataForKey(key);
    ASSERT_TRUE(data);
    // The defaults hold archived data, not the array itself, so the entry must be unarchived
    // before it is compared.
    EXPECT_EQ(base::KeyedUnarchiver::unarchiveValueWithData(*data), list);

    // Replaces the entry behind the store, in the same archived form, to tell the in-memory copy
    // from the stored value.
    defaults().setObject(Value(base::KeyedArchiver::archivedData(Value(Array{Value("c.png")}))), key);
    EXPECT_EQ(Store::getChatBackgroundImageList(), list); // the copy
    Store::clearChatBackgroundImageListCache();
    EXPECT_EQ(Store::getChatBackgroundImageList(), Value(Array{Value("c.png")}));
}

// New comments go to the front and the end is cut. With "comment 0" to "comment 19" stored, adding
// "newest" would make 21 entries, so "comment 19" drops out and "comment 18" becomes the last, at
// index 19.
TEST_F(KCDataPersistenceAssistantTest, AddOneCommentKeepsTheNewestTwenty) {
    Array comments;
    for (int i = 0; i < 20; ++i) {
        comments.emplace_back("comment " + std::to_string(i));
    }
    Store::saveCommentList(Value(comments));
    Store::addOneComment(Value("newest"));
    const Value stored = Store::getCommentList();
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(stored[0], Value("newest"));
    EXPECT_EQ(stored[1], Value("comment 0"));
    EXPECT_EQ(stored[19], Value("comment 18"));

    // With the file gone, the check after the null comment can see whether anything was written at
    // all; an existing file would hide an unneeded save.
    std::filesystem::remove(userFolder() / "commentList.dat");
    Store::addOneComment(Value());
    EXPECT_FALSE(std::filesystem::exists(userFolder() / "commentList.dat"));
    Store::addOneComment(Value("first"));
    // Adding to a missing list starts a new one with the comment as its single entry.
    EXPECT_EQ(Store::getCommentList(), Value(Array{Value("first")}));
}

// ----- Version-stamped caches

class VersionStampedCacheTest : public KCDataPersistenceAssistantTest {
protected:
    // Remembers the version before a test changes it and clears entries that an earlier test may
    // have left. The keys carry no member id, so signing in a fresh member would not separate one
    // test from the next.
    VersionStampedCacheTest() : config(KCConfig::globalConfig()), version(config->version()) { clearKeys(); }
    ~VersionStampedCacheTest() override {
        // The configuration object is shared by the whole process, so a version left changed would
        // reach later tests.
        config->setVersion(version);
        clearKeys();
    }
    static void clearKeys() {
        for (auto key : {"currentLocationPOICache", "currentLocationPOICacheDataVersion", "photoLocationPOICache",
                         "photoLocationPOICacheDataVersion", "locationCache", "locationCacheDataVersion", "emotionlist",
                         "emotionListVersion"}) {
            defaults().removeObjectForKey(key);
        }
    }
    // Must stay declared before version: members are initialised in declaration order, and version
    // is read through config.
    std::shared_ptr<KCConfig> config;
    std::string version;
};

TEST_F(VersionStampedCacheTest, EntriesHoldOnlyForTheClientVersionTheyWereSavedWith) {
    // Pairs the key of the data with the key of its stamp, so a test can look at both in the
    // defaults without going through the store.
    struct Stamped {
        const char* dataKey;
        const char* versionKey;
        std::function<void(const Value&)> save;
        std::function<Value()> read;
    };
    const std::vector<Stamped> caches{
        {"currentLocationPOICache", "currentLocationPOICacheDataVersion", Store::saveCurrentLocationPOICache,
         Store::getCurrentLocationPOICache},
        {"photoLocationPOICache", "photoLocationPOICacheDataVersion", Store::savePhotoLocationPOICache,
         Store::getPhotoLocationPOICache},
        {"locationCache", "locationCacheDataVersion", Store::saveLocationCache, Store::getLocationCache},
        {"emotionlist", "emotionListVersion", Store::saveDefauleEmotion, Store::getDefauleEmotionList},
    };
    config->setVersion("5.2.1");
    for (const auto& cache : caches) {
        SCOPED_TRACE(cache.dataKey);
        const Value content(Dictionary{{"key", Value(cache.dataKey)}});
        cache.save(content);
        // Saving the content also writes the stamp; the later staleness checks depend on the two
        // being written together.
        EXPECT_EQ(defaults().stringForKey(cache.versionKey), "5.2.1");
        EXPECT_EQ(cache.read(), content);
    }
    // Each one is its own entry: no save touched another.
    EXPECT_EQ(Store::getCurrentLocationPOICache()["key"], Value("currentLocationPOICache"));

    config->setVersion("5.3.0");
    for (const auto& cache : caches) {
        SCOPED_TRACE(cache.dataKey);
        // A read under another version does more than return null: it removes the outdated entry,
        // as the next check shows.
        EXPECT_TRUE(cache.read().isNull());
        EXPECT_TRUE(defaults().objectForKey(cache.dataKey).isNull());
        EXPECT_EQ(defaults().stringForKey(cache.versionKey), "5.2.1"); // the stamp stays until a save
        cache.save(Value("new"));
        EXPECT_EQ(cache.read(), Value("new"));
        EXPECT_EQ(defaults().stringForKey(cache.versionKey), "5.3.0");
    }

    // Clears the data entries but leaves the stamps, so afterwards the stamp matches the current
    // version and null comes from the missing data alone.
    Store::clearAllData();
    for (const auto& cache : caches) {
        SCOPED_TRACE(cache.dataKey);
        EXPECT_TRUE(cache.read().isNull());
        EXPECT_EQ(defaults().stringForKey(cache.versionKey), "5.3.0");
    }
}

// The entry is put into the defaults directly, without a version key, as a store that wrote no
// stamp would have left it. A missing stamp counts as a mismatch, so the data is dropped just as
// after a version change.
TEST_F(VersionStampedCacheTest, AnEntryWithoutAStampIsStale) {
    defaults().setObject(Value(base::KeyedArchiver::archivedData(Value("old"))), "locationCache");
    EXPECT_TRUE(Store::getLocationCache().isNull());
    EXPECT_TRUE(defaults().objectForKey("locationCache").isNull());
}

// ----- Friend queries

TEST_F(KCDataPersistenceAssistantTest, FriendLookUpsCompareWholeSixtyFourBitIds) {
    // 4294967397 and 101 share their low 32 bits.
    Store::saveFriendList(Value(Array{friendRecord(101), friendRecord(4294967397)}));
    EXPECT_EQ(Store::getOneFriendInfo(4294967397)["user_name"], Value("friend 4294967397"));
    EXPECT_EQ(Store::getOneFriendInfo(101)["user_name"], Value("friend 101"));
    // All three ids have the same low 32 bits, so a truncated comparison would return one of the
    // two stored friends here.
    EXPECT_TRUE(Store::getOneFriendInfo(8589934693).isNull()); // 101 + 2^33
    EXPECT_FALSE(Store::isStranger("4294967397"));
    // The id arrives as text and must be parsed as a full 64-bit number for this answer to differ
    // from the one above.
    EXPECT_TRUE(Store::isStranger("8589934693"));

    Store::saveFocusFriendsList(Value(Array{friendRecord(4294967397)}));
    EXPECT_TRUE(Store::isFocusFriend(4294967397));
    // Friend 101 is in the friend list but not in the focus list, and shares its low 32 bits with
    // the one focus friend, so mixing up the lists or truncating the id would both show.
    EXPECT_FALSE(Store::isFocusFriend(101));
}

TEST_F(KCDataPersistenceAssistantTest, WithoutAFriendListEveryoneIsAStranger) {
    EXPECT_TRUE(Store::isStranger("42"));
    EXPECT_TRUE(Store::getOneFriendInfo(42).isNull());
    EXPECT_FALSE(Store::isFocusFriend(42));
    // A missing focus list counts as empty, so it is not at its limit.
    EXPECT_FALSE(Store::isFoucsFriendOverLimit());
}

// The limit is reached, not exceeded, when the answer turns true: 19 entries give false and 20
// give true, so a caller can ask before adding.
TEST_F(KCDataPersistenceAssistantTest, FocusListIsFullAtTwenty) {
    Array focus;
    for (int64_t i = 1; i <= 19; ++i) {
        focus.push_back(friendRecord(i));
    }
    Store::saveFocusFriendsList(Value(focus));
    EXPECT_FALSE(Store::isFoucsFriendOverLimit());
    focus.push_back(friendRecord(20));
    Store::saveFocusFriendsList(Value(focus));
    EXPECT_TRUE(Store::isFoucsFriendOverLimit());
}

// ----- Head-URL map

TEST_F(KCDataPersistenceAssistantTest, HeadUrlMapTakesMainThenHeadThenTheRecordsOwnUrl) {
    // Friend 1 has a main and a head URL and main wins; friend 2 has a head URL that beats the
    // record's own. Friend 3 appears twice and the later record wins. Friend 4 has an empty main
    // URL, which is still chosen, so the lookup finds nothing instead of falling back to the
    // record's own URL.
    Store::saveFriendList(Value(Array{
        friendRecord(1, {{"main_url", Value("http://img/1m.jpg")}, {"head_url", Value("http://img/1h.jpg")}}),
        friendRecord(2, {{"head_url", Value("http://img/2h.jpg")}}, "http://img/2own.jpg"),
        friendRecord(3, {}, "http://img/3own.jpg"),
        friendRecord(4, {{"main_url", Value("")}}, "http://img/4own.jpg"),
        friendRecord(4294967397, {{"main_url", Value("http://img/big.jpg")}}),
        friendRecord(3, {}, "http://img/3later.jpg"),
    }));
    // A null argument makes the build take the saved friend list, which is why the list is saved
    // first.
    Store::bulidfriendsHeadUrls(Value());
    // The build runs in the background; without waiting for it the lookups could be answered
    // before the map is there.
    drain();
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(1), "http://img/1m.jpg");
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(2), "http://img/2h.jpg");
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(3), "http://img/3later.jpg");
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(4), std::nullopt); // an empty main URL names no picture
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(4294967397), "http://img/big.jpg");
    // Friend 4294967397 is 2^32 + 101, so a map keyed by 32-bit ids would give its URL here.
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(101), std::nullopt);
}

TEST_F(KCDataPersistenceAssistantTest, WithAMapOnlyTheMapAnswers) {
    // The map is built from the list passed in, with no friend list saved yet.
    Store::bulidfriendsHeadUrls(Value(Array{friendRecord(1, {{"main_url", Value("http://img/1.jpg")}})}));
    drain();
    Store::saveFriendList(Value(Array{friendRecord(2, {{"main_url", Value("http://img/2.jpg")}})}));
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(1), "http://img/1.jpg");
    // Friend 2 is now in the saved list, yet the lookup does not fall back to it while a map
    // exists.
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(2), std::nullopt);

    // Without a map the friend list answers, with its main URL only.
    Store::removeFriendHeadUrls();
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(2), "http://img/2.jpg");
    Store::saveFriendList(Value(Array{friendRecord(5, {{"head_url", Value("http://img/5h.jpg")}})}));
    // Friend 5 has a head URL but no main one. The map would have taken it; the direct lookup in
    // the friend list does not.
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(5), std::nullopt);
}

TEST_F(KCDataPersistenceAssistantTest, BuildingTwiceLeavesAFullMap) {
    Array friends;
    for (int64_t i = 1; i <= 200; ++i) {
        friends.push_back(friendRecord(i, {{"main_url", Value("http://img/" + std::to_string(i))}}));
    }
    Store::saveFriendList(Value(friends));
    Store::bulidfriendsHeadUrls(Value());
    // A second build is queued right behind the first, this time with an empty array. It must not
    // replace the 200 entries with an empty map.
    Store::bulidfriendsHeadUrls(Value(Array{}));
    drain();
    for (int64_t i = 1; i <= 200; ++i) {
        ASSERT_EQ(Store::loadFriendHeadUrlsWithID(i), "http://img/" + std::to_string(i));
    }
}

TEST_F(KCDataPersistenceAssistantTest, LookUpsDuringABuildSeeTheOldOrTheNewMapWhole) {
    Array first;
    Array second;
    for (int64_t i = 1; i <= 500; ++i) {
        first.push_back(friendRecord(i, {{"main_url", Value("old")}}));
        second.push_back(friendRecord(i, {{"main_url", Value("new")}}));
    }
    Store::bulidfriendsHeadUrls(Value(first));
    // The first map has to be complete before the second build starts; otherwise a missing answer
    // in the loop would be no sign of an error.
    drain();
    // Deliberately not drained, so that the lookups below run while the second build may still be
    // at work.
    Store::bulidfriendsHeadUrls(Value(second));
    bool mixed = false;
    for (int round = 0; round < 200; ++round) {
        // Id 1 is looked up before id 500, and this order gives the check its meaning. Old then
        // new can happen if the map is swapped between the two calls; new then old would mean a
        // map that was being filled in place. A missing answer counts as a failure too.
        const auto low = Store::loadFriendHeadUrlsWithID(1);
        const auto high = Store::loadFriendHeadUrlsWithID(500);
        // Ids are looked up one after the other, so only a step from old to new is allowed.
        mixed = mixed || (low == "new" && high == "old") || !low || !high;
    }
    drain();
    EXPECT_FALSE(mixed);
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(250), "new");
}

} // namespace
