#pragma once
// The one source of time for the whole client. Everything that asks "what time is it" or "has this timed out"
// reads the current clock, so that tests can install a ManualClock and move time by hand.
//
// Two readings: now() is the calendar date (seconds since 1970, the same number a base::Date holds) and jumps
// when the user or a test sets the date; monotonic() only moves forward and is what time-outs, timers and
// delayed work are measured against.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace base {

class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since 1970-01-01 00:00 UTC.
    virtual double now() const = 0;
    // Seconds on a clock that never goes back; only differences mean anything.
    virtual double monotonic() const = 0;
    // Real time to wait until monotonic() reaches `deadline`, or nothing when only an explicit move of the
    // clock can get there (a manual clock). Used by whatever sleeps until a deadline.
    virtual std::optional<double> realSecondsUntil(double deadline) const = 0;

    // The process-wide clock. Starts as a RealClock; setCurrent(nullptr) goes back to one.
    static std::shared_ptr<Clock> current();
    static void setCurrent(std::shared_ptr<Clock> clock);
    // Shorthands for current()->now() and current()->monotonic().
    static double currentNow();
    static double currentMonotonic();

    // Called, on the thread that moved it, whenever time jumps: a manual clock moved or the current clock was
    // replaced. Run loops and the delayed-work scheduler use this to look at their deadlines again. A
    // listener must not add or remove listeners, and must be quick.
    using ListenerId = std::uint64_t;
    static ListenerId addJumpListener(std::function<void()> listener);
    // After this returns the listener is not running and is never called again.
    static void removeJumpListener(ListenerId id);

protected:
    static void notifyJump();
};

// The system clocks: the calendar from the system clock, monotonic() from the steady clock.
class RealClock final : public Clock {
public:
    double now() const override;
    double monotonic() const override;
    std::optional<double> realSecondsUntil(double deadline) const override;
};

// Time that moves only when told to. Both readings advance together; setNow() changes the calendar only, as
// when the user sets the phone's date.
class ManualClock final : public Clock {
public:
    // 2014-05-13 16:53:20 UTC: a fixed, ordinary date, so that date texts in tests do not depend on the day.
    static constexpr double kDefaultStart = 1400000000.0;
    // Monotonic readings start well above zero so that no code mistakes a real reading for "never".
    static constexpr double kMonotonicStart = 1000.0;

    explicit ManualClock(double start = kDefaultStart);

    double now() const override;
    double monotonic() const override;
    std::optional<double> realSecondsUntil(double deadline) const override;

    // Moves both readings forward by `seconds` (negative or zero: nothing happens).
    void advance(double seconds);
    // Moves both readings forward so that monotonic() is exactly `deadline` (earlier: nothing happens).
    void advanceTo(double deadline);
    // Sets the calendar date; monotonic() does not move.
    void setNow(double date);

private:
    mutable std::mutex mutex_;
    double now_;
    double monotonic_ = kMonotonicStart;
};

} // namespace base
