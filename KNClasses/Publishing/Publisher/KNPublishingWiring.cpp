#include "KNClasses/Publishing/Publisher/KNPublishingWiring.h"

#include "KNClasses/Location/KCLBSCacheManager.h"
#include "KNClasses/Publishing/Publisher/KNPublisherViewController.h"

void KNPublishingWiring::install() {
    KNPublisherViewController::registerClass();
    // Posts with a place reach the location cache even before a publisher first asks it for a place.
    KCPublishLocationCache::install(KCLBSCacheManager::sharedInstance());
}
