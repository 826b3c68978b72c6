/*
 * Registers the recorder screen with the controller factory under its name string; a lookup by
 * that name relies on install() having run.
 */
#include "KNClasses/Publishing/Recorder/KNVoiceRecorderWiring.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Publishing/Recorder/KNNRecordViewController.h"

void KNVoiceRecorderWiring::install() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNRecordViewController>("KNNRecordViewController"));
}
