/*
 * Keeps whether the guide is running and turns the stored step number plus the sign-in state into
 * a screen to push. A step screen stores its number in KNSettingManager first, then calls
 * continueRegGuideWithParams, which reads it back. The guide ends in finishRegGuide, reached
 * directly or through enterMainViewController.
 */
#include "KNClasses/Accounts/KNRegisterGuideManager.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <string>

namespace {

bool signedIn() {
    return KCMainUser::sharedInstance()->checkLoginInfo();
}

void push(std::string_view route, const base::Value& params, bool animated) {
    KNAccountsNavigation::get()->pushFromRootViewController(std::string(route), params, animated);
}

} // namespace

KNRegisterGuideManager& KNRegisterGuideManager::sharedInstance() {
    static base::NoDestructor<KNRegisterGuideManager> manager;
    static const base::ResetRegistry::Registration reset("KNRegisterGuideManager", [] { manager->resetForTesting(); });
    return *manager;
}

// Signed out, step 1 gives the code step and any other number the phone step, so a stored 5 starts
// again at the phone number. Signed in, 2 to 7 have screens, while 0 and 1 give nothing.
std::optional<std::string_view> KNRegisterGuideManager::routeForStep(int64_t step, bool signedIn) {
    if (!signedIn) {
        return step == 1 ? kCodeStep : kPhoneStep;
    }
    switch (step) {
    case 2:
        return kNameStep;
    case 3:
        return kSchoolPickStep;
    case 4:
        return kSchoolSearchStep;
    case 5:
        return kFriendStep;
    case 6:
        return kFreshmanSchoolStep;
    case 7:
        return kFreshmanGroupStep;
    default:
        return std::nullopt;
    }
}

void KNRegisterGuideManager::continueRegGuide() {
    sequence_.check();
    isGuiding_ = true;
    // The login guide goes in first so that it lies beneath the step; neither push is animated.
    push(kLoginGuide, base::Value(), false);
    push(signedIn() ? kNameStep : kPhoneStep, base::Value(), false);
}

void KNRegisterGuideManager::continueRegGuideWithParams(const base::Value& params) {
    sequence_.check();
    isGuiding_ = true;
    if (const auto route = routeForStep(KNSettingManager::userRegisterStep(), signedIn())) {
        push(*route, params, true);
    }
}

void KNRegisterGuideManager::enterMainViewController() {
    sequence_.check();
    if (!signedIn()) {
        return;
    }
    // Start-up runs before the member is marked as no longer new, and the main container opens
    // last, when isGuiding_ is already false.
    KSStartupChain::get()->startupForType(1);
    finishRegGuide();
    KNAccountsNavigation::get()->enterMainViewController();
}

void KNRegisterGuideManager::finishRegGuide() {
    sequence_.check();
    auto user = KCMainUser::sharedInstance();
    user->setCheckIsNewUser(false);
    user->persist();
    isGuiding_ = false;
}
