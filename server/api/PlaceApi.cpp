/*
 * Answers the place and nearby-member calls from two built-in JSON worlds plus the places created
 * while the server runs. The listing handlers check the point sent, then cut, filter or page what
 * placesNear returns: the fixed and created places merged, each with its distance. Created places
 * sit in one mutex-guarded store that addPoi writes and placesNear reads, so a new place can
 * appear in the next listing. That store and the pre-locate switch register resets that put back
 * their starting values, while the parsed worlds stay constant.
 */
#include "server/api/PlaceApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

namespace server {

namespace {

// Atomic, so a request can read the switch without a lock while another thread flips it. The reset
// is registered on the first call and needs no capture, because the object it touches is static.
std::atomic<bool>& preLocateIncomplete() {
    static base::NoDestructor<std::atomic<bool>> incomplete{false};
    static const base::ResetRegistry::Registration reset("PlaceApi pre-locate", [] { incomplete->store(false); });
    return *incomplete;
}
constexpr size_t kFirstPage = 20;
// Metres: the lists leave out places farther away than this.
constexpr int64_t kFarthestPlace = 5000;

// Parsed once, on first use; the reference stays valid for the life of the process, so callers may
// hold on to it.
const base::Value& placeWorld() {
    static base::NoDestructor<base::Value> world(World::builtInJson("places.json"));
    return *world;
}

// Places members created, listed beside the world's from then on.
struct CreatedPlaces {
    // Guards both fields below; hold it for every read or write of them.
    std::mutex mutex;
    base::Array places;
    // The reset in created() repeats this number, so change the two together.
    int64_t nextId = 9000001;
};

// Hands out the store unlocked: the caller must take its mutex before touching a field.
CreatedPlaces& created() {
    static base::NoDestructor<CreatedPlaces> places;
    static const base::ResetRegistry::Registration reset("PlaceApi created places", [] {
        // Takes the same lock as the handlers, so a reset cannot fall between taking an id and
        // storing its place. Ids start over afterwards.
        std::lock_guard lock(places->mutex);
        places->places.clear();
        places->nextId = 9000001;
    });
    return *places;
}

// Reads a parameter as a whole decimal integer, and also serves for page numbers. "39904200" gives
// 39904200; an empty text, "abc" or "39.9" (parsing stops at the dot) gives nothing. The range is
// not checked here, so a caller that needs limits clamps the result itself.
std::optional<int64_t> microDegrees(const ApiCall& call, std::string_view key) {
    const std::string text = call.params.value(key);
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

base::Value preLocate(ApiCall& call) {
    const auto latitude = microDegrees(call, "lat_gps");
    const auto longitude = microDegrees(call, "lon_gps");
    if (!latitude || !longitude) {
        return errorReply(ApiError::MissingParameter, "缺少参数 lat_gps 或 lon_gps");
    }
    base::Value reply;
    reply.set("lat_gps", *latitude);
    reply.set("lon_gps", *longitude);
    reply.set("nearby_activity_count", placeWorld()["nearby_activity_count"]);
    // With the switch on, the call still succeeds and carries the point and the activity count,
    // but neither "info" nor "poi_list".
    if (!preLocateIncomplete()) {
        // The array comes sorted by distance, so cutting its tail keeps the nearest. No distance
        // limit applies here, unlike in poiList.
        base::Array places = PlaceApi::placesNear(*latitude, *longitude);
        if (places.size() > kFirstPage) {
            places.resize(kFirstPage);
        }
        // The world holds one site record, given whatever point was sent.
        reply.set("info", placeWorld()["site"]);
        reply.set("poi_list", base::Value(std::move(places)));
    }
    return reply;
}

// The places around a point, most visited first, 20 a page (page from 1); `k` keeps the names that hold it.
base::Value poiList(ApiCall& call) {
    const auto latitude = microDegrees(call, "lat_gps");
    const auto longitude = microDegrees(call, "lon_gps");
    if (!latitude || !longitude) {
        return errorReply(ApiError::MissingParameter, "缺少参数 lat_gps 或 lon_gps");
    }
    // A missing or malformed page counts as 1, and so does zero or a negative number.
    const int64_t page = std::max<int64_t>(1, microDegrees(call, "page").value_or(1));
    // Kept within 1 to 100: a size of 0 becomes 1 and 500 becomes 100.
    const int64_t pageSize = std::clamp<int64_t>(microDegrees(call, "page_size").value_or(20), 1, 100);
    const std::string keyword = call.params.value("k");
    base::Array places;
    // placesNear returns an array of its own, so its elements can be moved out without touching
    // the world or the created places.
    for (base::Value& place : PlaceApi::placesNear(*latitude, *longitude)) {
        // The limit is inclusive: a place at 5000 stays, one at 5001 is dropped.
        if (place["distance"].asInt64().value_or(0) > kFarthestPlace) {
            continue;
        }
        // A plain byte search, so letter case matters; an empty keyword keeps every name.
        if (!keyword.empty() && place["poi_name"].asString().value_or("").find(keyword) == std::string_view::npos) {
            continue;
        }
        places.push_back(std::move(place));
    }
    // Stability matters: places with equal visit counts keep the nearest-first order they arrived
    // in.
    std::stable_sort(places.begin(), places.end(), [](const base::Value& a, const base::Value& b) {
        return a["total_vistited"].asInt64().value_or(0) > b["total_vistited"].asInt64().value_or(0);
    });
    base::Array list;
    // Page 2 of size 20 starts at index 20 and ends at 39. A page past the end gives an empty
    // list, not an error.
    for (size_t i = static_cast<size_t>((page - 1) * pageSize);
         i < places.size() && list.size() < static_cast<size_t>(pageSize); ++i) {
        list.push_back(places[i]);
    }
    base::Value reply;
    // The place that stands for the point: the first one listed.
    if (!places.empty()) {
        reply.set("info", places.front());
    }
    // Counts every place that passed the filters, not just this page, so a client can work out how
    // many pages there are.
    reply.set("count", static_cast<int64_t>(places.size()));
    reply.set("lat_gps", *latitude);
    reply.set("lon_gps", *longitude);
    reply.set("poi_list", base::Value(std::move(list)));
    return reply;
}

// A new place at the point sent: its record under "base_info", the point at the top.
base::Value addPoi(ApiCall& call) {
    const auto latitude = microDegrees(call, "lat_gps");
    const auto longitude = microDegrees(call, "lon_gps");
    const std::string name = call.params.value("name");
    // Address and type may be empty; they are stored as sent.
    if (!latitude || !longitude || name.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 name、lat_gps 或 lon_gps");
    }
    base::Value place;
    {
        CreatedPlaces& store = created();
        // Held over both taking the id and storing the record, so two simultaneous calls cannot
        // get the same id.
        std::lock_guard lock(store.mutex);
        place.set("pid", std::to_string(store.nextId++));
        place.set("poi_name", name);
        place.set("address", call.params.value("address"));
        place.set("type", call.params.value("type"));
        place.set("lat", *latitude);
        place.set("lon", *longitude);
        // With no visits yet, a new place sorts behind every visited one in poiList, however near
        // it is.
        place.set("total_vistited", int64_t{0});
        place.set("self_checkin", false);
        store.places.push_back(place);
    }
    base::Value info;
    info.set("pid", place["pid"]);
    info.set("poi_name", name);
    // The address goes out as "poi_address" here, while the stored record that the lists return
    // calls it "address".
    info.set("poi_address", call.params.value("address"));
    base::Value reply;
    reply.set("base_info", std::move(info));
    reply.set("lat_gps", *latitude);
    reply.set("lon_gps", *longitude);
    return reply;
}

const base::Value& nearbyWorld() {
    static base::NoDestructor<base::Value> world(World::builtInJson("nearby.json"));
    return *world;
}

// More lenient than microDegrees: trailing text is ignored, so "2abc" gives 2, while an empty text
// or "abc" gives the fallback.
int64_t numberParam(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return text.empty() || end == text.c_str() ? fallback : value;
}

// The members around the caller, nearest first: pages from 0, `condition` 1 men only, 2 women only.
base::Value nearbyUsers(ApiCall& call) {
    // The point has to parse but does not affect the rows, which keep the order of the world's
    // list.
    if (!microDegrees(call, "lat") || !microDegrees(call, "lon")) {
        return errorReply(ApiError::MissingParameter, "缺少参数 lat 或 lon");
    }
    const int64_t condition = numberParam(call, "condition", 0);
    const int64_t page = std::max<int64_t>(0, numberParam(call, "page", 0));
    const int64_t size = std::clamp<int64_t>(numberParam(call, "page_size", 50), 1, 100);
    base::Array matching;
    for (const base::Value& user : nearbyWorld()["nearby_users"].asArray()) {
        const int64_t gender = user["gender"].asInt64().value_or(0);
        // In the data, gender 1 is a man and 0 a woman; a row without a gender counts as 0.
        // Conditions other than 1 and 2 keep everybody.
        if ((condition == 1 && gender != 1) || (condition == 2 && gender != 0)) {
            continue;
        }
        matching.push_back(call.state.expandHosts(user));
    }
    base::Array rows;
    for (size_t i = static_cast<size_t>(page * size); i < matching.size() && rows.size() < static_cast<size_t>(size);
         ++i) {
        rows.push_back(matching[i]);
    }
    base::Value reply;
    reply.set("user_list", base::Value(std::move(rows)));
    // True when a row exists past this page: on page 0 with size 50, 50 matches give false and 51
    // give true.
    reply.set("has_more", static_cast<size_t>((page + 1) * size) < matching.size());
    return reply;
}

// Acknowledges the call without changing anything in this code's state.
base::Value removeLocateInfo(ApiCall&) {
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

// The nearby pages' action log: the page and what was done on it are only kept in the request log.
base::Value callUrlLog(ApiCall& call) {
    base::Value reply;
    if (call.params.value("action_type").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 action_type");
    }
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

base::Array PlaceApi::placesNear(int64_t latitude, int64_t longitude) {
    // An array of its own, because each row gets a distance for this point and the world must stay
    // as it is.
    base::Array places = placeWorld()["places"].asArray().toArray();
    {
        CreatedPlaces& store = created();
        // Held just for the copy; measuring and sorting then run on local data.
        std::lock_guard lock(store.mutex);
        places.insert(places.end(), store.places.begin(), store.places.end());
    }
    // A flat approximation, good at short range: a millionth of a degree of latitude is about
    // 0.111 m, and longitude shrinks with the cosine of the latitude. A difference of 1000 north
    // gives 111 m; 1000 east at latitude 60 gives about 55 m.
    const auto distance = [latitude, longitude](const base::Value& place) {
        const double dLat = static_cast<double>(place["lat"].asInt64().value_or(0) - latitude);
        const double dLon = static_cast<double>(place["lon"].asInt64().value_or(0) - longitude) *
                            std::cos(static_cast<double>(latitude) / 1e6 * 3.14159265358979 / 180);
        return std::hypot(dLat, dLon) * 0.111; // metres
    };
    for (base::Value& place : places) {
        // Fractions are cut off, so a place 5000.9 m away is stored as 5000 and still passes
        // poiList's limit.
        place.set("distance", static_cast<int64_t>(distance(place)));
    }
    // At equal distance the world's places stay ahead of the created ones, which were appended
    // after them.
    std::stable_sort(places.begin(), places.end(), [](const base::Value& a, const base::Value& b) {
        return a["distance"].asInt64().value_or(0) < b["distance"].asInt64().value_or(0);
    });
    return places;
}

// The action log is the one method registered as open; the others are registered with session
// access.
void PlaceApi::registerIn(ApiRouter& router) {
    router.add("place/preLocate", ApiRouter::Access::Session, preLocate);
    router.add("place/poiList", ApiRouter::Access::Session, poiList);
    router.add("place/addPoi", ApiRouter::Access::Session, addPoi);
    router.add("place/getNearbyUsers", ApiRouter::Access::Session, nearbyUsers);
    router.add("place/removeLocateInfo", ApiRouter::Access::Session, removeLocateInfo);
    router.add("place/callUrlLog", ApiRouter::Access::Open, callUrlLog);
}

void PlaceApi::setPreLocateIncomplete(bool incomplete) {
    preLocateIncomplete() = incomplete;
}

} // namespace server
