/*
 * Keeps three location records in step between memory and storage, and answers requests for the
 * current position. Two streams feed the records: the reply to a publish enters through
 * dealPublisherDataResponse, while getLocCache leads to located(), whether the position comes from
 * the saved record or from the device. Both streams end in the save methods, which replace the
 * member and write its archived form. The record pointers are non-null from construction on and
 * the save methods keep them so, which lets the code dereference them unchecked.
 */
#include "KNClasses/Location/KCLBSCacheManager.h"

#include "platform/base/NotificationCenter.h"

#include "KCCommon/KCError.h"

#include "platform/base/DispatchQueue.h"
#include "platform/device/LocationManager.h"

#include <algorithm>
#include <cmath>

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCReplyParser.h"
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

#include "platform/base/Json.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"

namespace {

// A missing saved value, or one of another type, casts to null and becomes an empty record, so the
// constructor leaves no record pointer null.
template <class Record> std::shared_ptr<Record> savedOr(const base::Value& saved) {
    auto record = std::dynamic_pointer_cast<Record>(base::KeyedUnarchiver::decodeObject(saved));
    return record ? record : std::make_shared<Record>();
}

// Takes a number as well as text, so an id comes out as text in either form; null gives the empty
// string.
std::string textOf(const base::Value& value) {
    return value.isNull() ? std::string() : NSObjectKNAdditions::description(value);
}

std::optional<int64_t> numberOf(const base::Value& value) {
    if (const auto textValue = value.asString()) {
        return base::text::longLongValue(*textValue);
    }
    return value.asInt64();
}

} // namespace

KCLBSCacheManager::KCLBSCacheManager(base::PassKey<KCLBSCacheManager>)
    : curLocPOICache_(savedOr<KCCurrentLocationPOICache>(KCDataPersistenceAssistant::getCurrentLocationPOICache())),
      photoLocPOICache_(savedOr<KCPhotoLocationPOICache>(KCDataPersistenceAssistant::getPhotoLocationPOICache())),
      locCache_(savedOr<KCLocationCache>(KCDataPersistenceAssistant::getLocationCache())) {}

std::shared_ptr<KCLBSCacheManager> KCLBSCacheManager::sharedInstance() {
    return base::SharedInstance<KCLBSCacheManager>::get([] {
        // The manager must be owned by a shared_ptr, since getLocCache hands out weak_from_this().
        auto manager = std::make_shared<KCLBSCacheManager>(base::PassKey<KCLBSCacheManager>());
        KCPublishLocationCache::install(manager);
        return manager;
    });
}

void KCLBSCacheManager::destory() {
    // The local pointer keeps the manager alive for the comparison. If another cache has been
    // installed since, it stays in place.
    const auto old = base::SharedInstance<KCLBSCacheManager>::take();
    if (old && KCPublishLocationCache::current() == old) {
        KCPublishLocationCache::install(nullptr);
    }
}

void KCLBSCacheManager::dealPublisherDataResponse(const NetvaneOperation& post, const base::Dictionary& postData,
                                                  bool isPostPhoto, bool havePhotoLoc) {
    const auto body = post.responseData();
    if (!body || body->empty()) {
        return; // queued, not yet answered
    }
    const KCReplyParser::Result parsed = KCReplyParser::parse(*body, KCReplyParser::Arrays::FirstElement);
    if (!parsed.ok() || parsed.value.contains("error_code")) {
        return;
    }
    const base::Value& reply = parsed.value;
    // A photo reply without "lbs_data" leaves pid unset: no place is stored, yet the time stamp at
    // the end is still renewed. A missing "pid" in the other cases ends the method before that.
    std::optional<std::string> pid;
    if (isPostPhoto) {
        if (reply.contains("lbs_data")) {
            const base::Value& lbs = reply["lbs_data"];
            if (!lbs.contains("pid")) {
                return;
            }
            pid = textOf(lbs["pid"]);
        }
    } else {
        if (!reply.contains("pid")) {
            return;
        }
        pid = textOf(reply["pid"]);
    }

    // The place as the post described it.
    const bool ownPosition = isPostPhoto && havePhotoLoc;
    std::string name;
    std::string address;
    std::optional<int64_t> latitude;
    std::optional<int64_t> longitude;
    if (postData.contains("place_data")) {
        const auto placeText = postData.find("place_data").asString();
        base::Value place = placeText ? base::Json::read(*placeText).value : base::Value();
        name = textOf(place["place_name"]);
        if (ownPosition) {
            latitude = numberOf(place["gps_latitude"]);
            longitude = numberOf(place["gps_longitude"]);
        } else {
            // For the current place the coordinates come from the location cache, not from the
            // post; they stay unset while the cache has none.
            address = textOf(place["place_location"]);
            latitude = locCache_->latitude();
            longitude = locCache_->longitude();
        }
    } else {
        name = textOf(postData.find("poi_name"));
        latitude = numberOf(postData.find("lat_gps"));
        longitude = numberOf(postData.find("lon_gps"));
    }

    if (pid) {
        if (ownPosition) {
            photoLocPOICache_->setPid(*pid);
            photoLocPOICache_->setPoiName(name);
            photoLocPOICache_->setLatitude(latitude);
            photoLocPOICache_->setLongitude(longitude);
            savePhotoLocationPOICache(photoLocPOICache_);
        } else {
            curLocPOICache_->setPid(*pid);
            curLocPOICache_->setPoiName(name);
            curLocPOICache_->setPoiAddress(address);
            curLocPOICache_->setLatitude(latitude);
            curLocPOICache_->setLongitude(longitude);
            saveCurrentLocationPOICache(curLocPOICache_);
        }
    }
    // Publishing with a place counts as having located.
    locCache_->setCacheTimeStamp(base::Date::now());
    saveLocationCache(locCache_);
}

// Null clears the record: an empty one takes its place in memory and in storage. The other two
// save methods work the same way.
void KCLBSCacheManager::saveCurrentLocationPOICache(std::shared_ptr<KCCurrentLocationPOICache> cache) {
    curLocPOICache_ = cache ? std::move(cache) : std::make_shared<KCCurrentLocationPOICache>();
    KCDataPersistenceAssistant::saveCurrentLocationPOICache(base::KeyedArchiver::encodedValue(*curLocPOICache_));
}

void KCLBSCacheManager::savePhotoLocationPOICache(std::shared_ptr<KCPhotoLocationPOICache> cache) {
    photoLocPOICache_ = cache ? std::move(cache) : std::make_shared<KCPhotoLocationPOICache>();
    KCDataPersistenceAssistant::savePhotoLocationPOICache(base::KeyedArchiver::encodedValue(*photoLocPOICache_));
}

void KCLBSCacheManager::saveLocationCache(std::shared_ptr<KCLocationCache> cache) {
    locCache_ = cache ? std::move(cache) : std::make_shared<KCLocationCache>();
    KCDataPersistenceAssistant::saveLocationCache(base::KeyedArchiver::encodedValue(*locCache_));
}

// The device's position, asked once per getLocCache that finds no fresh record.
struct KCLBSCacheManager::Locating : device::LocationManagerDelegate {
    // Weak, because the manager owns this object through locating_; a strong pointer back would
    // keep both alive for good.
    std::weak_ptr<KCLBSCacheManager> owner;
    std::shared_ptr<device::LocationManager> manager = device::LocationManager::create();

    void didUpdateToLocation(device::LocationManager& source, const device::Location& location) override {
        // One position is enough, so updates stop before the answer goes out; a later getLocCache
        // can start them again.
        source.stopUpdatingLocation();
        KCLocationCache position;
        // Degrees become whole millionths: 39.904211 is stored as 39904211. Rounding keeps a
        // product that lands just under the whole number from losing one.
        position.setLatitude(static_cast<int64_t>(std::llround(location.latitude * 1000000)));
        position.setLongitude(static_cast<int64_t>(std::llround(location.longitude * 1000000)));
        position.setCacheTimeStamp(base::Date::now());
        if (const auto self = owner.lock()) {
            self->located(position, 0);
        }
    }
    void didFailWithError(device::LocationManager& source, const device::LocationError& error) override {
        source.stopUpdatingLocation();
        if (const auto self = owner.lock()) {
            self->located(std::nullopt, error.code == device::LocationError::kDenied ? KCError::kLocationOffTextCode
                                                                                     : kNoPositionCode);
        }
    }
};

// Both the saved and the device path end here. The record is replaced first, then the notification
// is posted, then the delegate is told, so whoever reads locCache() on being told finds the new
// position.
void KCLBSCacheManager::located(const std::optional<KCLocationCache>& position, int64_t failure) {
    if (position) {
        // Working on a copy keeps the record's other fields and leaves holders of the old pointer
        // undisturbed. A fresh saved position returns with its own stamp, so answering from it
        // does not prolong its 300 s.
        auto saved = std::make_shared<KCLocationCache>(*locCache_);
        saved->setLatitude(position->latitude());
        saved->setLongitude(position->longitude());
        saved->setCacheTimeStamp(position->cacheTimeStamp());
        saveLocationCache(std::move(saved));
    }
    if (position) {
        base::NotificationCenter::defaultCenter().post(kLocatedNotification,
                                                       std::make_shared<const KCLocationCache>(*locCache_));
    } else {
        base::NotificationCenter::defaultCenter().post(kLocatedNotification,
                                                       base::Value(base::Dictionary{{"code", base::Value(failure)}}));
    }
    const auto delegate = delegate_.lock();
    if (!delegate) {
        return;
    }
    if (position) {
        delegate->preLocateFinished(*locCache_);
    } else {
        delegate->preLocateFailed(KCError::errorWithCode(failure, std::nullopt));
    }
}

void KCLBSCacheManager::getLocCache() {
    keepLocOpening_ = true;
    const auto& cache = locCache_;
    const auto stamp = cache ? cache->cacheTimeStamp() : std::nullopt;
    // Both coordinates and a stamp are required. A stamp 299 s old passes, one of exactly 300 s
    // does not.
    const bool fresh = cache && cache->latitude() && cache->longitude() && stamp &&
                       base::Date::now().timeIntervalSince(*stamp) < kFreshSeconds;
    std::weak_ptr<KCLBSCacheManager> weak = weak_from_this();
    if (fresh || !device::LocationManager::locationServicesEnabled() ||
        device::LocationManager::authorizationStatus() == device::AuthorizationStatus::Denied ||
        device::LocationManager::authorizationStatus() == device::AuthorizationStatus::Restricted) {
        // Going through the main queue lets this method return before the delegate is told. If the
        // manager is dropped in between, the answer lapses. In the fresh case the failure code
        // passed along goes unused.
        base::mainQueue().async([weak, fresh] {
            if (const auto manager = weak.lock()) {
                manager->located(fresh ? std::optional(*manager->locCache_) : std::nullopt,
                                 KCError::kLocationOffTextCode);
            }
        });
        return;
    }
    // Made on the first request that needs the device, then reused for later ones.
    if (!locating_) {
        locating_ = std::make_shared<Locating>();
        locating_->owner = weak;
        locating_->manager->setDelegate(locating_);
    }
    locating_->manager->startUpdatingLocation();
}

// Haversine formula on a sphere. kRadians turns millionths of a degree straight into radians. For
// two points one degree apart on a meridian, the difference of 1000000 gives dLat = 0.0174533 and
// dLng = 0, so the result is 6378137 * 0.0174533, about 111319 m.
double KCLBSCacheManager::distanceFromLatAndLng(double srcLat, double srcLng, double tagLat, double tagLng) {
    constexpr double kEarthRadius = 6378137.0;
    constexpr double kRadians = 3.14159265358979323846 / 180.0 / 1000000.0;
    const double lat1 = srcLat * kRadians;
    const double lat2 = tagLat * kRadians;
    const double dLat = lat2 - lat1;
    const double dLng = (tagLng - srcLng) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // For points on opposite sides of the globe rounding can lift the root just above 1, where
    // asin returns NaN; min prevents that.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}
