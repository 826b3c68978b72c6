/*
 * Hands the account screens to a registry under the names by which they are opened. The guide and
 * the login controller use the standard description, while the password screen gets its own,
 * because its constructor takes a mode and a sign-in flag that have to be read from the
 * parameters.
 */
#include "KNClasses/Accounts/KNLoginScreens.h"

#include "KNClasses/Accounts/KNChangepassowrdViewController.h"
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"

namespace {

// The password screen opens by name from the settings with its mode ("changeMode": 0 sets a first password, 1
// changes it) and whether the member signs in again afterwards ("needRelogin").
KNControllerClass passwordScreenClass() {
    using Screen = KNChangepassowrdViewController;
    KNControllerClass screenClass;
    screenClass.name = "KNChangepassowrdViewController";
    // Opened without parameters, the screen changes a password and asks for a new sign-in.
    screenClass.make = [] { return KNBaseViewController::make<Screen>(Screen::kModeChangePassword, true); };
    screenClass.initialisers.emplace(std::string(KNControllerInitInfo::kInitWithParams),
                                     [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
                                         // Only the first argument is read; an empty list counts
                                         // as an empty value.
                                         const base::Value params =
                                             arguments.empty() ? base::Value() : arguments.front();
                                         const int32_t mode = params.find("changeMode").asInt64() == 0
                                                                  ? Screen::kModeSetPassword
                                                                  : Screen::kModeChangePassword;
                                         // A missing flag means true, so signing in again is
                                         // skipped only on an explicit false.
                                         const bool relogin = params.find("needRelogin").asBool().value_or(true);
                                         return KNBaseViewController::make<Screen>(mode, relogin);
                                     });
    screenClass.isInstance = [](const ui::ViewController& screen) {
        // Tests the object's real type, so a subclass counts as well.
        return dynamic_cast<const Screen*>(&screen) != nullptr;
    };
    return screenClass;
}

} // namespace

void KNLoginScreens::registerScreenClasses(const std::function<void(KNControllerClass)>& registerClass) {
    registerClass(KNControllerClass::of<KNLoginGuideViewController>("KNLoginGuideViewController"));
    registerClass(KNControllerClass::of<KNLoginController>("KNLoginController"));
    registerClass(passwordScreenClass());
}
