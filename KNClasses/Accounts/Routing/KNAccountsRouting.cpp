/*
 * Connects the accounts screens to the shell's root navigation and screen registry. install()
 * registers the screen classes and then sets the objects through which the accounts code and the
 * shell reach each other. After that, RootNavigation answers the accounts code's wishes by making
 * a screen, mostly by its registered name, and placing it on the root container. Where there is no
 * root or no screen could be made, its own steps do nothing.
 */
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNAccountsScreens.h"
#include "KNClasses/Accounts/KNAccountsShell.h"
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNPushRegistrationShell.h"
#include "KNClasses/Accounts/Web/KNRegistrationViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Floors/Settings/KNTelemetryShell.h"

namespace {

// Replaces the whole stack with one screen. A null screen, such as one from a failed lookup by
// name, leaves the stack as it is, so the member is not left with an empty container.
void makeOnlyScreen(std::shared_ptr<ui::ViewController> screen) {
    const auto root = KNNavigation::appRootNavController();
    if (!root || !screen) {
        return;
    }
    // The shell's own container has a push that clears the stack; any other root gets a new stack
    // holding just this screen.
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(root)) {
        navigation->pushViewControllerWithClearAll(std::move(screen), true);
    } else {
        root->setViewControllers({std::move(screen)}, true);
    }
}

// The accounts screens' navigation on the root container and the screen registry.
class RootNavigation final : public KNAccountsNavigation {
public:
    void pushFromRootViewController(const std::string& route, const base::Value& params, bool animated) override {
        KNNavigation::pushFromRootViewController(route, params, animated);
    }
    std::shared_ptr<ui::ViewController> createControllerWithPath(const std::string& route) override {
        return KNControllerFactory::createControllerWithPath(route);
    }
    // A number that already has an account: the sign-in screen with it in the account field.
    void openLoginWithAccount(const std::string& account) override {
        const auto root = KNNavigation::appRootNavController();
        auto login = KNControllerFactory::createControllerWithPath(KNAccountsRouting::kLoginScreen);
        if (!root || !login) {
            return;
        }
        // The account is filled in before the push. If the registered login screen is of another
        // class, it still opens, just without the account.
        if (const auto form = std::dynamic_pointer_cast<KNLoginController>(login)) {
            form->setUserDefaultEmail(account);
        }
        root->pushViewController(std::move(login), true);
    }
    void enterMainViewController() override { KNNavigation::enterMainViewController(); }
    void showMainAsOnlyScreen() override { makeOnlyScreen(KNMainViewController::create()); }
    void showLoginGuideAsOnlyScreen() override {
        makeOnlyScreen(KNControllerFactory::createControllerWithPath(KNAccountsRouting::kLoginGuideScreen));
    }
    std::shared_ptr<ui::ViewController> makeWebPage(const std::string& url) override {
        // The parameters are wrapped in an array because an initialiser takes a list of arguments:
        // the page gets [{"url": url}] and reads the dictionary as its first argument.
        return KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
            KNAccountsRouting::kWebScreen, std::string(KNControllerInitInfo::kInitWithParams),
            base::Array{base::Value(base::Dictionary{{"url", base::Value(url)}})}, KNControllerInitInfo::kModeNew));
    }
};

} // namespace

// Gives each accounts screen two ways to be made, both ending in its makeWithParams. Arguments
// [{"a": 1}] call it with {"a": 1}, while an empty list or a plain make calls it with an empty
// value, so each screen must cope with having no parameters.
void KNAccountsRouting::registerScreenClasses() {
    for (const KNAccountsScreens::ScreenClass& entry : KNAccountsScreens::screenClasses()) {
        KNControllerClass screenClass;
        screenClass.name = entry.name;
        // The maker is copied into both lambdas, because the registry calls them long after this
        // loop's `entry` is gone.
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
    // Registers itself apart from the loop above, since it turns its parameters into a page type
    // and is also entered under a URL name.
    KNRegistrationViewController::registerClass();
    KNAccountsShell::install();
    KNAccountsNavigation::install(std::make_shared<RootNavigation>());
    // Puts the shared KNPhotosUploadManager behind the KCPhotosUploadManager interface, the slot
    // that AccountsModule::slots() adds to its list.
    KCPhotosUploadManager::install(KNPhotosUploadManager::sharedInstance());
    KNTelemetryShell::install();
    KNPushRegistrationShell::install();
}
