/*
 * Supplies the places near the member in two ways: a model that loads them page by page, and a
 * shared locating manager that finds the position and, if asked, fetches the places around it. The
 * manager takes a recent stored position when it can and otherwise waits for a new fix; both paths
 * meet in located(), where a flag set by the public call decides between reporting the position
 * and requesting the list. Positions travel as whole millionths of a degree.
 */
#include "KNClasses/Groups/KNGroupCreationPoiListModel.h"

#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/NumberCast.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"
#include "platform/net/Reachability.h"

#include <cmath>
#include <cstdio>

namespace {

// Accepts a number sent as text as well as a real one, so "12" and 12 give the same result.
std::optional<int64_t> placeNumber(const base::Value& value) {
    if (const auto text = value.asString()) {
        return base::text::longLongValue(*text);
    }
    return base::integerOf(value);
}

// Null stays distinguishable from text; other values become their description, so an id sent as a
// number is kept as text too.
std::optional<std::string> placeText(const base::Value& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    return NSObjectKNAdditions::description(value);
}

} // namespace

// --- Place

std::shared_ptr<KNGroupPlacePoiItem> KNGroupPlacePoiItem::initWithDictionary(const base::Value& dictionary) {
    // Anything but a dictionary gives null, so callers must test the result.
    if (!dictionary.isDictionary()) {
        return nullptr;
    }
    auto place = std::make_shared<KNGroupPlacePoiItem>();
    // The id and the coordinates may stay unset, whereas a missing name or address becomes an
    // empty string. An absent coordinate is therefore not confused with 0.
    place->pid = placeText(dictionary["pid"]);
    place->poiName = placeText(dictionary["poi_name"]).value_or("");
    place->address = placeText(dictionary["address"]).value_or("");
    place->latitude = placeNumber(dictionary["lat"]);
    place->longitude = placeNumber(dictionary["lon"]);
    return place;
}

std::string KNGroupPlacePoiItem::description() const {
    // Turns millionths into degrees for display: 39908722 prints as 39.908722, and an unset
    // coordinate as 0.000000. Even the largest 64-bit value needs only 21 characters here, so 32
    // bytes are enough.
    const auto degrees = [](const std::optional<int64_t>& micro) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(micro.value_or(0)) / 1000000);
        return std::string(text);
    };
    return "pid : " + pid.value_or("(null)") + "\npoiName : " + poiName + "\naddress : " + address +
           "\nlatitude : " + degrees(latitude) + "\nlongitude : " + degrees(longitude) + "\n";
}

// --- Pages of places

KNGroupCreationPoiListModel::KNGroupCreationPoiListModel() {
    setMethod(std::string(kMethod));
    setPageSize(kPlacePageSize);
    // No total is known before the first reply, so the model starts out claiming that more can be
    // loaded.
    setHasMore(true);
}

// The query values, the page index and the has-more flag must be set before the base class's load,
// which runs with them. Asking for more while the index is still 0 first moves it to 1.
void KNGroupCreationPoiListModel::load(bool more) {
    sequence_.check();
    query().set("page_size", base::Value(int64_t{kPlacePageSize}));
    query().set("d", base::Value(int64_t{0}));
    query().set("radius", base::Value(kRadius));
    if (more && currentPageIdx() == 0) {
        setCurrentPageIdx(1);
    }
    if (!more || (isSearch() && searchPageIdx() == 0)) {
        // A new list or a new keyword may page again.
        setHasMore(true);
    }
    KNPageModel::load(more);
}

void KNGroupCreationPoiListModel::didStartLoad() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
}

void KNGroupCreationPoiListModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    setResult(reply);
    const int64_t count = placeNumber(reply["count"]).value_or(0);
    setTotal(static_cast<int32_t>(count));
    // Rounds up, so a partly filled page counts: with a page size of 20, 41 places give 60 / 20 =
    // 3 pages and 0 places give 0. The page size must not be 0.
    setTotalPage(static_cast<int32_t>((count + pageSize() - 1) / pageSize()));
    // Entries are kept as raw values and appended to those already there; anything that isn't a
    // dictionary is skipped.
    for (const base::Value& place : reply["poi_list"].asArray()) {
        if (place.isDictionary()) {
            resultAry().emplace_back(place);
        }
    }
    // Once the gathered places reach the total, the index jumps to the last page and paging ends.
    // An empty result ends it at once, since 0 >= 0.
    if (static_cast<int64_t>(resultAry().size()) >= total()) {
        setCurrentPageIdx(totalPage());
        setHasMore(false);
    }
    // The delegates are told last, so they see the new rows, totals and has-more flag together.
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

// --- Locating

std::shared_ptr<KNGroupCreationLocateManager> KNGroupCreationLocateManager::sharedInstance() {
    return base::SharedInstance<KNGroupCreationLocateManager>::get([] {
        auto manager = std::make_shared<KNGroupCreationLocateManager>();
        // The delegate is set after construction because it needs the shared pointer, which
        // doesn't exist inside the constructor.
        manager->locationManager_->setDelegate(manager);
        return manager;
    });
}

void KNGroupCreationLocateManager::resetForTesting() {
    if (const auto manager = base::SharedInstance<KNGroupCreationLocateManager>::take()) {
        // Detaches the old manager, so its location manager no longer reports to it.
        manager->locationManager_->setDelegate({});
    }
}

KNGroupCreationLocateManager::KNGroupCreationLocateManager()
    : locationManager_(KCLocationManager::create()), locCache_(std::make_shared<KCLocationCache>()) {
    // The cast gives null when nothing usable is stored or the object has another type. The empty
    // cache from the initialiser then stays, so locCache_ can be dereferenced without a test.
    if (auto stored = std::dynamic_pointer_cast<KCLocationCache>(
            base::KeyedUnarchiver::decodeObject(KCDataPersistenceAssistant::getLocationCache()))) {
        locCache_ = std::move(stored);
    }
}

// A cache without a time stamp is never recent. The absolute value treats a stamp ahead of the
// clock like one equally far behind, so setting the clock back doesn't make an old position count
// as fresh forever.
bool KNGroupCreationLocateManager::isRecent(const KCLocationCache& cache, base::Date now) {
    const auto& stamp = cache.cacheTimeStamp();
    return stamp && std::abs(std::trunc(now.timeIntervalSince(*stamp))) < kFreshSeconds;
}

// Cuts towards zero instead of rounding: 39.9087225 becomes 39908722. Degrees up to 180 give at
// most 180000000, well within 32 bits.
int64_t KNGroupCreationLocateManager::micro(double degrees) {
    return static_cast<int32_t>(std::trunc(degrees * 1000000));
}

void KNGroupCreationLocateManager::getLocation() {
    // The choice is stored, not passed along, because a fix may arrive long after this call. The
    // latest public call decides what is done with it.
    downloadPoiList_ = false;
    getLocateAndDownloadPoiList();
}

void KNGroupCreationLocateManager::getLocateAndPoiList() {
    downloadPoiList_ = true;
    getLocateAndDownloadPoiList();
}

// The order of the cases matters. Online with location services off fails even if a recent
// position is stored; offline, a recent one is still used. Only without one does being online
// start a new fix, and being offline fail.
void KNGroupCreationLocateManager::getLocateAndDownloadPoiList() {
    const bool online = net::Reachability::sharedInstance().reachabilityStatus() != 0;
    // Both coordinates are required along with the stamp, which is what allows the dereferences in
    // the branch below.
    const bool recent = isRecent(*locCache_, base::Date::now()) && locCache_->latitude() && locCache_->longitude();
    if (online && !KCLocationManager::isLocationServicesEnabled()) {
        fail(KCError::errorWithCode(KCLocationManager::kDeniedCode, std::nullopt));
    } else if (recent) {
        located(*locCache_->latitude(), *locCache_->longitude(), false);
    } else if (online) {
        locationManager_->startUpdateLocation();
    } else {
        fail(KCError::errorWithCode(kOfflineCode, std::nullopt));
    }
}

// A fix is converted to millionths and passed on as fresh; after sign-out it is dropped without
// telling the listener. A report with neither a position nor an error is turned into the no-fix
// error, so the listener still hears of a failure.
void KNGroupCreationLocateManager::KCLocMgrNewLocation(const KCLocationReport& report) {
    if (const auto& location = report.location) {
        // A fix that arrives after sign-out belongs to nobody.
        if (KCMainUser::sharedInstance()->checkLoginInfo()) {
            located(micro(location->latitude), micro(location->longitude), true);
        }
        return;
    }
    fail(report.error.ok() ? KCError::errorWithCode(KCLocationManager::kNoFixCode, std::nullopt) : report.error);
}

// The fresh flag only matters for the place list; a listener waiting for the position alone isn't
// told whether it came from the cache.
void KNGroupCreationLocateManager::located(int64_t latitude, int64_t longitude, bool fresh) {
    if (downloadPoiList_) {
        getPoiList(latitude, longitude, fresh);
    } else if (const auto listener = delegate()) {
        listener->GroupCreationLocateSuccessed(latitude, longitude);
    }
}

// Failing to locate is reported this way in both modes, so a caller that asked for places must
// handle this call as well as GroupCreationGetPoiListFailed.
void KNGroupCreationLocateManager::fail(const KCError& error) {
    if (const auto listener = delegate()) {
        listener->GroupCreationLocateFailed(error);
    }
}

void KNGroupCreationLocateManager::getPoiList(int64_t latitude, int64_t longitude, bool realLatLongitude) {
    // The request holds the manager weakly, so a pending answer doesn't keep it alive and is
    // dropped if it has gone. The listener is looked up when the answer arrives, so it goes to
    // whoever is the delegate then.
    const std::weak_ptr<KNGroupCreationLocateManager> weak = weak_from_this();
    // The "d" value tells the two sources apart: 1 for a position just measured, 0 for one from
    // the cache.
    KNGroupNetworkCommon::getPoiList(
        base::Dictionary{{"lat_gps", base::Value(latitude)},
                         {"lon_gps", base::Value(longitude)},
                         {"radius", base::Value(kAroundRadius)},
                         {"d", base::Value(int64_t{realLatLongitude ? 1 : 0})}},
        [weak](const base::Value& places) {
            const auto self = weak.lock();
            if (const auto listener = self ? self->delegate() : nullptr) {
                listener->GroupCreationGetPoiListSuccess(places);
            }
        },
        [weak](const KCError& error) {
            const auto self = weak.lock();
            if (const auto listener = self ? self->delegate() : nullptr) {
                listener->GroupCreationGetPoiListFailed(error);
            }
        });
}
