#pragma once
// The phone turned by the hand that holds it: tests and the window host inject it. The screen on top of the key
// window decides: when it autorotates and supports the new orientation, it hears the rotate hooks, the status
// bar turns (and posts its orientation notices), and the key window is laid out in the new shape; otherwise
// nothing changes.
//
// Main thread only.

#include "platform/ui/ViewController.h"

#include <memory>

namespace ui {

class DeviceRotation {
public:
    static constexpr double kDuration = 0.3;

    // True when the top screen took the orientation (also when it was already in it).
    static bool rotateTo(InterfaceOrientation orientation);
    // The screen that decides: the key window's root, then whatever it presents, then a navigation
    // controller's top screen.
    static std::shared_ptr<ViewController> topScreen();
};

} // namespace ui
