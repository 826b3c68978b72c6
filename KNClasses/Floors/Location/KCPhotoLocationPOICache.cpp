/*
 * Registers the photo place's class name with the archive, so that a saved one is rebuilt as its
 * own type.
 */
#include "KNClasses/Floors/Location/KCPhotoLocationPOICache.h"

namespace {

const base::ArchiveRegistration photoPoiCacheRegistration("KCPhotoLocationPOICache", [](base::KeyedUnarchiver& coder) {
    auto cache = std::make_shared<KCPhotoLocationPOICache>();
    cache->decodeWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(cache);
});

} // namespace
