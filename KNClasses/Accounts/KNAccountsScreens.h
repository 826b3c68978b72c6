#pragma once
// The screens of this library that open by registered name, each with how to make one from the parameters of
// initWithParams. The screen registry lies above this library: the program (or the shell's top library) turns
// each entry into a registered screen class at launch.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct KNAccountsScreens {
    struct ScreenClass {
        std::string name;
        // A new screen given its parameters (a null value when there are none).
        std::function<std::shared_ptr<ui::ViewController>(const base::Value& params)> makeWithParams;
        std::function<bool(const ui::ViewController& screen)> isInstance;
    };

    static std::vector<ScreenClass> screenClasses();
    // The entry of the name; nothing when this library has no such screen.
    static const ScreenClass* screenClassNamed(const std::string& name);
};
