#pragma once
// Base of every test that touches time, the main run loop, queues or the application state. Each test gets a
// ManualClock of its own (starting at ManualClock::kDefaultStart), an empty main run loop in Default mode and
// a freshly launched (Inactive) application; afterwards the global queue is drained, leftover work of the
// main loop and delayed work of the queues are dropped, and the clock that was there before is put back.
//
// Time moves only when the test says so: advanceBy(seconds) fires timers in time order, runUntilIdle() runs
// what is due now, runUntil(predicate) waits for work posted from other threads. No test sleeps.
//
// Derived fixtures set up in their constructor or SetUp(); this base does its work in its own constructor
// and destructor, so overriding SetUp/TearDown needs no call to the base.

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

class RunLoopFixture : public ::testing::Test {
protected:
    RunLoopFixture();
    ~RunLoopFixture() override;

    base::ManualClock& clock() { return *clock_; }
    base::RunLoop& loop() { return base::RunLoop::main(); }

    void advanceBy(double seconds) { loop().advanceBy(seconds); }
    int runUntilIdle() { return loop().runUntilIdle(); }
    // Real time is only a safety limit for work of other threads; it never paces a test. It is generous: a
    // loaded machine can take seconds for what usually takes milliseconds, and a page's first load starts the web
    // engine's processes (half a minute and more when every core is busy with other tests' builds and engines).
    bool runUntil(const std::function<bool()>& predicate, double realTimeLimit = 120.0) {
        return loop().runUntil(predicate, realTimeLimit);
    }

private:
    std::shared_ptr<base::Clock> previousClock_;
    std::shared_ptr<base::ManualClock> clock_;
};

} // namespace testsupport
