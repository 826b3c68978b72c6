/*
 * Keeps the last located position and the last published places in memory and in saved form, and
 * answers those who ask for a position. A request is answered from a recent cache, fails after a
 * short delay, or starts the location manager, whose report goes to the server and whose reply
 * updates the cache. Outcomes go through tellFinished or tellFailed, which post a notification and
 * then call the delegate. Replies to posts and place pages write the place records and renew the
 * time stamp that decides how recent the cache is.
 */
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"

#include "KCCommon/KCError.h"

#include "KCCommon/KCMainUser.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/ui/IndexPath.h"

#include <algorithm>
#include <cmath>

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCReplyParser.h"
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

#include "platform/base/Json.h"
#include "platform/base/NumberCast.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"

namespace {

// Nothing saved, or a saved object of another class, gives a fresh record, so the three caches
// start non-null; the save methods keep them so.
template <class Record> std::shared_ptr<Record> savedOr(const base::Value& saved) {
    auto record = std::dynamic_pointer_cast<Record>(base::KeyedUnarchiver::decodeObject(saved));
    return record ? record : std::make_shared<Record>();
}

std::string textOf(const base::Value& value) {
    return value.isNull() ? std::string() : NSObjectKNAdditions::description(value);
}

// Text is parsed and anything else goes through asInt64, so "39900000" and 39900000 give the same
// number.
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
      locCache_(savedOr<KCLocationCache>(KCDataPersistenceAssistant::getLocationCache())),
      locManager_(KCLocationManager::create()), request_(KCPreLocate::create()) {}

// Runs after construction because weak_from_this is empty until a shared pointer owns the object.
// The callbacks hold the manager weakly, so a request under way does not keep it alive.
void KCLBSCacheManager::attach() {
    const std::weak_ptr<KCLBSCacheManager> weak = weak_from_this();
    locManager_->setDelegate(weak);
    request_->setOnPreLocateFinished([weak](const base::Value& reply) {
        if (const auto self = weak.lock()) {
            self->preLocateReplied(reply);
        }
    });
    request_->setOnPrelocateFailed([weak](const KCError& error) {
        if (const auto self = weak.lock()) {
            self->preLocateCallFailed(error);
        }
    });
}

std::shared_ptr<KCLBSCacheManager> KCLBSCacheManager::sharedInstance() {
    return base::SharedInstance<KCLBSCacheManager>::get([] {
        auto manager = std::make_shared<KCLBSCacheManager>(base::PassKey<KCLBSCacheManager>());
        manager->attach();
        KCPublishLocationCache::install(manager);
        return manager;
    });
}

// Takes the instance out first, so the next sharedInstance call builds a new one from the saved
// records. Someone may still hold the old manager, so its timer, callbacks and delegate are cut,
// and a late reply no longer reaches it.
void KCLBSCacheManager::destory() {
    const auto old = base::SharedInstance<KCLBSCacheManager>::take();
    if (!old) {
        return;
    }
    // Another cache may have been installed since; only this manager's own entry is cleared.
    if (KCPublishLocationCache::current() == old) {
        KCPublishLocationCache::install(nullptr);
    }
    old->locManager_->setDelegate({});
    old->locManager_->cancelLocTimer();
    old->request_->setOnPreLocateFinished(nullptr);
    old->request_->setOnPrelocateFailed(nullptr);
    old->delegate_.reset();
}

void KCLBSCacheManager::dealPublisherDataResponse(const NetvaneOperation& post, const base::Dictionary& postData,
                                                  bool isPostPhoto, bool havePhotoLoc) {
    sequence_.check();
    const auto body = post.responseData();
    if (!body || body->empty()) {
        return; // queued, not yet answered
    }
    const KCReplyParser::Result parsed = KCReplyParser::parse(*body, KCReplyParser::Arrays::FirstElement);
    if (!parsed || parsed->contains("error_code")) {
        return;
    }
    const base::Value& reply = *parsed;
    std::optional<std::string> pid;
    // A photo reply carries the place id inside lbs_data, other replies at the top level. A photo
    // reply without lbs_data goes on with no pid, and the place records then stay as they are; a
    // pid missing from where it is expected ends the method with nothing changed.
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
        base::Value place = placeText ? base::Json::read(*placeText).value_or(base::Value()) : base::Value();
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
        // A photo's own position goes to the photo record and any other place to the
        // current-location record, so a photo taken elsewhere does not replace the member's
        // current place.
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
    sequence_.check();
    // The parameter is a shared pointer of its own, so callers may pass the member itself. Null
    // resets the record to an empty one, in memory and in the saved copy alike.
    curLocPOICache_ = cache ? std::move(cache) : std::make_shared<KCCurrentLocationPOICache>();
    KCDataPersistenceAssistant::saveCurrentLocationPOICache(base::KeyedArchiver::encodedValue(*curLocPOICache_));
}

void KCLBSCacheManager::savePhotoLocationPOICache(std::shared_ptr<KCPhotoLocationPOICache> cache) {
    sequence_.check();
    photoLocPOICache_ = cache ? std::move(cache) : std::make_shared<KCPhotoLocationPOICache>();
    KCDataPersistenceAssistant::savePhotoLocationPOICache(base::KeyedArchiver::encodedValue(*photoLocPOICache_));
}

void KCLBSCacheManager::saveLocationCache(std::shared_ptr<KCLocationCache> cache) {
    sequence_.check();
    locCache_ = cache ? std::move(cache) : std::make_shared<KCLocationCache>();
    KCDataPersistenceAssistant::saveLocationCache(base::KeyedArchiver::encodedValue(*locCache_));
}

void KCLBSCacheManager::dealPOIPageDataResponse(const base::Dictionary& page) {
    sequence_.check();
    // A new record is built, so a field absent from the page ends up empty instead of keeping the
    // previous place's text. The coordinates are the last located ones, not the page's.
    auto place = std::make_shared<KCCurrentLocationPOICache>();
    place->setPid(textOf(page.find("pid")));
    place->setPoiName(textOf(page.find("poi_name")));
    place->setPoiAddress(textOf(page.find("address")));
    place->setLatitude(locCache_->latitude());
    place->setLongitude(locCache_->longitude());
    saveCurrentLocationPOICache(std::move(place));
    locCache_->setCacheTimeStamp(base::Date::now());
    saveLocationCache(locCache_);
}

std::optional<double> KCLBSCacheManager::cacheAge() const {
    const auto stamp = locCache_->cacheTimeStamp();
    if (!stamp) {
        return std::nullopt;
    }
    return base::Date::now().timeIntervalSince(*stamp);
}

namespace {

// What the send queue reads as its reachability.
bool offline() {
    return net::Reachability::sharedInstance().reachabilityStatus() == 0;
}

KCError errorOf(int64_t code) {
    return KCError::errorWithCode(code, std::nullopt);
}

} // namespace

// Offline, a fresh cache still answers with success, after kAnswerDelay. Online, it answers inside
// this call, so the delegate can hear the result before getLocCache returns. With location
// services on, a stale or missing stamp starts the location manager, and the answer comes later
// through KCLocMgrNewLocation.
void KCLBSCacheManager::getLocCache() {
    sequence_.check();
    // An age of -5.7 seconds is cut to -5 and counts as 5. Without a stamp there is no age, and
    // the cache is not fresh.
    const auto age = cacheAge();
    // Whole seconds toward zero; a stamp in the future counts by its distance too.
    const bool fresh = age && std::abs(std::trunc(*age)) < kFreshSeconds;
    if (offline()) {
        if (fresh) {
            preLocateFinishedAfter();
        } else {
            preLocateFailedAfter(errorOf(kOfflineCode));
        }
        return;
    }
    if (!isLocationServicesEnabled()) {
        preLocateFailedAfter(errorOf(kLocationOffCode));
        return;
    }
    if (fresh) {
        tellFinished();
        return;
    }
    locManager_->startUpdateLocation();
}

// Unlike getLocCache, this fails offline even with a fresh cache. force skips only the reuse of a
// recent position, not the offline and location service checks. An age of exactly kReuseSeconds is
// still reused.
void KCLBSCacheManager::updateLocation(bool force) {
    sequence_.check();
    if (offline()) {
        preLocateFailedAfter(errorOf(kOfflineCode));
        return;
    }
    if (!isLocationServicesEnabled()) {
        preLocateFailedAfter(errorOf(kLocationOffCode));
        return;
    }
    const auto age = cacheAge();
    if (!force && age && *age <= kReuseSeconds) {
        tellFinished();
        return;
    }
    locManager_->startUpdateLocation();
}

void KCLBSCacheManager::setKeepLocOpening(bool keep) {
    sequence_.check();
    locManager_->setKeepOpening(keep);
    // Turning it off also stops the updates at once, including one that an asker is waiting for.
    if (!keep) {
        locManager_->stopUpdateLocation();
    }
}

void KCLBSCacheManager::preLocateFinishedAfter() {
    const std::weak_ptr<KCLBSCacheManager> weak = weak_from_this();
    base::RunLoop::main().performAfterDelay(kAnswerDelay, [weak] {
        // The delegate of the moment, not of the asking.
        if (const auto self = weak.lock()) {
            self->tellFinished();
        }
    });
}

void KCLBSCacheManager::preLocateFailedAfter(const KCError& error) {
    const std::weak_ptr<KCLBSCacheManager> weak = weak_from_this();
    base::RunLoop::main().performAfterDelay(kAnswerDelay, [weak, error] {
        if (const auto self = weak.lock()) {
            self->tellFailed(error);
        }
    });
}

void KCLBSCacheManager::KCLocMgrNewLocation(const KCLocationReport& report) {
    sequence_.check();
    const auto& location = report.location;
    if (!location) {
        // The report's own error is passed on; kNoPositionCode fills in when there is neither a
        // position nor an error.
        preLocateFailedAfter(report.error.ok() ? errorOf(kNoPositionCode) : report.error);
        return;
    }
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        // Nobody to ask the server for: the asker still hears that there is no answer.
        preLocateFailedAfter(errorOf(kNoPositionCode));
        return;
    }
    request_->setLongitude(location->longitude);
    request_->setLatitude(location->latitude);
    request_->sendRequest();
}

void KCLBSCacheManager::preLocateReplied(const base::Value& reply) {
    sequence_.check();
    // All checks come before any change, so an incomplete reply leaves the cache and its stamp as
    // they were. info and nearby_activity_count are not required.
    if (!reply.isDictionary() || !reply.contains("poi_list") || !reply.contains("lon_gps") ||
        !reply.contains("lat_gps") || !reply["poi_list"].isArray() || !numberOf(reply["lon_gps"]) ||
        !numberOf(reply["lat_gps"])) {
        tellFailed(KCError::errorWithCode(kIncompleteReplyCode, kIncompleteReplyMessage));
        return;
    }
    updateLocCache(reply);
    tellFinished();
    postNearbyTip(reply["nearby_activity_count"]);
}

void KCLBSCacheManager::preLocateCallFailed(const KCError& error) {
    tellFailed(error);
}

void KCLBSCacheManager::tellFinished() {
    // Observers get a copy of the cache as it is now, while the delegate below gets the live
    // record, which later updates change.
    base::NotificationCenter::defaultCenter().post(kLocatedNotification,
                                                   std::make_shared<const KCLocationCache>(*locCache_));
    if (const auto delegate = delegate_.lock()) {
        delegate->preLocateFinished(*locCache_);
    }
}

void KCLBSCacheManager::tellFailed(const KCError& error) {
    // Failure uses the same notification as success, so observers must tell them apart by what it
    // carries: a dictionary with a code instead of a KCLocationCache.
    base::NotificationCenter::defaultCenter().post(kLocatedNotification,
                                                   base::Value(base::Dictionary{{"code", base::Value(error.code())}}));
    if (const auto delegate = delegate_.lock()) {
        delegate->preLocateFailed(error);
    }
}

void KCLBSCacheManager::updateLocCache(const base::Value& reply) {
    sequence_.check();
    if (const auto longitude = numberOf(reply["lon_gps"])) {
        locCache_->setLongitude(*longitude);
    }
    if (const auto latitude = numberOf(reply["lat_gps"])) {
        locCache_->setLatitude(*latitude);
    }
    // A reply without info leaves the earlier gate info and site in place, and an info without an
    // address leaves only the site.
    if (const base::Value& info = reply["info"]; info.isDictionary()) {
        locCache_->setGateInfo(info.asDictionary());
        if (info.contains("address")) {
            locCache_->setGateSite(textOf(info["address"]));
        }
    }
    if (const base::Value& places = reply["poi_list"]; places.isArray()) {
        locCache_->setPoiListFirstPage(places.asArray().toArray());
    }
    // The stamp is set before saving so that the saved copy carries it too.
    locCache_->setCacheTimeStamp(base::Date::now());
    saveLocationCache(locCache_);
}

void KCLBSCacheManager::postNearbyTip(const base::Value& count) {
    base::Value tip;
    // A count sent as text is passed on unchanged, whereas a number has to be at least 1: 0 posts
    // nothing, 3 posts a tipNum of 3.
    if (const auto text = count.asString()) {
        tip = base::Value(std::string(*text));
    } else if (const auto number = count.asDouble(); number && count.isNumber() && *number >= 1) {
        tip = base::Value(base::saturatingCast<int64_t>(*number));
    } else {
        return;
    }
    // Row 3 of section 0: the main menu's nearby row.
    base::NotificationCenter::defaultCenter().post(kMainCatalogTipNumNotification,
                                                   std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(3, 0)),
                                                   base::Value(base::Dictionary{{"tipNum", std::move(tip)}}));
}

// The haversine formula, for coordinates in millionths of a degree and a result in metres. From
// (0, 0) to (1000000, 0), one degree of latitude, dLat is about 0.01745 radians and the result
// about 111319.
double KCLBSCacheManager::distanceFromLatAndLng(double srcLat, double srcLng, double tagLat, double tagLng) {
    constexpr double kEarthRadius = 6378137.0;
    constexpr double kRadians = 3.14159265358979323846 / 180.0 / 1000000.0;
    const double lat1 = srcLat * kRadians;
    const double lat2 = tagLat * kRadians;
    const double dLat = lat2 - lat1;
    const double dLng = (tagLng - srcLng) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // For points on opposite sides of the globe rounding can push the root just above 1, where
    // asin would give NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}
