#pragma once
// A navigation controller whose pan can slide its stack aside (the client's content stacks). The shell sets
// the pan of stacks it owns without knowing the class: the application's root stack has nothing behind it to
// uncover, so it never pans.
//
// Main thread only.

#include <cstdint>

class KSPannableNavigation {
public:
    // No pan at all (any value but the whole view or the top strip).
    static constexpr int32_t kPanGestureOff = 1;

    virtual ~KSPannableNavigation() = default;
    virtual void setPanGestureType(int32_t type) = 0;
};
