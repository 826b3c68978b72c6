// The member's feed store, this far its voice tables: heard voices and the online keys of recordings, also as
// a voice status travels through the send queue to the stand-in server.

#include "KNClasses/NewsFeedModel/KNNNewsFeedPersistenceService.h"

#include "KNClasses/Audio/KNNAudioLocalOnlineKeyMapDBItem.h"
#include "KNClasses/Audio/KNNAudioReadStateDBItem.h"
#include "KNClasses/Audio/KVFileDataCache.h"

#include "KCCommon/KCPublishPost.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Persistence/KSPersistenceContext.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "tests/KCCommon/SendQueueFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Runs the feed store against a real database file in a temporary folder and reads its two voice
// tables back after each change. The first tests call the store directly and check key order,
// duplicates and the size limits. The last one installs a store as the shared voice store and
// posts a recording through the send queue, so the mapping is written by the upload itself. Row
// order matters throughout: the tests take the front of a table as its oldest row and the back as
// its newest.
class KNNNewsFeedPersistenceServiceTest : public ::testing::Test {
protected:
    // Lists the stored keys in the order the store returns them, which the tests below rely on to
    // tell which row was dropped.
    std::vector<std::string> heard() {
        Strings keys;
        for (const auto& row : service.allObjectsOfClass<KNNAudioReadStateDBItem>()) {
            keys.push_back(row->audioKey());
        }
        return keys;
    }
    // Joins each pair as "local>online", so one string comparison checks both keys of a row.
    Strings maps() {
        Strings pairs;
        for (const auto& row : service.allObjectsOfClass<KNNAudioLocalOnlineKeyMapDBItem>()) {
            pairs.push_back(row->localKey() + ">" + row->onlineKey());
        }
        return pairs;
    }
    static std::string md5(const std::string& text) { return NSStringEx::md5(text).value_or(""); }

    // The folder must be declared before the service, because members are built in declaration
    // order and the database path comes from it. Destruction runs in reverse, so the service goes
    // first.
    testsupport::TempDir dir;
    KNNNewsFeedPersistenceService service{KSPersistenceContext::create((dir.path() / "feed.db").string())};
};

TEST_F(KNNNewsFeedPersistenceServiceTest, HeardVoicesAreKeptOnceAndTheOldestGoBeyondTwoHundred) {
    // An empty address leaves no row.
    service.setAudioRead("");
    EXPECT_TRUE(heard().empty());
    for (int i = 0; i < 200; ++i) {
        service.setAudioRead("http://v/" + std::to_string(i));
    }
    // Hearing a voice again adds no second row, so the table stays exactly at its limit of 200.
    service.setAudioRead("http://v/5");
    ASSERT_EQ(heard().size(), 200u);

    service.setAudioRead("http://v/new");
    const Strings keys = heard();
    ASSERT_EQ(keys.size(), 200u);
    // The 201st voice pushes out one row, that of address 0, so address 1 is now in front. Rows
    // hold the MD5 of the address, hence the hashing here.
    EXPECT_EQ(keys.front(), md5("http://v/1"));
    EXPECT_EQ(keys.back(), md5("http://v/new"));
}

TEST_F(KNNNewsFeedPersistenceServiceTest, RecordingKeysMapToTheirLatestOnlineKeyAndTheOldestGoBeyondTwenty) {
    service.recordFilekeyMapLocal("", "http://v/x");
    EXPECT_TRUE(maps().empty());
    for (int i = 0; i < 20; ++i) {
        service.recordFilekeyMapLocal("local" + std::to_string(i), "http://v/" + std::to_string(i));
    }
    // A known local key gets its new online key in its existing row: the count stays 20 and the
    // pair keeps index 3.
    service.recordFilekeyMapLocal("local3", "http://v/again");
    Strings pairs = maps();
    ASSERT_EQ(pairs.size(), 20u);
    EXPECT_EQ(pairs[3], "local3>http://v/again");

    service.recordFilekeyMapLocal("local20", "http://v/20");
    pairs = maps();
    ASSERT_EQ(pairs.size(), 20u);
    // The 21st recording removes local0, the oldest, so local1 leads. These keys are stored as
    // given, not hashed.
    EXPECT_EQ(pairs.front(), "local1>http://v/1");
    EXPECT_EQ(pairs.back(), "local20>http://v/20");
}

// A voice comment recorded under its local key reaches the server; the recording then lies under its URL
// among the feed voices, and the store maps the one key to the other.
class VoiceUploadTest : public sendqueuetest::SendQueueFixture {
protected:
    // The file cache is a shared instance, so it is reset on both sides of the test to keep files
    // and state from leaking between tests.
    VoiceUploadTest() { KVFileDataCache::resetForTesting(); }
    ~VoiceUploadTest() override {
        // The installed store is global as well and is taken out before the cache is reset, so no
        // later test writes into this one's database.
        KCFeedVoiceStore::install(nullptr);
        KVFileDataCache::resetForTesting();
    }
};

TEST_F(VoiceUploadTest, UploadedRecordingMovesToItsUrlAndIsMapped) {
    auto store = std::make_shared<KNNNewsFeedPersistenceService>(
        KSPersistenceContext::create((dir.path() / "member.db").string()));
    // The store has to be installed before the post is published, since the upload finds it
    // through this global and not through an argument.
    KCFeedVoiceStore::install(store);
    auto files = KVFileDataCache::sharedInstance();
    const std::string localKey = "local://filekey//file20140513";
    const base::Bytes recording{'I', 'D', '3', 4, 0, 0, 7, 7, 7};
    // The recording is put in the cache under its local key first, because a finished upload moves
    // that file. The same bytes are also handed to the post below.
    ASSERT_TRUE(base::AtomicFile::write(files->cachePathForKey(localKey, 1), recording).ok());

    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("语音评论");
    // This key ties the post to the cached file and becomes the local side of the mapping.
    post->setVoiceFileKey(localKey);
    post->publishPostWith(nullptr, recording, base::Dictionary{{"content", base::Value("好听")}}, "status/createVoice");
    // Publishing only queues the post, so the checks must wait until the queue has finished.
    waitUntilIdle();

    const auto request = server.log().last("status/createVoice");
    ASSERT_TRUE(request);
    ASSERT_EQ(request->errorCode, 0);
    // The server chooses the voice's address, so the expected key is read from its logged reply.
    const std::string url(base::Json::read(request->reply).value["voice_url"].asString().value_or(""));
    ASSERT_FALSE(url.empty());
    // The file must be gone from its old place under kind 1 and lie unchanged under the URL in
    // kind 0, which shows a move and not a copy.
    EXPECT_FALSE(files->isCacheFileExistByKey(localKey, 1));
    EXPECT_EQ(base::AtomicFile::read(files->cachePathForKey(url, 0)), recording);
    const auto rows = store->allObjectsOfClass<KNNAudioLocalOnlineKeyMapDBItem>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->localKey(), localKey);
    EXPECT_EQ(rows[0]->onlineKey(), url);
}

} // namespace
