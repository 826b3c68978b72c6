/*
 * Holds the application state and announces its changes. Each single step passes its start, end
 * and notice to step(), which refuses it unless the state matches, then changes the state and
 * posts. transitionTo() chains these steps towards a target. terminate() blocks further steps
 * until resetForTesting() clears the flag.
 */
#include "platform/base/Lifecycle.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"

namespace base {

Lifecycle& Lifecycle::sharedInstance() {
    static NoDestructor<Lifecycle> instance;
    // Registered once, on first use, after the instance has been built.
    static const ResetRegistry::Registration reset("base::Lifecycle", [] { sharedInstance().resetForTesting(); });
    return *instance;
}

void Lifecycle::post(std::string_view name) {
    sequence_.check();
    NotificationCenter::defaultCenter().post(name);
}

// "Did" notices go out after the change, "will" notices before it, so observers see the state they expect.
bool Lifecycle::step(ApplicationState from, ApplicationState to, std::string_view notice, bool noticeFirst) {
    sequence_.check();
    assertMainThread();
    if (terminated_ || state_ != from) {
        return false;
    }
    if (noticeFirst) {
        post(notice);
    }
    state_ = to;
    if (!noticeFirst) {
        post(notice);
    }
    // True means that the step was made; an observer of a "did" notice may have moved the state
    // again by now.
    return true;
}

bool Lifecycle::becomeActive() {
    sequence_.check();
    return step(ApplicationState::Inactive, ApplicationState::Active, kApplicationDidBecomeActiveNotification, false);
}

bool Lifecycle::resignActive() {
    sequence_.check();
    return step(ApplicationState::Active, ApplicationState::Inactive, kApplicationWillResignActiveNotification, true);
}

bool Lifecycle::enterBackground() {
    sequence_.check();
    return step(ApplicationState::Inactive, ApplicationState::Background, kApplicationDidEnterBackgroundNotification,
                false);
}

bool Lifecycle::enterForeground() {
    sequence_.check();
    return step(ApplicationState::Background, ApplicationState::Inactive, kApplicationWillEnterForegroundNotification,
                true);
}

bool Lifecycle::transitionTo(ApplicationState target) {
    sequence_.check();
    assertMainThread();
    // Bounded: the longest legal path has two steps; an observer that moves the state meanwhile cannot make
    // this loop for ever.
    for (int steps = 0; steps < 4 && !terminated_ && state_ != target; ++steps) {
        // From Active to Background, the first pass resigns to Inactive, the second enters
        // Background, and the loop condition then ends the walk.
        switch (state_) {
        case ApplicationState::Active:
            resignActive();
            break;
        case ApplicationState::Inactive:
            // Inactive lies between the other two, so the target picks the direction; a target of
            // Inactive has already ended the loop.
            target == ApplicationState::Active ? becomeActive() : enterBackground();
            break;
        case ApplicationState::Background:
            enterForeground();
            break;
        }
    }
    // Judged by the state reached, not by what the steps returned, because an observer may have
    // moved it or terminated.
    return !terminated_ && state_ == target;
}

void Lifecycle::terminate() {
    sequence_.check();
    assertMainThread();
    if (terminated_) {
        return;
    }
    // Set before posting, so an observer that calls terminate() again or tries a step changes
    // nothing.
    terminated_ = true;
    post(kApplicationWillTerminateNotification);
}

void Lifecycle::memoryWarning() {
    sequence_.check();
    assertMainThread();
    if (!terminated_) {
        post(kApplicationDidReceiveMemoryWarningNotification);
    }
}

void Lifecycle::resetForTesting() {
    sequence_.check();
    state_ = ApplicationState::Inactive;
    terminated_ = false;
}

} // namespace base
