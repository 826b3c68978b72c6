#include "KNClasses/Publishing/Recorder/KNVoiceRecorderWiring.h"

#include "KNClasses/Publishing/Recorder/KNNRecordViewController.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

void KNVoiceRecorderWiring::install() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNRecordViewController>("KNNRecordViewController"));
}
