/*
 * Builds a table that pairs a screen's name with a factory and a type test, and finds entries in
 * it by exact name. One template derives both closures from the controller type, so a new screen
 * needs a single line in the list. Lookups share one copy of the table, while each call for the
 * list builds a new vector.
 */
#include "KNClasses/Accounts/KNAccountsScreens.h"

#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"
#include "KNClasses/Accounts/KNGroupBandMobileViewController.h"
#include "KNClasses/Accounts/KNGuideSteps.h"
#include "KNClasses/Accounts/KNInputRealNameRegisterViewController.h"
#include "KNClasses/Accounts/KNRegisterViewController.h"
#include "KNClasses/Accounts/KNSelectFriendsRecommendViewController.h"
#include "KNClasses/Accounts/KNSelectSchoolByManualRegisterViewController.h"
#include "KNClasses/Accounts/KNSelectSchoolRegisterViewController.h"

#include <algorithm>

namespace {

// The type test is a dynamic_cast, so a screen of a class derived from T passes as well.
template <class T> KNAccountsScreens::ScreenClass screenClass(std::string name) {
    return {std::move(name),
            [](const base::Value& params) -> std::shared_ptr<ui::ViewController> {
                auto screen = KNBaseViewController::make<T>();
                screen->initWithParams(params);
                return screen;
            },
            [](const ui::ViewController& screen) { return dynamic_cast<const T*>(&screen) != nullptr; }};
}

} // namespace

std::vector<KNAccountsScreens::ScreenClass> KNAccountsScreens::screenClasses() {
    return {
        screenClass<KNRegisterViewController>("KNRegisterViewController"),
        screenClass<KNCofirmRegisterViewController>("KNCofirmRegisterViewController"),
        screenClass<KNInputRealNameRegisterViewController>("KNInputRealNameRegisterViewController"),
        screenClass<KNSelectSchoolRegisterViewController>("KNSelectSchoolRegisterViewController"),
        screenClass<KNSelectSchoolByManualRegisterViewController>("KNSelectSchoolByManualRegisterViewController"),
        screenClass<KNSelectFriendsRecommendViewController>("KNSelectFriendsRecommendViewController"),
        screenClass<KNRmdPagesForGuideController>("KNRmdPagesForGuideController"),
        screenClass<KNGroupBandMobileViewController>("KNGroupBandMobileViewController"),
    };
}

const KNAccountsScreens::ScreenClass* KNAccountsScreens::screenClassNamed(const std::string& name) {
    // Built on the first lookup and alive until the program ends, so the returned pointer may be
    // kept. A pointer into a vector returned by screenClasses() would die with that vector.
    static const std::vector<ScreenClass> classes = screenClasses();
    const auto found =
        std::find_if(classes.begin(), classes.end(), [&](const ScreenClass& entry) { return entry.name == name; });
    return found == classes.end() ? nullptr : &*found;
}
