// The bottom bar's place: the cached place when the position is within 20 m of it, else the position's own
// site; the place near a photo, cached within 500 m, else asked of "place/poiList"; location switched off
// asking once and remembered only by its own alert.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Publisher/KNPublisherBottomBar.h"

#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/LocationManager.h"
#include "platform/gfx/ImageProperties.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using publishtest::PublisherTest;

constexpr int64_t kLat = 39992000;
constexpr int64_t kLon = 116306000;

class LocationTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        KCLBSCacheManager::destory();
    }
    ~LocationTest() override {
        KCLBSCacheManager::destory();
        device::LocationManager::setDevicePosition(std::nullopt);
    }

    // The saved position, and the saved place of the position at the given distance north of it.
    void position(int64_t placeNorth) {
        auto manager = KCLBSCacheManager::sharedInstance();
        auto here = std::make_shared<KCLocationCache>();
        here->setLatitude(kLat);
        here->setLongitude(kLon);
        here->setGateSite("北京大学东门");
        here->setCacheTimeStamp(base::Date::now());
        manager->saveLocationCache(here);
        auto place = std::make_shared<KCCurrentLocationPOICache>();
        place->setPid("B0001");
        place->setPoiName("北京大学");
        place->setLatitude(kLat + placeNorth);
        place->setLongitude(kLon);
        manager->saveCurrentLocationPOICache(place);
    }
    std::shared_ptr<KNPublisherBottomBar> switchLocationOn() {
        const auto publisher = open(KNPublisherViewController::kStatus);
        bar = publisher->currentViewControl()->bottombar();
        tap(*bar->locationButton());
        settle();
        return bar;
    }
    std::shared_ptr<KNPublisherBottomBar> bar;
};

TEST_F(LocationTest, ANearbyCachedPlaceStandsForThePosition) {
    struct Case {
        int64_t north; // millionths of a degree: 135 is about 15 m, 225 about 25 m
        std::optional<std::string> placeId;
        const char* name;
    };
    for (const Case& c : {Case{135, "B0001", "北京大学"}, Case{225, std::nullopt, "北京大学东门"}}) {
        SCOPED_TRACE(c.name);
        position(c.north);
        switchLocationOn();
        const base::Dictionary& place = bar->locationInfo();
        EXPECT_EQ(place.find("place_name").asString(), c.name);
        EXPECT_EQ(place.contains("place_id")
                      ? std::optional<std::string>(place.find("place_id").asString().value_or(""))
                      : std::nullopt,
                  c.placeId);
        EXPECT_EQ(place.find("locate_type").asInt64(), 1);
        EXPECT_EQ(place.find("d").asInt64(), 0);
        EXPECT_TRUE(base::UserDefaults::standardUserDefaults()
                        .objectForKey(KNPublisherBottomBar::kPublishLocationStateKey)
                        .asBool()
                        .value_or(false));
        // Off empties the place.
        tap(*bar->locationButton());
        EXPECT_TRUE(bar->locationInfo().empty());
        KCLBSCacheManager::destory();
    }
}

TEST_F(LocationTest, APhotoPlaceIsReusedWithinFiveHundredMetresAndAskedBeyond) {
    position(135);
    switchLocationOn();
    auto photoPlace = std::make_shared<KCPhotoLocationPOICache>();
    photoPlace->setPid("B0002");
    photoPlace->setPoiName("颐和园");
    photoPlace->setLatitude(kLat);
    photoPlace->setLongitude(kLon);
    KCLBSCacheManager::sharedInstance()->savePhotoLocationPOICache(photoPlace);

    const base::Dictionary near{{"lat_gps", base::Value(kLat + 4480)}, {"lon_gps", base::Value(kLon)}}; // ~498 m
    bar->setPhotoLocation(&near);
    EXPECT_EQ(bar->locationInfo().find("place_name").asString(), "颐和园");
    EXPECT_EQ(bar->locationInfo().find("d").asInt64(), 1);
    // The post carries where the photo was taken, the place keeps its own position.
    EXPECT_EQ(bar->locationInfo().find("gps_latitude").asInt64(), kLat + 4480);
    EXPECT_EQ(bar->locationInfo().find("place_latitude").asInt64(), kLat);
    EXPECT_EQ(callsOf("place/poiList"), 0u);

    const base::Dictionary far{{"lat_gps", base::Value(kLat + 4530)}, {"lon_gps", base::Value(kLon)}}; // ~504 m
    bar->setPhotoLocation(&far);
    waitForCall("place/poiList");
    EXPECT_EQ(sent("place/poiList", "radius"), "2000");
    EXPECT_EQ(bar->locationInfo().find("place_name").asString(), "未名湖");

    // Near (0, 0) is no place.
    const base::Dictionary nowhere{{"lat_gps", base::Value(int64_t{2000000})},
                                   {"lon_gps", base::Value(int64_t{10000000})}};
    bar->setPhotoLocation(&nowhere);
    EXPECT_TRUE(bar->photoLocation().empty());
}

TEST_F(LocationTest, OnlyTheLocationAlertSwitchesAutomaticLocationOff) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setBool(true, KNPublisherBottomBar::kPublishLocationStateKey);
    device::LocationManager::setLocationServicesEnabled(false);
    const auto publisher = open(KNPublisherViewController::kStatus);
    bar = publisher->currentViewControl()->bottombar();
    settle();
    // Switched on by the setting with location off on the device: the row says so, no alert interrupts the
    // editor.
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(bar->placeText(), "定位失败");
    // Asked for by the member: location counts as off and the member is told.
    tap(*bar->locationButton());
    tap(*bar->locationButton());
    settle();
    ASSERT_EQ(alertTitles().size(), 1u);
    EXPECT_EQ(bar->placeText(), "定位失败");
    pressAlertButton(1);
    EXPECT_FALSE(defaults.objectForKey(KNPublisherBottomBar::kPublishLocationStateKey).asBool().value_or(true));

    // A whisper's @ alert leaves the setting alone.
    defaults.setBool(true, KNPublisherBottomBar::kPublishLocationStateKey);
    bar->setIsWhisper(true);
    tap(*bar->atButton());
    settle();
    pressAlertButton(1);
    EXPECT_TRUE(defaults.objectForKey(KNPublisherBottomBar::kPublishLocationStateKey).asBool().value_or(false));
}

TEST_F(LocationTest, WithNoFreshSavedPositionTheDevicesPositionAnswers) {
    struct Case {
        const char* name;
        std::optional<device::Location> device;
        bool stale; // a saved position older than five minutes
        std::string row;
    };
    const device::Location campus{39.9928, 116.3055, 50, -1, -1, 30, 10, {}};
    // Nothing saved yet for the first case; each later one finds what the one before saved.
    for (const Case& c : {Case{"no position at all", std::nullopt, false, "正在定位..."},
                          Case{"the device's position", campus, false, ""},
                          Case{"a stale record gives way to the device", campus, true, ""}}) {
        SCOPED_TRACE(c.name);
        KCLBSCacheManager::destory();
        device::LocationManager::setDevicePosition(c.device);
        if (c.stale) {
            position(135);
            auto old = std::make_shared<KCLocationCache>(*KCLBSCacheManager::sharedInstance()->locCache());
            old->setCacheTimeStamp(base::Date::now().addingTimeInterval(-KCLBSCacheManager::kFreshSeconds - 1));
            KCLBSCacheManager::sharedInstance()->saveLocationCache(old);
        }
        switchLocationOn();
        settle();
        if (c.device) {
            // The position's window closes and the server names its site.
            advanceBy(KCLocationManager::kDefaultTimeout);
            EXPECT_TRUE(runUntil([&] { return bar->isLocationSucess(); }));
            settle();
        }
        EXPECT_NE(bar->placeText(), "定位失败") << "the editor claims a failure it did not have";
        EXPECT_TRUE(alertTitles().empty());
        if (c.device) {
            const auto saved = KCLBSCacheManager::sharedInstance()->locCache();
            EXPECT_EQ(saved->latitude(), 39992800);
            EXPECT_EQ(saved->longitude(), 116305500);
            EXPECT_TRUE(bar->isLocationSucess());
        } else {
            EXPECT_EQ(bar->placeText(), c.row);
        }
        tap(*bar->locationButton());
    }
}

// A photo's place lasts only while a photo with a position is chosen: a selection without one drops it, and the
// member's own position names the place again.
TEST_F(LocationTest, ASelectionWithoutGPSDropsTheEarlierPhotosPlace) {
    position(135);
    switchLocationOn();
    auto photoPlace = std::make_shared<KCPhotoLocationPOICache>();
    photoPlace->setPid("B0002");
    photoPlace->setPoiName("颐和园");
    photoPlace->setLatitude(kLat + 20000);
    photoPlace->setLongitude(kLon);
    KCLBSCacheManager::sharedInstance()->savePhotoLocationPOICache(photoPlace);

    base::Value gps;
    gps.set("Latitude", double(kLat + 20000) / 1e6);
    gps.set("LatitudeRef", "N");
    gps.set("Longitude", double(kLon) / 1e6);
    gps.set("LongitudeRef", "E");
    base::Value withGPS;
    withGPS.set(std::string(gfx::prop::kGPSDictionary), std::move(gps));
    bar->updateBottombarPoiList(withGPS);
    settle();
    ASSERT_FALSE(bar->photoLocation().empty());
    EXPECT_EQ(bar->locationInfo().find("place_name").asString(), "颐和园");

    struct Case {
        const char* name;
        base::Value info;
    };
    base::Value noPosition;
    noPosition.set(std::string(gfx::prop::kGPSDictionary),
                   base::Value(base::Dictionary{{"Altitude", base::Value(40.0)}}));
    for (Case& c : std::vector<Case>{{"no GPS at all", base::Value()}, {"GPS without a position", noPosition}}) {
        SCOPED_TRACE(c.name);
        bar->updateBottombarPoiList(withGPS);
        settle();
        bar->updateBottombarPoiList(c.info);
        settle();
        EXPECT_TRUE(bar->photoLocation().empty());
        EXPECT_EQ(bar->locationInfo().find("place_name").asString(), "北京大学");
        EXPECT_EQ(bar->locationInfo().find("d").asInt64(), 0);
        EXPECT_EQ(bar->locationInfo().find("gps_latitude").asInt64(), kLat + 135);
    }
}

// Location off on the device: each failed locating the member asked for leaves one alert up, not a pile.
TEST_F(LocationTest, ARepeatedLocationOffFailureShowsOneAlert) {
    device::LocationManager::setLocationServicesEnabled(false);
    switchLocationOn();
    settle();
    ASSERT_EQ(alertTitles().size(), 1u);
    // The failed row, tapped: locating again.
    tap(*bar->placeNameButton());
    settle();
    EXPECT_EQ(alertTitles().size(), 1u);
    EXPECT_EQ(bar->placeText(), "定位失败");
}

// Locating follows the place row, not the button: removing the photo of a post whose location the member had
// switched off still finds the position, as the Part's flow from the photo strip expects.
TEST_F(LocationTest, LocatingFromThePositionRunsWithTheButtonOff) {
    position(135);
    switchLocationOn();
    tap(*bar->locationButton());
    ASSERT_TRUE(bar->locationInfo().empty());
    bar->getPoiListFromCache();
    settle();
    EXPECT_EQ(bar->locationInfo().find("place_name").asString(), "北京大学");
}

} // namespace
