/*
 * Checks how clocks report time and move it. A manual clock pairs a settable date with a monotonic
 * reading that only steps forward; the fixture's clock() is one and is already current when a case
 * starts. The static calls on Clock work on state shared by the whole process, so replacing the
 * current clock changes what later reads through it return.
 */
#include "platform/base/Clock.h"

#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using base::Clock;
using base::ManualClock;

using ClockTest = testsupport::RunLoopFixture;

TEST_F(ClockTest, ManualClockMovesOnlyWhenTold) {
    ManualClock manual(5000.0);
    const double mono = manual.monotonic();
    EXPECT_EQ(manual.now(), 5000.0);

    manual.advance(2.5);
    EXPECT_EQ(manual.now(), 5002.5);
    EXPECT_EQ(manual.monotonic(), mono + 2.5);

    // Neither a negative step nor a moment already passed turns the clock back.
    manual.advance(-10);
    manual.advanceTo(mono); // in the past
    EXPECT_EQ(manual.now(), 5002.5);
    EXPECT_EQ(manual.monotonic(), mono + 2.5);

    manual.advanceTo(mono + 10.1);
    EXPECT_EQ(manual.monotonic(), mono + 10.1); // exactly, so a deadline is reached, not missed by rounding
    // The date takes the same step, 7.6 seconds from 5002.5; the comparison allows for rounding in
    // that sum.
    EXPECT_DOUBLE_EQ(manual.now(), 5010.1);
}

TEST_F(ClockTest, SettingTheDateLeavesMonotonicTimeAlone) {
    const double mono = clock().monotonic();
    clock().setNow(100.0);
    EXPECT_EQ(clock().now(), 100.0);
    EXPECT_EQ(clock().monotonic(), mono);
    EXPECT_EQ(clock().realSecondsUntil(mono), 0.0);
    EXPECT_FALSE(clock().realSecondsUntil(mono + 1).has_value()); // only a move of the clock gets there
}

TEST_F(ClockTest, FixtureInstallsAManualClockAtTheDefaultStart) {
    EXPECT_EQ(Clock::current().get(), &clock());
    EXPECT_EQ(Clock::currentNow(), ManualClock::kDefaultStart);
    clock().advance(60);
    EXPECT_EQ(Clock::currentNow(), ManualClock::kDefaultStart + 60);
}

TEST_F(ClockTest, ResettingTheCurrentClockGivesTheRealOne) {
    Clock::setCurrent(nullptr);
    auto real = std::dynamic_pointer_cast<base::RealClock>(Clock::current());
    ASSERT_TRUE(real);
    const double system = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The two clocks are read at different moments, so the margin covers the gap.
    EXPECT_NEAR(real->now(), system, 5.0);
    const double first = real->monotonic();
    EXPECT_GE(real->monotonic(), first);
    EXPECT_LE(*real->realSecondsUntil(first + 100), 100.0);
}

TEST_F(ClockTest, JumpListenersHearMovesAndClockChangesUntilRemoved) {
    int jumps = 0;
    const auto id = Clock::addJumpListener([&] { ++jumps; });
    clock().advance(1);
    clock().setNow(0);
    Clock::setCurrent(std::make_shared<ManualClock>());
    // One call each for the step, the new date and the replaced clock.
    EXPECT_EQ(jumps, 3);

    Clock::removeJumpListener(id);
    clock().advance(1);
    EXPECT_EQ(jumps, 3);
}

} // namespace
