#pragma once
// A feature as the program assembly sees it: its module's install(), the interfaces of the layers below that
// the module fills (its slots(), when it has any) and the screen names of its face (<Feature>Routes.h, when it
// has one). KSAppLaunch::features() lists them, so a feature is added to the program in one place, and the
// program-assembly test reads the slots and routes from the same list.
//
// A value, a row of the assembly's list; the assembly calls install() on the main thread at launch.

#include "KCCommon/KCHookSlot.h"

#include <string_view>
#include <vector>

struct KSFeatureModule {
    // The folder under KNClasses/ that holds the feature.
    std::string_view folder;
    void (*install)() = nullptr;
    std::vector<KCHookSlotEntry> (*slots)() = nullptr;
    std::vector<std::string_view> (*routes)() = nullptr;

    template <class Module> static KSFeatureModule of(std::string_view folder) {
        KSFeatureModule feature{folder, &Module::install};
        if constexpr (requires { Module::slots(); }) {
            feature.slots = &Module::slots;
        }
        return feature;
    }
    template <class Module, class Routes> static KSFeatureModule of(std::string_view folder) {
        KSFeatureModule feature = of<Module>(folder);
        feature.routes = &Routes::names;
        return feature;
    }
};
