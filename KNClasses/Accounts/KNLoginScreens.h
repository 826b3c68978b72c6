#pragma once
// The sign-in screens' classes for the screen registry: "KNLoginGuideViewController" (opened as
// "loginGuide") and "KNLoginController" (opened as "login"). The registry lies above this library, so the
// program hands in its registering function at launch, before the named screens are bound.
//
// Main thread.

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include <functional>

struct KNLoginScreens {
    static void registerScreenClasses(const std::function<void(KNControllerClass)>& registerClass);
};
