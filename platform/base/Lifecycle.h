#pragma once
// The application's state and the notices of its changes. The UI layer's application drives it from the
// host's events; tests drive it directly. Every notice is posted on NotificationCenter::defaultCenter() with
// no object and no details.
//
// States move only along the legal path: Inactive <-> Active, Inactive <-> Background. transitionTo() walks
// that path, posting each notice on the way; a single step that is not legal from the current state does
// nothing and returns false. After terminate() the state no longer changes.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include <string_view>

namespace base {

enum class ApplicationState {
    Active,
    Inactive,
    Background,
};

inline constexpr std::string_view kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
inline constexpr std::string_view kApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
inline constexpr std::string_view kApplicationDidEnterBackgroundNotification =
    "ApplicationDidEnterBackgroundNotification";
inline constexpr std::string_view kApplicationWillEnterForegroundNotification =
    "ApplicationWillEnterForegroundNotification";
inline constexpr std::string_view kApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";
inline constexpr std::string_view kApplicationDidReceiveMemoryWarningNotification =
    "ApplicationDidReceiveMemoryWarningNotification";

class Lifecycle {
public:
    static Lifecycle& sharedInstance();

    ApplicationState state() const { return state_; }
    bool isTerminated() const { return terminated_; }

    // Single steps; each posts its notice and returns true, or returns false and posts nothing when the step
    // is not legal now.
    bool becomeActive();    // Inactive -> Active: did-become-active (after the change)
    bool resignActive();    // Active -> Inactive: will-resign-active (before the change)
    bool enterBackground(); // Inactive -> Background: did-enter-background (after the change)
    bool enterForeground(); // Background -> Inactive: will-enter-foreground (before the change)
    // Walks to `target` by legal steps (Active to Background resigns first; Background to Active comes to the
    // foreground first). False when terminated.
    bool transitionTo(ApplicationState target);
    // Posts will-terminate once; later calls and steps do nothing.
    void terminate();
    // Posts the memory warning (not after termination).
    void memoryWarning();

    // Back to a freshly launched process (Inactive, not terminated), posting nothing: the registry's reset.
    void resetForTesting();

private:
    bool step(ApplicationState from, ApplicationState to, std::string_view notice, bool noticeFirst);
    void post(std::string_view name);

    ApplicationState state_ = ApplicationState::Inactive;
    bool terminated_ = false;
    base::SequenceChecker sequence_;
};

} // namespace base
