#include "KNClasses/Accounts/Module/AccountsModule.h"

#include "KNClasses/Accounts/KNAccountsWiring.h"
#include "KNClasses/Accounts/KNLoginScreens.h"
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCPhotosUploadManager.h"

void AccountsModule::install() {
    KNAccountsRouting::install();
    KNLoginScreens::registerScreenClasses(&KNControllerFactory::registerClass);
}

std::vector<KCHookSlotEntry> AccountsModule::slots() {
    auto slots = KNAccountsWiring::slots();
    slots.insert(slots.end(), {KCHookSlotEntry::of<KCPhotosUploadManager>("KCPhotosUploadManager")});
    return slots;
}
