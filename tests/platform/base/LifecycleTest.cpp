/*
 * Drives the Lifecycle singleton between its inactive, active and background states and checks
 * which notices it posts. The fixture observes six notifications and records each as its name plus
 * the state at that moment. One list of strings thus pins down both the order of the notices and
 * whether the state changed before or after each one. "Will" notices arrive in the old state,
 * "did" notices in the new one.
 */
#include "platform/base/Lifecycle.h"

#include "platform/base/NotificationCenter.h"
#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::ApplicationState;
using base::Lifecycle;

// The returned words become part of the recorded strings, so the expected lists below depend on
// their exact spelling.
const char* stateName(ApplicationState state) {
    switch (state) {
    case ApplicationState::Active:
        return "active";
    case ApplicationState::Inactive:
        return "inactive";
    case ApplicationState::Background:
        return "background";
    }
    return "?";
}

// Records every notice with the state observers see when it arrives.
class LifecycleTest : public testsupport::RunLoopFixture {
protected:
    // Observers are added in the constructor, before a test body makes its first transition.
    LifecycleTest() {
        for (auto name :
             {base::kApplicationDidBecomeActiveNotification, base::kApplicationWillResignActiveNotification,
              base::kApplicationDidEnterBackgroundNotification, base::kApplicationWillEnterForegroundNotification,
              base::kApplicationWillTerminateNotification, base::kApplicationDidReceiveMemoryWarningNotification}) {
            tokens.push_back(
                base::NotificationCenter::defaultCenter().addObserver(name, [this](const base::Notification& n) {
                    // The state is read while the notice is being delivered, not after the
                    // transition has ended.
                    notices.push_back(n.name() + " in " + stateName(lifecycle().state()));
                }));
        }
    }
    // Looked up on each call instead of being kept, since one test restarts the singleton between
    // its cases.
    Lifecycle& lifecycle() { return Lifecycle::sharedInstance(); }

    // Keeps the observers registered for the life of the fixture; an observer whose token is gone
    // hears nothing.
    std::vector<base::ObserverToken> tokens;
    std::vector<std::string> notices;
};

TEST_F(LifecycleTest, LaunchBackgroundAndForegroundPostTheirNoticesInOrder) {
    EXPECT_EQ(lifecycle().state(), ApplicationState::Inactive);
    EXPECT_TRUE(lifecycle().transitionTo(ApplicationState::Active));
    // There is no direct step from active to background, so the walk passes through inactive and
    // posts two notices: resigning while still active, then the background notice. The way back
    // also takes two steps.
    EXPECT_TRUE(lifecycle().transitionTo(ApplicationState::Background));
    EXPECT_TRUE(lifecycle().transitionTo(ApplicationState::Active));
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "ApplicationDidBecomeActiveNotification in active",
                           "ApplicationWillResignActiveNotification in active",
                           "ApplicationDidEnterBackgroundNotification in background",
                           "ApplicationWillEnterForegroundNotification in background",
                           "ApplicationDidBecomeActiveNotification in active",
                       }));
}

TEST_F(LifecycleTest, IllegalStepsChangeNothingAndPostNothing) {
    struct Case {
        ApplicationState from;
        bool (Lifecycle::*step)();
        const char* what;
    };
    // Three states times four steps make twelve pairs. Four are legal: activate or enter the
    // background from inactive, resign from active, enter the foreground from background. These
    // are the other eight.
    const Case cases[] = {
        {ApplicationState::Inactive, &Lifecycle::resignActive, "resign while inactive"},
        {ApplicationState::Inactive, &Lifecycle::enterForeground, "foreground while inactive"},
        {ApplicationState::Active, &Lifecycle::becomeActive, "activate twice"},
        {ApplicationState::Active, &Lifecycle::enterBackground, "background straight from active"},
        {ApplicationState::Active, &Lifecycle::enterForeground, "foreground while active"},
        {ApplicationState::Background, &Lifecycle::becomeActive, "activate from background"},
        {ApplicationState::Background, &Lifecycle::resignActive, "resign in background"},
        {ApplicationState::Background, &Lifecycle::enterBackground, "background twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from a new start and not from where the previous one ended.
        testsupport::restart<Lifecycle>();
        lifecycle().transitionTo(c.from);
        // Drops the notices posted on the way to the starting state, so that they are not taken
        // for the work of the illegal step.
        notices.clear();
        EXPECT_FALSE((lifecycle().*c.step)());
        EXPECT_EQ(lifecycle().state(), c.from);
    }
    EXPECT_TRUE(notices.empty());
}

TEST_F(LifecycleTest, SingleLegalStepsMoveOneState) {
    // The steps go from inactive to active, inactive, background and back to inactive, with one
    // notice each, hence four.
    EXPECT_TRUE(lifecycle().becomeActive());
    EXPECT_TRUE(lifecycle().resignActive());
    EXPECT_TRUE(lifecycle().enterBackground());
    EXPECT_TRUE(lifecycle().enterForeground());
    EXPECT_EQ(lifecycle().state(), ApplicationState::Inactive);
    EXPECT_EQ(notices.size(), 4u);
    EXPECT_TRUE(lifecycle().transitionTo(ApplicationState::Inactive)); // already there: nothing to post
    EXPECT_EQ(notices.size(), 4u);
}

TEST_F(LifecycleTest, TerminationIsPostedOnceAndEndsAllChanges) {
    // Background is one step from the initial inactive state, so this posts a single notice.
    lifecycle().transitionTo(ApplicationState::Background);
    lifecycle().memoryWarning();
    lifecycle().terminate();
    lifecycle().terminate();
    EXPECT_TRUE(lifecycle().isTerminated());
    EXPECT_FALSE(lifecycle().transitionTo(ApplicationState::Active));
    EXPECT_FALSE(lifecycle().enterForeground());
    // After termination even a memory warning posts nothing, which is why the list below holds
    // just one.
    lifecycle().memoryWarning();
    EXPECT_EQ(lifecycle().state(), ApplicationState::Background);
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "ApplicationDidEnterBackgroundNotification in background",
                           "ApplicationDidReceiveMemoryWarningNotification in background",
                           "ApplicationWillTerminateNotification in background",
                       }));
}

TEST_F(LifecycleTest, AnObserverMayMoveTheStateFromADidNotice) {
    // A screen that goes straight back to the background when activated must not confuse the walk.
    auto bounce = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationDidBecomeActiveNotification,
        [this](const base::Notification&) { lifecycle().resignActive(); });
    // The activation notice is delivered inside this call, and the extra observer resigns at once.
    // When control returns to the walk, the state is inactive and not the requested active, so the
    // result is false.
    EXPECT_FALSE(lifecycle().transitionTo(ApplicationState::Active));
    EXPECT_EQ(lifecycle().state(), ApplicationState::Inactive);
    EXPECT_EQ(notices.back(), "ApplicationWillResignActiveNotification in active");
}

} // namespace
