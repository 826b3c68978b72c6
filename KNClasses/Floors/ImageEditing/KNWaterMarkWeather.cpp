/*
 * Finds weather in steps, stopping at the first that serves: what the pager already has, the
 * parser's stored weather, then a fresh parse at the current place. Location and parser both
 * answer through delegate calls, and either outcome of each leads on to an answer event. The
 * parser's delegate must be set by start before update is called.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkWeather.h"

#include "KLBaseLibs/KLUtility.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/UserDefaults.h"

KNWaterMarkWeather::~KNWaterMarkWeather() {
    // The location cache does not keep its delegate; a pager gone leaves no dangling registration behind.
    if (askedLocation_) {
        // A delegate registered since by another object is still alive and is left in place.
        const auto manager = KCLBSCacheManager::sharedInstance();
        if (!manager->delegate()) {
            manager->setDelegate({});
        }
    }
}

void KNWaterMarkWeather::start() {
    sequence_.check();
    // Needs an owning shared pointer, so it cannot run in the constructor.
    parser_->setDelegate(shared_from_this());
}

void KNWaterMarkWeather::update(bool haveWeather) {
    sequence_.check();
    const auto manager = KCLBSCacheManager::sharedInstance();
    if (!manager->isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
    if (haveWeather) {
        return;
    }
    if (parser_->parseCachWeather()) {
        return;
    }
    // The event and the registration come before the request, so an answer arriving during the
    // call finds both done.
    events_.asking();
    askedLocation_ = true;
    manager->setDelegate(shared_from_this());
    manager->getLocCache();
}

void KNWaterMarkWeather::preLocateFinished(const KCLocationCache& location) {
    sequence_.check();
    parser_->latitude = location.latitude() ? base::Value(*location.latitude()) : base::Value();
    parser_->longitude = location.longitude() ? base::Value(*location.longitude()) : base::Value();
    parser_->startAsyncParse();
    saveLocationCacheToUserDefault(location);
}

void KNWaterMarkWeather::preLocateFailed(const KCError&) {
    sequence_.check();
    // Without a place the parse still runs, with the coordinates the parser already holds.
    parser_->startAsyncParse();
}

void KNWaterMarkWeather::take() {
    const auto& items = parser_->weatherItemsArray();
    // Failure comes here too, so items the parser still holds are handed on even then.
    events_.answered(items.empty() ? nullptr : items.front());
}

void KNWaterMarkWeather::weatherParseSuccessed(KNWeatherPaser&) {
    sequence_.check();
    take();
}

void KNWaterMarkWeather::weatherParseFaild(KNWeatherPaser&, const base::Status&) {
    sequence_.check();
    take();
}

void KNWaterMarkWeather::saveLocationCacheToUserDefault(const KCLocationCache& cache) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setObject(base::Value(base::KeyedArchiver::archivedData(cache)), keyForLoacationCache);
    (void)defaults.synchronize();
}

std::shared_ptr<KCLocationCache> KNWaterMarkWeather::readLoacationCacheFromUserDefault() {
    const auto data = base::UserDefaults::standardUserDefaults().dataForKey(keyForLoacationCache);
    return data ? base::KeyedUnarchiver::unarchiveObjectWithData<KCLocationCache>(*data) : nullptr;
}
