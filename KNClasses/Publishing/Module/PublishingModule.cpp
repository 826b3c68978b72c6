#include "KNClasses/Publishing/Module/PublishingModule.h"

#include "KNClasses/Floors/Publisher/KNPublishingWiring.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"
#include "KNClasses/Publishing/KNSendQueueViewController.h"
#include "KNClasses/Publishing/Recorder/KNVoiceRecorderWiring.h"

#include "KCCommon/KCPublishLocationCache.h"

void PublishingModule::install() {
    KNPublishingWiring::install();
    KNVoiceRecorderWiring::install();
    // The settings' send-queue row opens it by its class.
    KNControllerFactory::registerClass(KNControllerClass::of<KNSendQueueViewController>("KNSendQueueViewController"));
}

std::vector<KCHookSlotEntry> PublishingModule::slots() {
    return {KCHookSlotEntry::of<KCPublishLocationCache>("KCPublishLocationCache")};
}

std::shared_ptr<KCSendQueueNotifyWindow> PublishingModule::makeSendQueueNotifyWindow(const gfx::Rect& frame) {
    return KNSendQueueNotifyWindow::create(frame);
}
