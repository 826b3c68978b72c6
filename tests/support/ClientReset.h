#pragma once
// The one reset point between tests: drains the background queues, puts every registered process-wide object
// back to its fresh state (see base::ResetRegistry), drops what is left on the main run loop, and brings the
// application state and the clock back to those of a freshly started process. The test main calls it after
// every test, so each test program passes whole and in any order.
//
// A test that restarts one object on purpose (the client starts again, a member signs out) or a fixture that
// must reset one before its own members go uses restart<T>(): the same registry entry, never a reset of its own.
//
// Main thread only.

#include "platform/base/ResetRegistry.h"

#include <string_view>

namespace testsupport {

void resetClientState();

// Nothing registered: the object was never made, so it is as fresh as a restart would leave it.
inline void restartNamed(std::string_view name) {
    base::ResetRegistry::sharedInstance().reset(name);
}
// Resets the objects of these types, in this order, by their registry entries; one never made is left as it is.
template <class... Objects> void restart() {
    (restartNamed(base::ResetRegistry::nameOf<Objects>()), ...);
}
// Puts a layer's hook slots back to their defaults (a list such as KSShellHooks::slots()), by their entries.
template <class Slots> void restartSlots(const Slots& slots) {
    for (const auto& slot : slots) {
        restartNamed(slot.name);
    }
}

} // namespace testsupport
