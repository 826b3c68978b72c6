#include "KNClasses/Publishing/Module/PublishingModule.h"

#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"
#include "KNClasses/Publishing/Publisher/KNPublishingWiring.h"
#include "KNClasses/Publishing/Recorder/KNVoiceRecorderWiring.h"

#include "KCCommon/KCPublishLocationCache.h"

void PublishingModule::install() {
    KNPublishingWiring::install();
    KNVoiceRecorderWiring::install();
}

std::vector<KCHookSlotEntry> PublishingModule::slots() {
    return {KCHookSlotEntry::of<KCPublishLocationCache>("KCPublishLocationCache")};
}

std::shared_ptr<KCSendQueueNotifyWindow> PublishingModule::makeSendQueueNotifyWindow(const gfx::Rect& frame) {
    return KNSendQueueNotifyWindow::create(frame);
}
