#include "KNClasses/Accounts/KNLoginScreens.h"

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"

void KNLoginScreens::registerScreenClasses(const std::function<void(KNControllerClass)>& registerClass) {
    registerClass(KNControllerClass::of<KNLoginGuideViewController>("KNLoginGuideViewController"));
    registerClass(KNControllerClass::of<KNLoginController>("KNLoginController"));
}
