/*
 * Keeps the process-wide clock and the jump listeners, each in a lazily built static with its own
 * mutex. A reading goes straight to the system clocks while the atomic flag says a RealClock is
 * installed, otherwise through a shared pointer copied under the lock. Replacing the clock or
 * moving a ManualClock changes the values under a mutex, lets it go, and then runs the listeners,
 * which can therefore read the time themselves.
 */
#include "platform/base/Clock.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <atomic>
#include <chrono>
#include <map>
#include <utility>

namespace base {

namespace {

struct CurrentClock {
    std::mutex mutex;
    std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    // Set with `clock`: the system clocks are then read without the lock and a shared owner's count, as run
    // loops, time-outs and transfers read them many times over.
    std::atomic<bool> real{true};
};

double realNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double realMonotonic() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

CurrentClock& currentClock() {
    static NoDestructor<CurrentClock> instance;
    static const ResetRegistry::Registration reset("base::Clock", [] { Clock::setCurrent(nullptr); });
    return *instance;
}

// Listeners are called with the registry locked, so that removal is final when removeJumpListener returns.
struct JumpListeners {
    std::mutex mutex;
    std::map<Clock::ListenerId, std::function<void()>> listeners;
    Clock::ListenerId nextId = 1;
};

JumpListeners& jumpListeners() {
    static NoDestructor<JumpListeners> instance;
    return *instance;
}

} // namespace

std::shared_ptr<Clock> Clock::current() {
    auto& c = currentClock();
    std::lock_guard lock(c.mutex);
    return c.clock;
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    if (!clock) {
        clock = std::make_shared<RealClock>();
    }
    // Declared outside the block so that the replaced clock is destroyed after the mutex is let
    // go; its destructor may then read the current clock without a deadlock.
    std::shared_ptr<Clock> old;
    {
        auto& c = currentClock();
        std::lock_guard lock(c.mutex);
        c.real.store(dynamic_cast<const RealClock*>(clock.get()) != nullptr, std::memory_order_release);
        old = std::exchange(c.clock, std::move(clock));
    }
    notifyJump();
}

double Clock::currentNow() {
    // A reader that finds the flag false takes whichever clock is installed once it has the lock,
    // so a replacement in between still gives a valid reading.
    return currentClock().real.load(std::memory_order_acquire) ? realNow() : current()->now();
}

double Clock::currentMonotonic() {
    return currentClock().real.load(std::memory_order_acquire) ? realMonotonic() : current()->monotonic();
}

Clock::ListenerId Clock::addJumpListener(std::function<void()> listener) {
    auto& j = jumpListeners();
    std::lock_guard lock(j.mutex);
    ListenerId id = j.nextId++;
    j.listeners.emplace(id, std::move(listener));
    return id;
}

void Clock::removeJumpListener(ListenerId id) {
    // Outlives the lock, so that what the listener captured is destroyed after the unlock. An
    // unknown id changes nothing.
    std::function<void()> removed;
    auto& j = jumpListeners();
    std::lock_guard lock(j.mutex);
    if (auto it = j.listeners.find(id); it != j.listeners.end()) {
        removed = std::move(it->second);
        j.listeners.erase(it);
    }
}

void Clock::notifyJump() {
    auto& j = jumpListeners();
    std::lock_guard lock(j.mutex);
    for (auto& [id, listener] : j.listeners) {
        listener();
    }
}

double RealClock::now() const {
    return realNow();
}

double RealClock::monotonic() const {
    return realMonotonic();
}

std::optional<double> RealClock::realSecondsUntil(double deadline) const {
    // Zero or negative once the deadline is reached.
    return deadline - monotonic();
}

ManualClock::ManualClock(double start) : now_(start) {}

double ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double ManualClock::monotonic() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

std::optional<double> ManualClock::realSecondsUntil(double deadline) const {
    std::lock_guard lock(mutex_);
    // From the start at 1000, a deadline of 1005 gives nothing until advance(5), then 0.
    if (deadline <= monotonic_) {
        return 0.0;
    }
    return std::nullopt;
}

void ManualClock::advance(double seconds) {
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0)) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        now_ += seconds;
        monotonic_ += seconds;
    }
    notifyJump();
}

void ManualClock::advanceTo(double deadline) {
    {
        std::lock_guard lock(mutex_);
        if (!(deadline > monotonic_)) {
            return;
        }
        // Must come before monotonic_ is overwritten: from 1000 to a deadline of 1030 the calendar
        // gains 30. The deadline is then assigned, not added up, so rounding cannot leave it just
        // short.
        now_ += deadline - monotonic_;
        monotonic_ = deadline;
    }
    notifyJump();
}

void ManualClock::setNow(double date) {
    {
        std::lock_guard lock(mutex_);
        now_ = date;
    }
    notifyJump();
}

} // namespace base
