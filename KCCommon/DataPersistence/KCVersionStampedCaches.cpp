#include "KCCommon/DataPersistence/KCVersionStampedCaches.h"

#include "KCCommon/DataPersistence/KCPersistenceFiles.h"
#include "core/KCConfig.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

namespace {

constexpr std::string_view kCurrentLocationPOIKey = "currentLocationPOICache";
constexpr std::string_view kCurrentLocationPOIVersionKey = "currentLocationPOICacheDataVersion";
constexpr std::string_view kPhotoLocationPOIKey = "photoLocationPOICache";
constexpr std::string_view kPhotoLocationPOIVersionKey = "photoLocationPOICacheDataVersion";
constexpr std::string_view kLocationCacheKey = "locationCache";
constexpr std::string_view kLocationCacheVersionKey = "locationCacheDataVersion";
constexpr std::string_view kEmotionListKey = "emotionlist";
constexpr std::string_view kEmotionListVersionKey = "emotionListVersion";

} // namespace

void KCVersionStampedCaches::save(std::string_view dataKey, std::string_view versionKey, const base::Value& value,
                                  bool synchronize) {
    auto& store = KCPersistenceFiles::defaults();
    store.setObject(base::Value(KCConfig::globalConfig()->version()), versionKey);
    store.setObject(base::Value(base::KeyedArchiver::archivedData(value)), dataKey);
    if (synchronize) {
        (void)store.synchronize();
    }
}

base::Value KCVersionStampedCaches::read(std::string_view dataKey, std::string_view versionKey) {
    auto& store = KCPersistenceFiles::defaults();
    const auto version = store.stringForKey(versionKey);
    if (!version || *version != KCConfig::globalConfig()->version()) {
        store.removeObjectForKey(dataKey);
        return base::Value();
    }
    const auto data = store.dataForKey(dataKey);
    if (!data) {
        return base::Value();
    }
    return base::KeyedUnarchiver::unarchiveValueWithData(*data).value_or(base::Value());
}

void KCVersionStampedCaches::saveCurrentLocationPOICache(const base::Value& cache) {
    save(kCurrentLocationPOIKey, kCurrentLocationPOIVersionKey, cache, true);
}

base::Value KCVersionStampedCaches::getCurrentLocationPOICache() {
    return read(kCurrentLocationPOIKey, kCurrentLocationPOIVersionKey);
}

void KCVersionStampedCaches::savePhotoLocationPOICache(const base::Value& cache) {
    save(kPhotoLocationPOIKey, kPhotoLocationPOIVersionKey, cache, true);
}

base::Value KCVersionStampedCaches::getPhotoLocationPOICache() {
    return read(kPhotoLocationPOIKey, kPhotoLocationPOIVersionKey);
}

void KCVersionStampedCaches::saveLocationCache(const base::Value& cache) {
    save(kLocationCacheKey, kLocationCacheVersionKey, cache, true);
}

base::Value KCVersionStampedCaches::getLocationCache() {
    return read(kLocationCacheKey, kLocationCacheVersionKey);
}

void KCVersionStampedCaches::saveDefauleEmotion(const base::Value& list) {
    save(kEmotionListKey, kEmotionListVersionKey, list, false);
}

base::Value KCVersionStampedCaches::getDefauleEmotionList() {
    return read(kEmotionListKey, kEmotionListVersionKey);
}

void KCVersionStampedCaches::clearAllData() {
    auto& store = KCPersistenceFiles::defaults();
    for (auto key : {kCurrentLocationPOIKey, kPhotoLocationPOIKey, kLocationCacheKey, kEmotionListKey}) {
        store.removeObjectForKey(key);
    }
}
