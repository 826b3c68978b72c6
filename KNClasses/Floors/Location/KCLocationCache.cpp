/*
 * Saves the location record to a keyed archive and restores it field by field. The two directions
 * must agree on every key and value type, since the keys are the only link between a saved record
 * and its fields. Unset numbers, an unset time stamp and null values are left out when writing.
 */
#include "KNClasses/Floors/Location/KCLocationCache.h"

void KCLocationCache::encodeWithCoder(base::KeyedArchiver& coder) const {
    if (longitude_) {
        // The spelling of this key is part of the saved format: corrected on one side only, the
        // longitude would not come back.
        coder.encodeInt64(*longitude_, "longtitude");
    }
    if (latitude_) {
        coder.encodeInt64(*latitude_, "latitude");
    }
    coder.encodeString(gateSite_, "gateSite");
    coder.encodeValue(base::Value(poiListFirstPage_), "poiListFirstPage");
    // A date travels as its seconds since 1970.
    if (cacheTimeStamp_) {
        coder.encodeDouble(cacheTimeStamp_->timeIntervalSince1970(), "cacheTimeStamp");
    }
    if (!quickReportFlag_.isNull()) {
        coder.encodeValue(quickReportFlag_, "quickReportFlag");
    }
    if (!activitiesOfferedCount_.isNull()) {
        coder.encodeValue(activitiesOfferedCount_, "activitiesOfferedCount");
    }
    coder.encodeValue(base::Value(gateInfo_), "gateInfo");
}

void KCLocationCache::decodeWithCoder(base::KeyedUnarchiver& coder) {
    longitude_ = coder.decodeValueForKey("longtitude").asInt64();
    latitude_ = coder.decodeValueForKey("latitude").asInt64();
    gateSite_ = coder.decodeStringForKey("gateSite").value_or(std::string());
    poiListFirstPage_ = coder.decodeValueForKey("poiListFirstPage").asArray();
    const auto stamp = coder.decodeValueForKey("cacheTimeStamp").asDouble();
    // Without a stored number the stamp stays unset; a default of 0 would instead read as a real
    // date in 1970.
    cacheTimeStamp_ = stamp ? std::optional<base::Date>(base::Date(*stamp)) : std::nullopt;
    quickReportFlag_ = coder.decodeValueForKey("quickReportFlag");
    activitiesOfferedCount_ = coder.decodeValueForKey("activitiesOfferedCount");
    gateInfo_ = coder.decodeValueForKey("gateInfo").asDictionary();
}

namespace {

// The name must equal what archiveClassName() returns, since that ties a saved record to this
// factory.
const base::ArchiveRegistration locationCacheRegistration("KCLocationCache", [](base::KeyedUnarchiver& coder) {
    auto cache = std::make_shared<KCLocationCache>();
    cache->decodeWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(cache);
});

} // namespace
