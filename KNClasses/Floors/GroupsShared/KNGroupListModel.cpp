/*
 * Loads the places around a position page by page and keeps them in the base class's result array.
 * A load first tries the saved list, which serves only if it has rows and was saved for nearly the
 * same position; otherwise the first page is requested. The position and the more_ flag set when a
 * request starts are used again when its reply arrives, to choose between replacing and appending
 * and to label the saved list.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupListModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include <any>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// Accepts a number or a text, since positions are held and cached as texts. Empty text gives no
// value, but text that does not start with a number gives 0, as strtod does. The copy into a
// std::string provides the terminating null that strtod needs.
std::optional<double> groupListDegrees(const base::Value& value) {
    if (const auto number = value.asDouble()) {
        return number;
    }
    if (const auto text = value.asString(); text && !text->empty()) {
        return std::strtod(std::string(*text).c_str(), nullptr);
    }
    return std::nullopt;
}

// Brings both forms of the id to one text, so that 123 and "123" count as the same place. An entry
// with neither form gets the empty id.
std::string groupListPlaceId(const base::Value& place) {
    const base::Value& id = place["poi_id"];
    if (const auto text = id.asString()) {
        return std::string(*text);
    }
    return id.asInt64() ? std::to_string(*id.asInt64()) : std::string();
}

} // namespace

void KNGroupListModel::failForPosition(int64_t code) {
    sequence_.check();
    KNModel::didFailLoadWithError(KCError::errorWithCode(code, kNoPositionText));
}

void KNGroupListModel::loadNearByGroupsFromCacheWithLatitude(const std::optional<std::string>& latitude,
                                                             const std::optional<std::string>& longitude) {
    sequence_.check();
    if (!latitude || !longitude) {
        failForPosition(kNoPositionCode);
        return;
    }
    // Must be set before the comparison below, which measures the cached position against these
    // two members.
    latitude_ = *latitude;
    longitude_ = *longitude;
    const base::Value cache = KCDataPersistenceAssistant::getLBSGroupList();
    if (isSamePlaceWithLatitude(cache["latitude"], cache["longitude"]) && !cache["data"].asArray().empty()) {
        resultAry().clear();
        for (const base::Value& place : cache["data"].asArray()) {
            resultAry().emplace_back(place);
        }
        tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
        setHasMore(cache["has_more"].asBool().value_or(false));
        // Restoring the page lets the next further page go on from the cached rows: with page 2
        // saved, the next request asks for page 3.
        setCurrentPageIdx(static_cast<int32_t>(cache["page"].asInt64().value_or(0)));
        return;
    }
    loadMoreNearByGroupsWithLatitude(latitude, longitude, false);
}

bool KNGroupListModel::isSamePlaceWithLatitude(const base::Value& latitude, const base::Value& longitude) const {
    const auto lat = groupListDegrees(latitude);
    const auto lon = groupListDegrees(longitude);
    const auto ownLat = groupListDegrees(base::Value(latitude_));
    const auto ownLon = groupListDegrees(base::Value(longitude_));
    // Each axis is compared by itself and the limit is inclusive: 31.230 against 31.235 is the
    // same place, 31.23 against 31.25 is not. If one of the four values cannot be read, the answer
    // is false.
    return lat && lon && ownLat && ownLon && std::abs(*lat - *ownLat) <= kSamePlace &&
           std::abs(*lon - *ownLon) <= kSamePlace;
}

void KNGroupListModel::loadMoreNearByGroupsWithLatitude(const std::optional<std::string>& latitude,
                                                        const std::optional<std::string>& longitude, bool more) {
    sequence_.check();
    if (!latitude || !longitude) {
        // A direct call without a position reports -1, while the cache route reports
        // kNoPositionCode before it gets here.
        failForPosition(-1);
        return;
    }
    latitude_ = *latitude;
    longitude_ = *longitude;
    // Kept for didFinishLoad, which has only the reply and could not tell a first page from a
    // further one.
    more_ = more;
    setCurrentPageIdx(more ? currentPageIdx() + 1 : 0);
    setMethod(std::string(kMethod));
    auto& params = query();
    params.set("latitude", base::Value(latitude_));
    params.set("longitude", base::Value(longitude_));
    // The offset sent is the page index and not a row count: successive pages send 0, 1, 2.
    params.set("offset", base::Value(int64_t{currentPageIdx()}));
    params.set("count", base::Value(int64_t{pageSize()}));
    sendQuery(params, kMethod);
    didStartLoad();
}

void KNGroupListModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    if (!more_) {
        resultAry().clear();
    }
    const auto& places = reply["poi_group_list"].asArray();
    // Takes the flag as a number or a boolean; 1 and true mean more, while 0, false and a missing
    // key mean no more. It has to be set before saveToCache, which stores it with the rows.
    setHasMore(reply["has_more"].asInt64().value_or(0) != 0 || reply["has_more"].asBool() == true);
    // An empty first page clears the rows but leaves the saved list as it was.
    if (!places.empty()) {
        // A further page drops the places already shown, with their groups.
        std::set<std::string> shown;
        if (more_) {
            for (size_t i = 0; i < resultAry().size(); ++i) {
                shown.insert(groupListPlaceId(placeAt(i)));
            }
        }
        for (const base::Value& place : places) {
            if (!shown.contains(groupListPlaceId(place))) {
                resultAry().emplace_back(place);
            }
        }
        saveToCache();
    }
    KNModel::didFinishLoad(reply);
}

// Writes the whole list, not just the latest page, under the keys the cache route reads back.
// Without a position the list could not be matched later, so nothing is saved.
void KNGroupListModel::saveToCache() {
    sequence_.check();
    if (latitude_.empty() || longitude_.empty()) {
        return;
    }
    base::Array data;
    for (size_t i = 0; i < resultAry().size(); ++i) {
        data.push_back(placeAt(i));
    }
    KCDataPersistenceAssistant::saveLBSGroupList(
        base::Value(base::Dictionary{{"data", base::Value(std::move(data))},
                                     {"latitude", base::Value(latitude_)},
                                     {"longitude", base::Value(longitude_)},
                                     {"has_more", base::Value(hasMore())},
                                     {"page", base::Value(int64_t{currentPageIdx()})}}));
}

const base::Value& KNGroupListModel::placeAt(size_t index) const {
    // Static, so that the reference returned for a missing row outlives the call. A reference to a
    // real row holds only until the result array changes.
    static const base::Value none;
    if (index >= resultAry().size()) {
        return none;
    }
    const auto* value = std::any_cast<base::Value>(&resultAry()[index]);
    return value ? *value : none;
}

// Changes the row in memory only; saveToCache has to be called for the cache to follow. An index
// past the end is ignored.
void KNGroupListModel::replacePlace(size_t index, base::Value place) {
    sequence_.check();
    if (index < resultAry().size()) {
        resultAry()[index] = std::move(place);
    }
}
