// The location cache as publishing with a place feeds it: which place a reply makes current, what is saved,
// and what a restart finds.

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/KCConfig.h"

#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A finished publish post as far as the cache looks at it: its reply.
class AnsweredPost final : public NetvaneOperation {
public:
    explicit AnsweredPost(std::optional<std::string> reply) : reply_(std::move(reply)) {}
    // Three replies have to stay apart: no reply at all gives nullopt, an empty one gives zero
    // bytes, and the rest give the text's bytes as they are.
    std::optional<base::Bytes> responseData() const override {
        return reply_ ? std::optional<base::Bytes>(base::Bytes(reply_->begin(), reply_->end())) : std::nullopt;
    }

private:
    std::optional<std::string> reply_;
};

class KCLBSCacheManagerTest : public testsupport::RunLoopFixture {
protected:
    // The order counts. Storage is pointed at the temporary directory before anything is cleared
    // or saved, and the old manager is dropped after the clearing, so sharedInstance() builds a
    // new one that finds nothing from an earlier test.
    KCLBSCacheManagerTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KCDataPersistenceAssistant::clearAllData();
        KCLBSCacheManager::destory();
        manager = KCLBSCacheManager::sharedInstance();
        // The last pre-location put the member here.
        auto located = std::make_shared<KCLocationCache>();
        // Coordinates are whole micro-degrees: 39904200 is 39.9042 degrees.
        located->setLatitude(39904200);
        located->setLongitude(116407400);
        manager->saveLocationCache(located);
    }
    ~KCLBSCacheManagerTest() override {
        // The manager goes first, while its storage and configuration are still in place, and the
        // next test starts with neither record nor manager.
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
        KCConfig::setGlobalConfig(nullptr);
    }

    // By default a post is a plain check-in. The photo flag turns to the photo form of the reply,
    // and ownPlace says that the photo brings its own position.
    void publish(std::optional<std::string> reply, const base::Dictionary& postData, bool photo = false,
                 bool ownPlace = false) {
        manager->dealPublisherDataResponse(AnsweredPost(std::move(reply)), postData, photo, ownPlace);
    }
    // place_data travels as JSON text inside a string value, not as a nested dictionary, so the
    // cache has to parse it before it can read the name.
    static base::Value placeData(base::Dictionary place) {
        return base::Value(base::Json::write(base::Value(std::move(place))));
    }

    testsupport::TempDir dir;
    std::shared_ptr<KCLBSCacheManager> manager;
};

TEST_F(KCLBSCacheManagerTest, CheckInMakesItsPlaceCurrentAndIsFoundAfterARestart) {
    EXPECT_EQ(KCPublishLocationCache::current(), manager);
    // Moves the clock away from the moment the fixture saved its location, so a stamp equal to now
    // must come from the publishing below.
    advanceBy(60);
    publish(R"({"result":1,"pid":"p100"})",
            {{"place_data",
              placeData({{"place_name", base::Value("凯沃大厦")}, {"place_location", base::Value("北京市海淀区")}})}});

    const auto& place = *manager->curLocPOICache();
    EXPECT_EQ(place.pid(), "p100");
    EXPECT_EQ(place.poiName(), "凯沃大厦");
    EXPECT_EQ(place.poiAddress(), "北京市海淀区");
    // The place data names no coordinates, so the place takes those of the saved location.
    EXPECT_EQ(place.latitude(), 39904200);
    EXPECT_EQ(place.longitude(), 116407400);
    ASSERT_TRUE(manager->locCache()->cacheTimeStamp());
    EXPECT_EQ(*manager->locCache()->cacheTimeStamp(), base::Date::now());

    // Dropping the manager stands for a restart: the next sharedInstance() has nothing but what
    // was saved. Place, address, stamp and coordinates must all come back from there.
    KCLBSCacheManager::destory();
    EXPECT_FALSE(KCPublishLocationCache::current());
    auto restarted = KCLBSCacheManager::sharedInstance();
    EXPECT_EQ(restarted->curLocPOICache()->pid(), "p100");
    EXPECT_EQ(restarted->curLocPOICache()->poiAddress(), "北京市海淀区");
    EXPECT_EQ(restarted->locCache()->cacheTimeStamp(), base::Date::now());
    EXPECT_EQ(restarted->locCache()->latitude(), 39904200);
}

TEST_F(KCLBSCacheManagerTest, PlaceComesFromTheFieldsTheCheckInSent) {
    // Covers the looser forms. The reply is a list whose first entry has the pid as a number, 7,
    // which becomes the text "7". The latitude is sent as text and the longitude as a number, and
    // both are read; they win over the fixture's saved position. No address was sent, so it is
    // empty.
    publish(R"([{"pid":7}])", {{"poi_name", base::Value("咖啡馆")},
                               {"lat_gps", base::Value("31230400")},
                               {"lon_gps", base::Value(121473700)}});
    const auto& place = *manager->curLocPOICache();
    EXPECT_EQ(place.pid(), "7");
    EXPECT_EQ(place.poiName(), "咖啡馆");
    EXPECT_EQ(place.poiAddress(), "");
    EXPECT_EQ(place.latitude(), 31230400);
    EXPECT_EQ(place.longitude(), 121473700);
}

TEST_F(KCLBSCacheManagerTest, PhotoWithItsOwnPositionSetsThePhotoPlace) {
    // For a photo the pid sits inside lbs_data. With ownPlace set, the position comes from the gps
    // fields of place_data, here one text and one number, and not from the saved location.
    publish(R"({"lbs_data":{"pid":"p9"}})",
            {{"place_data", placeData({{"place_name", base::Value("海边")},
                                       {"gps_latitude", base::Value("22543100")},
                                       {"gps_longitude", base::Value(114057900)}})}},
            true, true);
    const auto& photoPlace = *manager->photoLocPOICache();
    EXPECT_EQ(photoPlace.pid(), "p9");
    EXPECT_EQ(photoPlace.poiName(), "海边");
    EXPECT_EQ(photoPlace.latitude(), 22543100);
    EXPECT_EQ(photoPlace.longitude(), 114057900);
    // The photo's place is kept apart, so the current place stays without a pid.
    EXPECT_TRUE(manager->curLocPOICache()->pid().empty());
}

TEST_F(KCLBSCacheManagerTest, RepliesWithoutAPlaceChangeNoPlace) {
    const base::Dictionary sent{{"poi_name", base::Value("某地")}};
    struct Case {
        const char* name;
        std::optional<std::string> reply;
        bool photo;
        bool renewsTheStamp;
    };
    // The stamp does not simply follow the place. A reply with an error code is refused even
    // though it holds a pid. A photo reply without lbs_data sets no place but still renews the
    // stamp, whereas one whose lbs_data lacks a pid leaves the stamp alone too.
    const Case cases[] = {
        {"queued, no reply yet", std::nullopt, false, false},
        {"empty reply", "", false, false},
        {"server error", R"({"error_code":40001,"pid":"x"})", false, false},
        {"unreadable", "<html>", false, false},
        {"no pid", R"({"result":1})", false, false},
        {"photo without lbs_data", R"({"result":1})", true, true},
        {"photo, lbs_data without pid", R"({"lbs_data":{}})", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten seconds pass per case, so a renewed stamp differs from the one read before the post.
        advanceBy(10);
        const auto before = manager->locCache()->cacheTimeStamp();
        publish(c.reply, sent, c.photo);
        // Nothing is reset between cases, so both places have to stay empty through the whole
        // table. A case that wrongly set one would make the later cases fail as well.
        EXPECT_TRUE(manager->curLocPOICache()->pid().empty());
        EXPECT_TRUE(manager->photoLocPOICache()->pid().empty());
        EXPECT_EQ(manager->locCache()->cacheTimeStamp(),
                  c.renewsTheStamp ? std::optional<base::Date>(base::Date::now()) : before);
    }
}

} // namespace
