/*
 * Drives base::Timer on a run loop whose clock is moved by hand, so long schedules pass without
 * waiting. A test starts timers with an interval, a repeat flag and a callback, moves time with
 * advanceBy(), then compares recorded fire times or counts. The callbacks write to locals captured
 * by reference, so those locals have to outlive the timers.
 */
#include "platform/base/Timer.h"

#include "platform/base/Clock.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using base::RunLoopMode;
using base::Timer;

class TimerTest : public testsupport::RunLoopFixture {
protected:
    // Seconds since the manual clock's start, so expectations can be small numbers such as 30
    // instead of absolute dates.
    double elapsed() const { return base::Clock::currentNow() - base::ManualClock::kDefaultStart; }
};

TEST_F(TimerTest, RepeatingThirtySecondTimerFiresThreeTimesInNinetyFiveSeconds) {
    std::vector<double> fires;
    Timer heartbeat;
    heartbeat.start(30.0, true, [&] { fires.push_back(elapsed()); });
    advanceBy(95);
    EXPECT_EQ(fires, (std::vector<double>{30, 60, 90}));
    EXPECT_TRUE(heartbeat.isValid());
    // The next date comes from the schedule, 90 + 30 = 120, and not from the 95 the clock shows
    // now.
    EXPECT_EQ(heartbeat.fireDate(), base::ManualClock::kDefaultStart + 120);
    EXPECT_EQ(heartbeat.interval(), 30.0);
    EXPECT_TRUE(heartbeat.repeats());
}

TEST_F(TimerTest, OneShotFiresOnceThenIsInvalid) {
    int fires = 0;
    Timer guard;
    guard.start(10.0, false, [&] { ++fires; });
    advanceBy(9.9);
    EXPECT_EQ(fires, 0);
    advanceBy(100);
    EXPECT_EQ(fires, 1);
    EXPECT_FALSE(guard.isValid());
    EXPECT_FALSE(guard.fireDate().has_value());
}

TEST_F(TimerTest, StoppedOrDestroyedTimerNeverFires) {
    int fires = 0;
    Timer stopped;
    stopped.start(1.0, true, [&] { ++fires; });
    stopped.stop();
    EXPECT_FALSE(stopped.isValid());
    {
        Timer scoped;
        // Leaving the block destroys a running timer, which has to cancel its schedule just as
        // stop() does.
        scoped.start(1.0, true, [&] { ++fires; });
    }
    advanceBy(10);
    EXPECT_EQ(fires, 0);
}

TEST_F(TimerTest, CallbackMayStopOrDestroyItsOwnTimer) {
    int fires = 0;
    Timer stopsItself;
    stopsItself.start(1.0, true, [&] {
        ++fires;
        stopsItself.stop();
    });
    auto owned = std::make_unique<Timer>();
    owned->start(1.0, true, [&] {
        ++fires;
        owned.reset(); // the callback's captures must survive until it returns
    });
    advanceBy(5);
    // One fire from each timer: both end themselves in their first callback, so 5 seconds give 2
    // fires and not 10.
    EXPECT_EQ(fires, 2);
    EXPECT_FALSE(owned);
}

TEST_F(TimerTest, RestartReplacesTheSchedule) {
    std::vector<double> fires;
    Timer timer;
    timer.start(5.0, false, [&] { fires.push_back(-1); });
    // A second start() drops the first schedule with its callback; a surviving one would put -1
    // into the list at 5 seconds.
    timer.start(2.0, true, [&] { fires.push_back(elapsed()); });
    advanceBy(6);
    EXPECT_EQ(fires, (std::vector<double>{2, 4, 6}));
}

TEST_F(TimerTest, MissedFiresCollapseIntoOneAndTheRhythmStays) {
    std::vector<double> fires;
    Timer timer;
    timer.start(10.0, true, [&] { fires.push_back(elapsed()); });
    loop().setMode(RunLoopMode::Tracking); // a long drag holds back a default-mode timer
    advanceBy(35);
    EXPECT_TRUE(fires.empty());

    // The fires due at 10, 20 and 30 were held back. They come as one at 35, and the next is at
    // 40, on the old grid, not at 45.
    loop().setMode(RunLoopMode::Default);
    runUntilIdle();
    advanceBy(5);
    EXPECT_EQ(fires, (std::vector<double>{35, 40}));
}

TEST_F(TimerTest, CommonModeTimerFiresWhileTracking) {
    int defaultFires = 0;
    int commonFires = 0;
    Timer images;
    Timer network;
    images.start(
        1.0, true, [&] { ++defaultFires; }, RunLoopMode::Default);
    network.start(
        1.0, true, [&] { ++commonFires; }, RunLoopMode::Common);
    EXPECT_EQ(network.mode(), RunLoopMode::Common);
    loop().setMode(RunLoopMode::Tracking);
    advanceBy(3);
    EXPECT_EQ(defaultFires, 0);
    EXPECT_EQ(commonFires, 3);
}

TEST_F(TimerTest, FireDateFollowsTheCalendarButFiringFollowsElapsedTime) {
    int fires = 0;
    Timer timer;
    timer.start(60.0, false, [&] { ++fires; });
    clock().setNow(clock().now() + 86400); // the user moves the date a day ahead
    // The date moves along with the calendar, but no time has elapsed for the loop, so nothing is
    // due yet.
    EXPECT_EQ(timer.fireDate(), clock().now() + 60);
    runUntilIdle();
    EXPECT_EQ(fires, 0);
    advanceBy(60);
    EXPECT_EQ(fires, 1);
}

TEST_F(TimerTest, SetFireDateMovesTheNextFireAndKeepsTheInterval) {
    std::vector<double> fires;
    Timer timer;
    timer.start(10.0, true, [&] { fires.push_back(elapsed()); });
    timer.setFireDate(clock().now() + 3);
    // The first fire moves from 10 to 3, and the later ones count on from there: 13, 23.
    advanceBy(23);
    EXPECT_EQ(fires, (std::vector<double>{3, 13, 23}));
}

TEST_F(TimerTest, MovedTimerKeepsRunningAndTheEmptyOneStopsNothing) {
    int fires = 0;
    Timer first;
    first.start(1.0, true, [&] { ++fires; });
    Timer second = std::move(first);
    // The schedule belongs to second after the move, so stopping the emptied timer must not reach
    // it.
    first.stop();
    advanceBy(2);
    EXPECT_EQ(fires, 2);
    EXPECT_TRUE(second.isValid());
    EXPECT_FALSE(first.isValid());
}

TEST_F(TimerTest, TimerOnALoopThatIsGoneDoesNothing) {
    Timer timer;
    {
        // This loop ends before the timer does. The timer then has to report itself invalid and
        // still accept setFireDate() and stop().
        base::RunLoop other;
        timer.start(
            1.0, true, [] {}, RunLoopMode::Default, other);
        EXPECT_TRUE(timer.isValid());
    }
    EXPECT_FALSE(timer.isValid());
    timer.setFireDate(0);
    timer.stop();
}

} // namespace
