#include "KNClasses/Location/KCLBSCacheManager.h"

#include "KCCommon/KCError.h"

#include "platform/base/DispatchQueue.h"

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

template <class Record> std::shared_ptr<Record> savedOr(const base::Value& saved) {
    auto record = std::dynamic_pointer_cast<Record>(base::KeyedUnarchiver::decodeObject(saved));
    return record ? record : std::make_shared<Record>();
}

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
        auto manager = std::make_shared<KCLBSCacheManager>(base::PassKey<KCLBSCacheManager>());
        KCPublishLocationCache::install(manager);
        return manager;
    });
}

void KCLBSCacheManager::destory() {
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

void KCLBSCacheManager::getLocCache() {
    keepLocOpening_ = true;
    std::weak_ptr<KCLBSCacheManager> weak = weak_from_this();
    base::mainQueue().async([weak] {
        const auto manager = weak.lock();
        const auto delegate = manager ? manager->delegate_.lock() : nullptr;
        if (!delegate) {
            return;
        }
        const auto& cache = manager->locCache_;
        if (cache && cache->latitude() && cache->longitude()) {
            delegate->preLocateFinished(*cache);
        } else {
            delegate->preLocateFailed(KCError::errorWithCode(KCError::kLocationOffTextCode, std::nullopt));
        }
    });
}

double KCLBSCacheManager::distanceFromLatAndLng(double srcLat, double srcLng, double tagLat, double tagLng) {
    constexpr double kEarthRadius = 6378137.0;
    constexpr double kRadians = 3.14159265358979323846 / 180.0 / 1000000.0;
    const double lat1 = srcLat * kRadians;
    const double lat2 = tagLat * kRadians;
    const double dLat = lat2 - lat1;
    const double dLng = (tagLng - srcLng) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}
