#include "KNClasses/Tessel/Module/TesselModule.h"

#include "KNClasses/Tessel/KNTesWiring.h"

void TesselModule::install() {
    KNTesWiring::install();
}
