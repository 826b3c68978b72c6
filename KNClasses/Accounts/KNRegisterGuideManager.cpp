#include "KNClasses/Accounts/KNRegisterGuideManager.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Settings/KNSettingManager.h"
#include "KNClasses/Shell/KSShellHooks.h"

#include "KCCommon/KCMainUser.h"

#include <string>

namespace {

bool signedIn() {
    return KCMainUser::getInstance()->checkLoginInfo();
}

void push(std::string_view route, const base::Value& params, bool animated) {
    if (const auto& open = KNAccountsHooks::shared().pushFromRootViewController) {
        open(std::string(route), params, animated);
    }
}

} // namespace

KNRegisterGuideManager& KNRegisterGuideManager::getInstance() {
    static KNRegisterGuideManager manager;
    return manager;
}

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
    isGuiding_ = true;
    push(kLoginGuide, base::Value(), false);
    push(signedIn() ? kNameStep : kPhoneStep, base::Value(), false);
}

void KNRegisterGuideManager::continueRegGuideWithParams(const base::Value& params) {
    isGuiding_ = true;
    if (const auto route = routeForStep(KNSettingManager::userRegisterStep(), signedIn())) {
        push(*route, params, true);
    }
}

void KNRegisterGuideManager::enterMainViewController() {
    if (!signedIn()) {
        return;
    }
    if (const auto& startup = KSShellHooks::shared().startupForType) {
        startup(1);
    }
    finishRegGuide();
    if (const auto& enter = KNAccountsHooks::shared().enterMainViewController) {
        enter();
    }
}

void KNRegisterGuideManager::finishRegGuide() {
    auto user = KCMainUser::getInstance();
    user->setCheckIsNewUser(false);
    user->persist();
    isGuiding_ = false;
}

void KNRegisterGuideManager::installShellHooks() {
    auto& hooks = KSShellHooks::shared();
    hooks.continueRegGuide = [] { getInstance().continueRegGuide(); };
    hooks.isRegGuiding = [] { return getInstance().isGuiding(); };
}
