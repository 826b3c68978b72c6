#include "server/api/PlaceApi.h"

#include "server/ApiError.h"
#include "server/World.h"

#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace server {

namespace {

std::atomic<bool> preLocateIncomplete{false};
constexpr size_t kFirstPage = 20;

const base::Value& placeWorld() {
    static base::NoDestructor<base::Value> world([] {
        const auto& files = World::builtInFiles();
        const auto it = files.find("places.json");
        return it == files.end() ? base::Value() : base::Json::read(it->second).value;
    }());
    return *world;
}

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
    if (!preLocateIncomplete) {
        base::Array places = PlaceApi::placesNear(*latitude, *longitude);
        if (places.size() > kFirstPage) {
            places.resize(kFirstPage);
        }
        reply.set("info", placeWorld()["site"]);
        reply.set("poi_list", base::Value(std::move(places)));
    }
    return reply;
}

} // namespace

base::Array PlaceApi::placesNear(int64_t latitude, int64_t longitude) {
    base::Array places = placeWorld()["places"].asArray();
    const auto distance = [latitude, longitude](const base::Value& place) {
        const double dLat = static_cast<double>(place["lat"].asInt64().value_or(0) - latitude);
        const double dLon = static_cast<double>(place["lon"].asInt64().value_or(0) - longitude) *
                            std::cos(static_cast<double>(latitude) / 1e6 * 3.14159265358979 / 180);
        return std::hypot(dLat, dLon) * 0.111; // metres
    };
    for (base::Value& place : places) {
        place.set("distance", static_cast<int64_t>(distance(place)));
    }
    std::stable_sort(places.begin(), places.end(), [](const base::Value& a, const base::Value& b) {
        return a["distance"].asInt64().value_or(0) < b["distance"].asInt64().value_or(0);
    });
    return places;
}

void PlaceApi::registerIn(ApiRouter& router) {
    router.add("place/preLocate", ApiRouter::Access::Session, preLocate);
}

void PlaceApi::setPreLocateIncomplete(bool incomplete) {
    preLocateIncomplete = incomplete;
}

} // namespace server
