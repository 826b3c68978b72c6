#include "KNClasses/Publishing/Publisher/KNPublishingWiring.h"

#include "KNClasses/Publishing/Publisher/KNPublisherViewController.h"

void KNPublishingWiring::install() {
    KNPublisherViewController::registerClass();
}
