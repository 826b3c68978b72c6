// The member's feed cache: pages of feeds stored per list type and read back a few at a time, the blog cache,
// and the voice tables (heard voices, the online keys of recordings), also as a voice status travels through
// the send queue to the stand-in server.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"

#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAudioLocalOnlineKeyMapDBItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAudioReadStateDBItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogDBItem.h"

#include "KCCommon/KCPublishPost.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Persistence/KSPersistenceContext.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "tests/KCCommon/SendQueueFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Stores feeds, blogs and voice keys through KNNNewsFeedPersistenceService on a database file in a
// temporary directory and reads them back through its public calls. Feeds go in as whole replies
// and come out as arrays per list type, where an empty optional means that there is nothing to
// read and an empty array means an empty list. The voice tables are checked by listing their rows,
// since their order shows which row goes first when a limit is reached. Rows live in the file, so
// a second service opened on it sees the same data.
class KNNNewsFeedPersistenceServiceTest : public ::testing::Test {
protected:
    // Gives the stored keys in table order, oldest first, which the limit test depends on. They
    // are the md5 of the addresses, not the addresses.
    std::vector<std::string> heard() {
        Strings keys;
        for (const auto& row : service.allObjectsOfClass<KNNAudioReadStateDBItem>()) {
            keys.push_back(row->audioKey());
        }
        return keys;
    }
    // Joins each pair as "local>online", so one comparison checks the key, its value and its
    // place.
    Strings maps() {
        Strings pairs;
        for (const auto& row : service.allObjectsOfClass<KNNAudioLocalOnlineKeyMapDBItem>()) {
            pairs.push_back(row->localKey() + ">" + row->onlineKey());
        }
        return pairs;
    }
    static std::string md5(const std::string& text) { return NSStringEx::md5(text).value_or(""); }

    // A "feed/get" reply of feeds with these ids (type 502 unless given).
    static base::Value reply(const std::vector<int64_t>& ids, const std::vector<int>& types = {}) {
        base::Array feeds;
        // A types list shorter than ids is allowed; the remaining feeds become 502. The content
        // names the id, so feeds can be told apart.
        for (size_t i = 0; i < ids.size(); ++i) {
            feeds.push_back(base::Dictionary{{"id", base::Value(ids[i])},
                                             {"type", base::Value(i < types.size() ? types[i] : 502)},
                                             {"content", base::Value("第" + std::to_string(ids[i]) + "条")}});
        }
        return base::Dictionary{{"feed_list", base::Value(std::move(feeds))}};
    }
    // Both ends are included: range(13, 22) gives ten ids.
    static std::vector<int64_t> range(int64_t first, int64_t last) {
        std::vector<int64_t> ids;
        for (int64_t id = first; id <= last; ++id) {
            ids.push_back(id);
        }
        return ids;
    }
    // The ids of feeds read back, or nothing.
    static std::optional<std::vector<int64_t>> idsOf(const std::optional<base::Array>& feeds) {
        // Keeps "nothing to read" apart from an empty list, a difference several tests check.
        if (!feeds) {
            return std::nullopt;
        }
        std::vector<int64_t> ids;
        for (const auto& feed : *feeds) {
            // A feed without a numeric id shows up as -1 and makes the comparison fail instead of
            // vanishing.
            ids.push_back(feed["id"].asInt64().value_or(-1));
        }
        return ids;
    }
    std::optional<std::vector<int64_t>> all(int category) { return idsOf(service.getAllRecordsByCategory(category)); }

    // Must stay above the service: the service's path is built from it, and members are destroyed
    // in reverse order, so the database goes before its directory.
    testsupport::TempDir dir;
    KNNNewsFeedPersistenceService service{KSPersistenceContext::create((dir.path() / "feed.db").string())};
};

TEST_F(KNNNewsFeedPersistenceServiceTest, RepliesAreStoredAsSentLeavingOutCardsAndFeedsWithoutId) {
    std::vector<int64_t> ids = range(1, 15);
    // Index 4 is feed 5, which now has no usable id, and index 7 is feed 8, turned into an
    // application card. Neither may be stored.
    ids[4] = 0;
    std::vector<int> types(15, 502);
    types[7] = 8198;
    service.insertRecords(reply(ids, types), 100, true);
    std::vector<int64_t> expected = range(1, 15);
    // The higher index is erased first; erasing index 4 first would shift feed 8 to index 6.
    // Thirteen ids remain.
    expected.erase(expected.begin() + 7);
    expected.erase(expected.begin() + 4);
    EXPECT_EQ(all(100), expected);

    // The feed object comes back whole, and 108 reads the same table as 100; the file keeps it.
    KNNNewsFeedPersistenceService reopened(KSPersistenceContext::create((dir.path() / "feed.db").string()));
    const auto feeds = reopened.getAllRecordsByCategory(108);
    ASSERT_TRUE(feeds && !feeds->empty());
    // The whole object is compared, so a field lost or changed on the way through the file would
    // show.
    EXPECT_EQ((*feeds)[0], reply({1})["feed_list"][0]);

    for (int card : {1209, 1213, 1215}) {
        service.insertRecords(reply({99}, {card}), 102, true);
        // The list is there but empty, which is not the same as a list type without a table.
        EXPECT_EQ(all(102), std::vector<int64_t>{}) << card;
    }
    // Later pages are added after the first; a feed that comes again keeps its one row and place, with the
    // text it came with last (also when one page holds it twice).
    base::Value again = reply({15, 16, 16}, {2008, 502, 502});
    service.insertRecords(again, 100, false);
    expected.push_back(16);
    EXPECT_EQ(all(100), expected);
    // Feed 15 is the last of the thirteen stored rows, index 12. It now holds the object with type
    // 2008, so the content was replaced while the place stayed.
    EXPECT_EQ((*service.getAllRecordsByCategory(100))[12], again["feed_list"][0]);
    // Passing true clears the list before storing, so all earlier pages are gone.
    service.insertRecords(reply({40}), 100, true);
    EXPECT_EQ(all(100), std::vector<int64_t>{40});
}

TEST_F(KNNNewsFeedPersistenceServiceTest, ListTypesKeepTablesOfTheirOwn) {
    for (int category = 101; category <= 106; ++category) {
        service.insertRecords(reply({category}), category, true);
    }
    service.insertRecords(reply({7}), 100, true);
    // 107 has no table. The feed must be dropped quietly and must not land in the table of 100,
    // which is checked below.
    service.insertRecords(reply({8}), 107, true);
    for (int category = 101; category <= 106; ++category) {
        EXPECT_EQ(all(category), std::vector<int64_t>{category}) << category;
    }
    EXPECT_EQ(all(100), std::vector<int64_t>{7});
    for (int category : {107, 109, 0, -1}) {
        // Starts as true so that the check below proves the call writes false even when it finds
        // no table.
        bool more = true;
        EXPECT_FALSE(all(category)) << category;
        EXPECT_FALSE(service.getLastRecordsByCategory(category, 10, more)) << category;
        EXPECT_FALSE(more);
    }
}

TEST_F(KNNNewsFeedPersistenceServiceTest, PagesAfterAFeedComeTenAtATimeAndTellWhetherMoreAreCached) {
    // Feeds 1 to 25 make the cases easy to follow: after 12 with count 10 come 13 to 22, and 23 to
    // 25 are left, so more is true. After 20 only five are left, and more is false.
    service.insertRecords(reply(range(1, 25)), 103, true);
    struct Case {
        int64_t after;
        int count;
        std::optional<std::vector<int64_t>> ids;
        bool more;
    };
    const std::vector<Case> cases = {
        {12, 10, range(13, 22), true},  {20, 10, range(21, 25), false},
        {15, 10, range(16, 25), false},                                // exactly the rest
        {25, 10, std::nullopt, false},                                 // nothing after the last
        {0, 10, range(1, 10), true},                                   // no feed: the top of the list
        {-3, 30, range(1, 25), false},  {99, 10, std::nullopt, false}, // not cached
        {12, 0, std::nullopt, false},   {12, -1, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Starts with the opposite of what is expected, so a call that forgot to set it would
        // fail.
        bool more = !c.more;
        EXPECT_EQ(idsOf(service.getRecordsByCategoryBeforeFeedId(103, c.count, c.after, more)), c.ids)
            << "after " << c.after << " count " << c.count;
        EXPECT_EQ(more, c.more) << "after " << c.after << " count " << c.count;
    }
    bool more = false;
    EXPECT_FALSE(service.getRecordsByCategoryBeforeFeedId(107, 10, 12, more));
    // Feed 12 is stored under 103 only. The place of a feed is looked up within its own list, so
    // list 100 gives nothing.
    EXPECT_FALSE(service.getRecordsByCategoryBeforeFeedId(100, 10, 12, more)); // another list's table
}

// The list model stores pages from a background queue while the feed screen reads: a reader sees whole pages.
TEST_F(KNNNewsFeedPersistenceServiceTest, PagesStoredWhileReadingAreSeenWhole) {
    constexpr int kPages = 30;
    constexpr int kPageSize = 20;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // The pages follow each other without gaps: 1 to 20, then 21 to 40, up to 600.
        for (int page = 0; page < kPages; ++page) {
            service.insertRecords(reply(range(page * kPageSize + 1, (page + 1) * kPageSize)), 100, false);
        }
        done = true;
    });
    size_t reads = 0;
    std::optional<size_t> partial;
    // Reads at least once even if the writer has already finished, and stops at the first partial
    // page.
    while ((!done || reads == 0) && !partial) {
        const size_t seen = all(100).value_or(std::vector<int64_t>{}).size();
        // Every page has 20 feeds, so any whole number of pages, none included, leaves no
        // remainder. A count such as 27 would mean that a page was seen half stored.
        if (seen % kPageSize != 0) {
            partial = seen;
        }
        ++reads;
    }
    // The thread is joined before anything is checked: destroying a thread that is still joinable
    // ends the whole process. For the same reason the loop only records a partial count.
    writer.join();
    EXPECT_EQ(partial, std::nullopt) << "after " << reads << " reads";
    EXPECT_EQ(all(100), range(1, kPages * kPageSize));
}

TEST_F(KNNNewsFeedPersistenceServiceTest, RemovingAndCleaningFeedsLeavesBlogsAndVoices) {
    service.insertRecords(reply({1, 2, 3}), 100, true);
    service.insertRecords(reply({4, 5}), 105, true);
    service.removeRecordWithFeedId(2, 100);
    // Feed 4 is stored under 105, so removing it from list 100 must change neither list.
    service.removeRecordWithFeedId(4, 100); // not in that list
    EXPECT_EQ(all(100), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(all(105), (std::vector<int64_t>{4, 5}));
    service.cleanAllRecordsByCategory(105);
    EXPECT_EQ(all(105), std::vector<int64_t>{});

    service.insertRecords(reply({6}), 101, true);
    service.insertBlogRecord(base::Dictionary{{"id", base::Value(9)}});
    service.setAudioRead("http://v/1");
    service.recordFilekeyMapLocal("local1", "http://v/1");
    // Clears every feed list at once but not the blogs or the two voice tables, which do not
    // belong to a list.
    service.cleanAllNewsfeedRecords();
    for (int category : {100, 101, 102, 103, 104, 105, 106, 108}) {
        EXPECT_EQ(all(category), std::vector<int64_t>{}) << category;
    }
    EXPECT_TRUE(service.getBlogRecord(9));
    EXPECT_TRUE(service.checkAudioRead("http://v/1"));
    EXPECT_EQ(service.getOnlineKeyByLocalKey("local1"), "http://v/1");
}

TEST_F(KNNNewsFeedPersistenceServiceTest, RowsThatNoLongerReadAsAFeedAreLeftOut) {
    service.insertRecords(reply({1, 2, 3}), 104, true);
    // Rows of list type 104 are kept as KNNLocationFeedDBItem; the row is changed directly because
    // the service's own calls store only feed objects.
    for (const auto& object : service.findObjectsByClass(KNNLocationFeedDBItem::recordClass(), " where feed_id = 2")) {
        auto& row = static_cast<KNNNewsFeedDBItem&>(*object);
        // Valid JSON, but an array and not an object, so the row can be parsed and still is no
        // feed.
        row.setJsonData("[2]");
        ASSERT_TRUE(service.saveOrUpdateObject(row));
    }
    bool more = true;
    // The count applies to rows, not to readable feeds: two rows are read, feed 2 is left out, and
    // only feed 1 remains. Feed 3 lies behind them, so more is true.
    EXPECT_EQ(idsOf(service.getLastRecordsByCategory(104, 2, more)), std::vector<int64_t>{1});
    EXPECT_TRUE(more);
    EXPECT_EQ(all(104), (std::vector<int64_t>{1, 3}));
}

TEST_F(KNNNewsFeedPersistenceServiceTest, BlogsAreKeptOnePerId) {
    service.insertBlogRecord(base::Dictionary{{"id", base::Value(7)}, {"title", base::Value("旧")}});
    // The same id again replaces the first blog instead of adding a row.
    service.insertBlogRecord(base::Dictionary{{"id", base::Value(7)}, {"title", base::Value("新")}});
    service.insertBlogRecord(base::Dictionary{{"id", base::Value(8)}});
    service.insertBlogRecord(base::Dictionary{{"title", base::Value("no id")}});
    // Blogs 7 and 8; the one without an id could not be looked up again and is not stored.
    EXPECT_EQ(service.countOfObject(KNNBlogDBItem::recordClass()), 2);
    const auto blog = service.getBlogRecord(7);
    ASSERT_TRUE(blog);
    EXPECT_EQ((*blog)["title"].asString(), "新");
    EXPECT_FALSE(service.getBlogRecord(0));
    EXPECT_FALSE(service.getBlogRecord(5));
    service.removeBlogRecord(7);
    EXPECT_FALSE(service.getBlogRecord(7));
    service.cleanAllBlogRecords();
    EXPECT_FALSE(service.getBlogRecord(8));
}

TEST_F(KNNNewsFeedPersistenceServiceTest, HeardVoicesAreKeptOnceAndTheOldestGoBeyondTwoHundred) {
    // An empty address is not recorded; otherwise every voice without an address would share one
    // row.
    service.setAudioRead("");
    EXPECT_TRUE(heard().empty());
    for (int i = 0; i < 200; ++i) {
        service.setAudioRead("http://v/" + std::to_string(i));
    }
    // Already among the 200, so it adds no row and pushes nothing out.
    service.setAudioRead("http://v/5");
    ASSERT_EQ(heard().size(), 200u);

    service.setAudioRead("http://v/new");
    const Strings keys = heard();
    ASSERT_EQ(keys.size(), 200u);
    // The 201st voice pushed out number 0, the oldest, so number 1 now leads.
    EXPECT_EQ(keys.front(), md5("http://v/1"));
    EXPECT_EQ(keys.back(), md5("http://v/new"));

    EXPECT_TRUE(service.checkAudioRead("http://v/new"));
    // doCheckAudioRead takes the key in its stored md5 form, while checkAudioRead takes the
    // address and hashes it first.
    EXPECT_TRUE(service.doCheckAudioRead(md5("http://v/1")));
    EXPECT_FALSE(service.checkAudioRead("http://v/0"));   // the oldest went
    EXPECT_FALSE(service.doCheckAudioRead("http://v/1")); // the key itself is not what is stored
    EXPECT_FALSE(service.checkAudioRead(""));
}

TEST_F(KNNNewsFeedPersistenceServiceTest, RecordingKeysMapToTheirLatestOnlineKeyAndTheOldestGoBeyondTwenty) {
    service.recordFilekeyMapLocal("", "http://v/x");
    EXPECT_TRUE(maps().empty());
    for (int i = 0; i < 20; ++i) {
        service.recordFilekeyMapLocal("local" + std::to_string(i), "http://v/" + std::to_string(i));
    }
    // A known local key gets the new online key in its existing row, so the table stays at 20 and
    // the pair keeps index 3.
    service.recordFilekeyMapLocal("local3", "http://v/again");
    Strings pairs = maps();
    ASSERT_EQ(pairs.size(), 20u);
    EXPECT_EQ(pairs[3], "local3>http://v/again");

    // The 21st recording pushes out local0, the oldest, which can no longer be looked up
    // afterwards.
    service.recordFilekeyMapLocal("local20", "http://v/20");
    pairs = maps();
    ASSERT_EQ(pairs.size(), 20u);
    EXPECT_EQ(pairs.front(), "local1>http://v/1");
    EXPECT_EQ(pairs.back(), "local20>http://v/20");

    EXPECT_EQ(service.getOnlineKeyByLocalKey("local3"), "http://v/again");
    EXPECT_EQ(service.getOnlineKeyByLocalKey("local0"), std::nullopt);
    EXPECT_EQ(service.getOnlineKeyByLocalKey(""), std::nullopt);
}

// A voice comment recorded under its local key reaches the server; the recording then lies under its URL
// among the feed voices, and the store maps the one key to the other.
class VoiceUploadTest : public sendqueuetest::SendQueueFixture {
protected:
    // The store is installed for the whole process. Without this, later tests would go on writing
    // into the store of this one.
    ~VoiceUploadTest() override { KCFeedVoiceStore::install(nullptr); }
};

TEST_F(VoiceUploadTest, UploadedRecordingMovesToItsUrlAndIsMapped) {
    auto store = std::make_shared<KNNNewsFeedPersistenceService>(
        KSPersistenceContext::create((dir.path() / "member.db").string()));
    // Has to be installed before the post is sent, because the send queue finds the store through
    // KCFeedVoiceStore and not through the post.
    KCFeedVoiceStore::install(store);
    auto files = KVFileDataCache::sharedInstance();
    const std::string localKey = "local://filekey//file20140513";
    const base::Bytes recording{'I', 'D', '3', 4, 0, 0, 7, 7, 7};
    // The recording must already lie under its local key, as the queue moves this file once the
    // upload succeeds. The 1 selects the place of local recordings; the same file is later looked
    // for with 0.
    ASSERT_TRUE(base::AtomicFile::write(files->cachePathForKey(localKey, 1), recording));

    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("语音评论");
    post->setVoiceFileKey(localKey);
    post->publishPostWith(nullptr, recording, base::Dictionary{{"content", base::Value("好听")}}, "status/createVoice");
    // The move and the mapping follow the server's reply, so nothing can be checked before the
    // queue is idle.
    waitUntilIdle();

    const auto request = server.log().last("status/createVoice");
    ASSERT_TRUE(request);
    ASSERT_EQ(request->errorCode, 0);
    // The address comes from the reply itself. A missing or unreadable reply ends as an empty
    // text, which the next check stops at.
    const std::string url(
        base::Json::read(request->reply).value_or(base::Value())["voice_url"].asString().value_or(""));
    ASSERT_FALSE(url.empty());
    EXPECT_FALSE(files->isCacheFileExistByKey(localKey, 1));
    // Comparing the bytes shows that the file was moved whole and not downloaded or written anew
    // with other content.
    EXPECT_EQ(base::AtomicFile::read(files->cachePathForKey(url, 0)), recording);
    const auto rows = store->allObjectsOfClass<KNNAudioLocalOnlineKeyMapDBItem>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->localKey(), localKey);
    EXPECT_EQ(rows[0]->onlineKey(), url);
}

} // namespace
