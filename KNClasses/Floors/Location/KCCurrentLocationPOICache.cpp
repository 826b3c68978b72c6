/*
 * Writes one place to a keyed archive, reads it back, and registers a factory under the class name
 * so that an unarchiver can rebuild it. Writing and reading must use the same keys.
 */
#include "KNClasses/Floors/Location/KCCurrentLocationPOICache.h"

namespace {

void encodeNumber(base::KeyedArchiver& coder, const std::optional<int64_t>& number, std::string_view key) {
    // An unset number writes no key, so it cannot be mistaken for a coordinate of 0.
    if (number) {
        coder.encodeInt64(*number, key);
    }
}

} // namespace

void KCCurrentLocationPOICache::encodeWithCoder(base::KeyedArchiver& coder) const {
    encodeNumber(coder, longitude_, "longtitude");
    encodeNumber(coder, latitude_, "latitude");
    coder.encodeString(poiName_, "poiName");
    coder.encodeString(poiAddress_, "poiAddress");
    coder.encodeString(pid_, "pid");
}

void KCCurrentLocationPOICache::decodeWithCoder(base::KeyedUnarchiver& coder) {
    longitude_ = coder.decodeValueForKey("longtitude").asInt64();
    latitude_ = coder.decodeValueForKey("latitude").asInt64();
    poiName_ = coder.decodeStringForKey("poiName").value_or(std::string());
    poiAddress_ = coder.decodeStringForKey("poiAddress").value_or(std::string());
    pid_ = coder.decodeStringForKey("pid").value_or(std::string());
}

namespace {

// Registered during static initialisation; the name must equal what archiveClassName returns.
const base::ArchiveRegistration registration("KCCurrentLocationPOICache", [](base::KeyedUnarchiver& coder) {
    auto cache = std::make_shared<KCCurrentLocationPOICache>();
    cache->decodeWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(cache);
});

} // namespace
