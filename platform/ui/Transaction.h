#pragma once
// Settings for the implicit animations of plain layers (layers that draw for no view): changing an animatable
// property of such a layer animates it from what is on screen to the new value, over the duration of the
// current transaction (a quarter second unless set), unless actions are disabled. Views' layers never animate
// implicitly; views animate through View::animate.
//
// A layer animates implicitly only once it has been in a layer tree for a turn of the run loop: a layer that
// is made, added and set up in one go appears at once.
//
// Transactions nest; settings made inside one hold until its commit. Outside any, the defaults hold.
// Main thread only.

#include "platform/ui/TimingFunction.h"

#include <functional>

namespace ui {

class Transaction {
public:
    static constexpr double kDefaultDuration = 0.25;

    static void begin();
    // Closes the innermost transaction; its completion runs (from the run loop) once every implicit animation
    // it started has stopped, at once when it started none.
    static void commit();

    static double animationDuration();
    static void setAnimationDuration(double seconds);
    static bool disableActions();
    static void setDisableActions(bool disable);
    static TimingFunction animationTimingFunction();
    static void setAnimationTimingFunction(const TimingFunction& function);
    static void setCompletionBlock(std::function<void()> completion);

    // For layers: the callback an implicit animation made now calls when it stops (counts it in the open
    // transaction), or nothing when no transaction is open.
    static std::function<void(bool)> trackImplicitAnimation();

    // Test fixtures: closes every transaction without completions.
    static void resetForTesting();
};

} // namespace ui
