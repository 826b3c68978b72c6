#include "KNClasses/Home/Module/HomeModule.h"

#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KNClasses/Home/UserHome/KNHomeWiring.h"

#include "KCCommon/KCUserLoader.h"

void HomeModule::install() {
    KNUserRecordLoader::install();
    KNHomeWiring::install();
}

std::vector<KCHookSlotEntry> HomeModule::slots() {
    return {KCHookSlotEntry::of<KCUserLoader>("KCUserLoader")};
}
