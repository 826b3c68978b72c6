/*
 * Registers KNNRecordViewController with the controller factory under its class name as a string.
 */
#include "KNClasses/Audio/Recorder/KNVoiceRecorderWiring.h"

#include "KNClasses/Audio/Recorder/KNNRecordViewController.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

void KNVoiceRecorderWiring::install() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNRecordViewController>("KNNRecordViewController"));
}
