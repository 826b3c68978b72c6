#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNAccountsScreens.h"
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Shell/Main/KNControllerFactory.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"

namespace {

void makeOnlyScreen(std::shared_ptr<ui::ViewController> screen) {
    const auto root = KNNavigation::appRootNavController();
    if (!root || !screen) {
        return;
    }
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(root)) {
        navigation->pushViewControllerWithClearAll(std::move(screen), true);
    } else {
        root->setViewControllers({std::move(screen)}, true);
    }
}

} // namespace

void KNAccountsRouting::registerScreenClasses() {
    for (const KNAccountsScreens::ScreenClass& entry : KNAccountsScreens::screenClasses()) {
        KNControllerClass screenClass;
        screenClass.name = entry.name;
        screenClass.make = [make = entry.makeWithParams] { return make(base::Value()); };
        screenClass.initialisers.emplace(std::string(KNControllerInitInfo::kInitWithParams),
                                         [make = entry.makeWithParams](const base::Array& arguments) {
                                             return make(arguments.empty() ? base::Value() : arguments.front());
                                         });
        screenClass.isInstance = entry.isInstance;
        KNControllerFactory::registerClass(std::move(screenClass));
    }
}

void KNAccountsRouting::install() {
    registerScreenClasses();
    KNRegisterGuideManager::installShellHooks();

    auto& hooks = KNAccountsHooks::shared();
    hooks.pushFromRootViewController = [](const std::string& route, const base::Value& params, bool animated) {
        KNNavigation::pushFromRootViewController(route, params, animated);
    };
    hooks.createControllerWithPath = [](const std::string& route) {
        return KNControllerFactory::createControllerWithPath(route);
    };
    // A number that already has an account: the sign-in screen with it in the account field.
    hooks.openLoginWithAccount = [](const std::string& account) {
        const auto root = KNNavigation::appRootNavController();
        auto login = KNControllerFactory::createControllerWithPath(kLoginScreen);
        if (!root || !login) {
            return;
        }
        if (const auto form = std::dynamic_pointer_cast<KNLoginController>(login)) {
            form->setUserDefaultEmail(account);
        }
        root->pushViewController(std::move(login), true);
    };
    hooks.enterMainViewController = [] { KNNavigation::enterMainViewController(); };
    hooks.showMainAsOnlyScreen = [] { makeOnlyScreen(KNMainViewController::create()); };
    hooks.showLoginGuideAsOnlyScreen = [] {
        makeOnlyScreen(KNControllerFactory::createControllerWithPath(kLoginGuideScreen));
    };
    hooks.makeWebPage = [](const std::string& url) {
        return KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
            kWebScreen, std::string(KNControllerInitInfo::kInitWithParams),
            base::Array{base::Value(base::Dictionary{{"url", base::Value(url)}})}, KNControllerInitInfo::kModeNew));
    };
}
