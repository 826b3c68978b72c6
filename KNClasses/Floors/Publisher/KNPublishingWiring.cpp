#include "KNClasses/Floors/Publisher/KNPublishingWiring.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"

void KNPublishingWiring::install() {
    KNPublisherViewController::registerClass();
    // Posts with a place reach the location cache even before a publisher first asks it for a place.
    KCPublishLocationCache::install(KCLBSCacheManager::sharedInstance());
}
