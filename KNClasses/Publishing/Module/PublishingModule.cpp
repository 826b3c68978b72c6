#include "KNClasses/Publishing/Module/PublishingModule.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"
#include "KNClasses/Publishing/KNSendQueueViewController.h"
#include "KNClasses/Publishing/Recorder/KNNRecordViewController.h"

#include "KCCommon/KCPublishLocationCache.h"

namespace {

void installPublisher() {
    KNPublisherViewController::registerClass();
    // Posts with a place reach the location cache even before a publisher first asks it for a place.
    KCPublishLocationCache::install(KCLBSCacheManager::sharedInstance());
}

void registerVoiceRecorder() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNRecordViewController>("KNNRecordViewController"));
}

} // namespace

void PublishingModule::install() {
    installPublisher();
    registerVoiceRecorder();
    // The settings' send-queue row opens it by its class.
    KNControllerFactory::registerClass(KNControllerClass::of<KNSendQueueViewController>("KNSendQueueViewController"));
}

std::vector<KCHookSlotEntry> PublishingModule::slots() {
    return {KCHookSlotEntry::of<KCPublishLocationCache>("KCPublishLocationCache")};
}

std::shared_ptr<KCSendQueueNotifyWindow> PublishingModule::makeSendQueueNotifyWindow(const gfx::Rect& frame) {
    return KNSendQueueNotifyWindow::create(frame);
}
