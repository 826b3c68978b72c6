#include "platform/base/RunLoop.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace base {

namespace {

// A task that keeps re-posting itself would otherwise make runUntilIdle() spin for ever.
constexpr int kMaxIdleRounds = 1000000;
constexpr double kMinRepeatInterval = 0.0001;
// How soon runUntil() looks at its predicate again without a wake-up: at once at first, then less often while
// nothing happens, so that a long wait costs little.
constexpr auto kFirstRecheck = std::chrono::milliseconds(1);
constexpr auto kLastRecheck = std::chrono::milliseconds(64);

std::atomic<std::uint64_t> gNextTimerId{1};

std::chrono::steady_clock::duration toSteady(double seconds) {
    // Capped so that a far deadline cannot overflow the steady clock's representation.
    seconds = std::min(seconds, 365.0 * 86400);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

bool runsIn(RunLoopMode scheduled, RunLoopMode current) {
    return (static_cast<unsigned>(scheduled) & static_cast<unsigned>(current)) != 0;
}

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// Sleeps while `word` still holds `seen`, until woken or `until` (steady clock) passes. A futex rather than a
// condition variable: a thread woken from one takes its mutex back marked as contended, and so makes a second
// system call (a wake-up for nobody) each time it lets the lock go.

void futexWait(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
               std::optional<std::chrono::steady_clock::time_point> until) {
    timespec deadline{};
    if (until) {
        const auto since = until->time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        deadline.tv_sec = static_cast<time_t>(seconds.count());
        deadline.tv_nsec =
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    }
    // An absolute time on CLOCK_MONOTONIC, the steady clock's.
    ::syscall(SYS_futex, &word, FUTEX_WAIT_BITSET_PRIVATE, seen, until ? &deadline : nullptr, nullptr,
              FUTEX_BITSET_MATCH_ANY);
}

void futexWakeAll(const std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace

struct RunLoop::Core {
    struct Posted {
        std::uint64_t seq;
        RunLoopMode mode;
        Task task;
    };
    struct TimerEntry {
        double deadline;
        std::uint64_t seq; // orders timers due at the same time, and bounds one round of runOnce()
        double interval;   // 0: one-shot
        RunLoopMode mode;
        std::shared_ptr<Task> task;
    };
    using OrderKey = std::tuple<double, std::uint64_t, TimerId>;

    explicit Core(bool isMain) : isMain(isMain), owner(std::this_thread::get_id()) {}

    bool isOwnerThread() const { return isMain ? isMainThread() : std::this_thread::get_id() == owner; }

    // Anything that may end a wait: posts, new timers, stop, wake-ups, clock jumps. `apply` runs under the lock,
    // and the loop is woken once the lock is let go: woken while it is still held, the loop's thread would only
    // block on it again, a second switch for every post when both threads share a core. A loop that is not
    // asleep is not woken (no system call): it looks at the changes before it sleeps.
    template <class Apply> void change(Apply&& apply) {
        bool asleep = false;
        {
            std::lock_guard lock(mutex);
            apply();
            ++changes;
            changed.store(static_cast<std::uint32_t>(changes), std::memory_order_release);
            asleep = sleepers.load(std::memory_order_relaxed) > 0;
        }
        if (asleep) {
            futexWakeAll(changed);
        }
    }

    // Both need the mutex held.
    std::optional<double> nextDeadlineLocked() const {
        for (const auto& [deadline, seq, id] : order) {
            if (runsIn(timers.at(id).mode, mode)) {
                return deadline;
            }
        }
        return std::nullopt;
    }
    bool hasPostedLocked() const {
        for (const auto& p : posted) {
            if (runsIn(p.mode, mode)) {
                return true;
            }
        }
        return false;
    }

    void insertTimerLocked(TimerId id, TimerEntry entry) {
        order.emplace(entry.deadline, entry.seq, id);
        timers.emplace(id, std::move(entry));
    }

    // Waits until there may be something to do: work is ready, a stop was asked, something changed, the next
    // timer is due on a real clock, or the real-time limit passed.
    // `since`: a count of changes taken earlier; a change after it (a wake-up already given) ends the wait.
    void waitForWork(std::optional<std::chrono::steady_clock::time_point> limit,
                     std::optional<std::uint64_t> since = std::nullopt) {
        std::optional<std::chrono::steady_clock::time_point> until;
        std::uint32_t seen = 0;
        {
            std::lock_guard lock(mutex);
            if (stopRequested || hasPostedLocked() || (since && changes != *since)) {
                return;
            }
            until = limit;
            if (auto next = nextDeadlineLocked()) {
                if (auto seconds = Clock::current()->realSecondsUntil(*next)) {
                    if (*seconds <= 0) {
                        return;
                    }
                    auto due = std::chrono::steady_clock::now() + toSteady(*seconds);
                    if (!until || due < *until) {
                        until = due;
                    }
                }
            }
            seen = static_cast<std::uint32_t>(changes);
            sleepers.fetch_add(1, std::memory_order_relaxed);
        }
        // A change made after the look above either finds this thread counted as asleep and wakes it, or has
        // already moved `changed` past `seen`, so that the wait returns at once.
        while (changed.load(std::memory_order_acquire) == seen &&
               (!until || std::chrono::steady_clock::now() < *until)) {
            futexWait(changed, seen, until);
        }
        sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    const bool isMain;
    const std::thread::id owner;
    Clock::ListenerId listener = 0;

    mutable std::mutex mutex;
    // The low bits of `changes`, the word a sleeping loop waits on; written under the mutex.
    std::atomic<std::uint32_t> changed{0};
    // Threads in waitForWork's sleep; counted in under the mutex, so that a change made after sees them.
    std::atomic<int> sleepers{0};
    RunLoopMode mode = RunLoopMode::Default;
    std::deque<Posted> posted;
    std::unordered_map<TimerId, TimerEntry> timers;
    std::set<OrderKey> order;
    std::uint64_t nextSeq = 1;
    std::uint64_t changes = 0;
    bool stopRequested = false;
};

namespace {

void requireOwner(const RunLoop& loop, const char* what) {
    if (!loop.isCurrentThread()) {
        fatalMisuse(what);
    }
}

} // namespace

RunLoop::RunLoop() : RunLoop(false) {}

RunLoop::RunLoop(bool isMain) : core_(std::make_shared<Core>(isMain)) {
    std::weak_ptr<Core> weak = core_;
    // Called on the thread that moves the clock: the core's lock makes that safe, so no bindWeak here.
    core_->listener = Clock::addJumpListener([weak] {
        if (const auto core = weak.lock()) {
            core->change([] {});
        }
    });
}

RunLoop::~RunLoop() {
    Clock::removeJumpListener(core_->listener);
}

RunLoop& RunLoop::main() {
    static NoDestructor<RunLoop> loop(true);
    return *loop;
}

void RunLoop::resetMain() {
    assertMainThread();
    auto& core = *main().core_;
    std::deque<Core::Posted> posted;
    std::unordered_map<TimerId, Core::TimerEntry> timers;
    core.change([&] {
        posted.swap(core.posted);
        timers.swap(core.timers);
        core.order.clear();
        core.mode = RunLoopMode::Default;
        core.stopRequested = false;
    });
    // The dropped tasks are destroyed here, unlocked: their captures may post again.
}

void RunLoop::post(Task task, RunLoopMode mode) {
    if (!task) {
        return;
    }
    // A core of its own: the loop may take the task and end before this thread wakes it.
    const std::shared_ptr<Core> core = core_;
    core->change([&] { core->posted.push_back({core->nextSeq++, mode, std::move(task)}); });
}

DelayedCall RunLoop::performAfterDelay(double delay, Task task, RunLoopMode mode) {
    if (!task) {
        return {};
    }
    return DelayedCall(core_, addTimer(delay, 0, std::move(task), mode));
}

void RunLoop::wakeUp() {
    const std::shared_ptr<Core> core = core_;
    core->change([] {});
}

void RunLoop::stop() {
    const std::shared_ptr<Core> core = core_;
    core->change([&core] { core->stopRequested = true; });
}

RunLoopMode RunLoop::mode() const {
    std::lock_guard lock(core_->mutex);
    return core_->mode;
}

void RunLoop::setMode(RunLoopMode mode) {
    requireOwner(*this, "RunLoop::setMode off the loop's thread");
    if (mode == RunLoopMode::Common) {
        fatalMisuse("a run loop cannot run in the common modes");
    }
    core_->change([this, mode] { core_->mode = mode; });
}

bool RunLoop::runOnce() {
    requireOwner(*this, "RunLoop::runOnce off the loop's thread");
    Core& core = *core_;
    std::uint64_t bound;
    {
        std::lock_guard lock(core.mutex);
        bound = core.nextSeq;
    }
    const double now = Clock::currentMonotonic();
    bool ran = false;

    // One task at a time, looking again after each: a task may change the mode.
    while (true) {
        Task task;
        {
            std::lock_guard lock(core.mutex);
            for (auto it = core.posted.begin(); it != core.posted.end() && it->seq < bound; ++it) {
                if (runsIn(it->mode, core.mode)) {
                    task = std::move(it->task);
                    core.posted.erase(it);
                    break;
                }
            }
        }
        if (!task) {
            break;
        }
        task();
        ran = true;
    }

    while (true) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard lock(core.mutex);
            for (auto it = core.order.begin(); it != core.order.end(); ++it) {
                const auto [deadline, seq, id] = *it;
                if (deadline > now) {
                    break;
                }
                auto& entry = core.timers.at(id);
                if (seq >= bound || !runsIn(entry.mode, core.mode)) {
                    continue;
                }
                task = entry.task;
                core.order.erase(it);
                if (entry.interval <= 0) {
                    core.timers.erase(id);
                } else {
                    // Fires missed while the loop was busy or in another mode collapse into this one.
                    double next = deadline + entry.interval;
                    if (next <= now) {
                        next = deadline + (std::floor((now - deadline) / entry.interval) + 1) * entry.interval;
                        if (next <= now) {
                            next = now + entry.interval;
                        }
                    }
                    entry.deadline = next;
                    entry.seq = core.nextSeq++;
                    core.order.emplace(entry.deadline, entry.seq, id);
                }
                break;
            }
        }
        if (!task) {
            break;
        }
        (*task)();
        ran = true;
    }
    return ran;
}

int RunLoop::runUntilIdle() {
    int rounds = 0;
    while (runOnce()) {
        if (++rounds >= kMaxIdleRounds) {
            log(LogLevel::Error, "RunLoop::runUntilIdle: work keeps coming; giving up");
            break;
        }
    }
    return rounds;
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double realTimeLimit) {
    requireOwner(*this, "RunLoop::runUntil off the loop's thread");
    const auto limit = std::chrono::steady_clock::now() + toSteady(std::max(realTimeLimit, 0.0));
    auto recheck = std::chrono::steady_clock::duration(kFirstRecheck);
    while (true) {
        if (predicate()) {
            return true;
        }
        if (runUntilIdle() > 0) {
            recheck = kFirstRecheck;
            continue;
        }
        if (std::chrono::steady_clock::now() >= limit) {
            return predicate();
        }
        // A worker may change what the predicate reads without a post or a wake-up (an atomic flag, a
        // stand-in server's state): looking again now and then ends such a wait soon after it happens rather
        // than at the limit.
        core_->waitForWork(std::min(limit, std::chrono::steady_clock::now() + recheck));
        recheck = std::min<std::chrono::steady_clock::duration>(recheck * 2, kLastRecheck);
    }
}

bool RunLoop::runUntilWoken(const std::function<bool()>& predicate, double realTimeLimit) {
    requireOwner(*this, "RunLoop::runUntilWoken off the loop's thread");
    const auto limit = std::chrono::steady_clock::now() + toSteady(std::max(realTimeLimit, 0.0));
    while (true) {
        // Taken before the predicate looks, so that a wake-up given while it looks is not slept through.
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(core_->mutex);
            seen = core_->changes;
        }
        if (predicate()) {
            return true;
        }
        if (runUntilIdle() > 0) {
            continue;
        }
        if (std::chrono::steady_clock::now() >= limit) {
            return predicate();
        }
        core_->waitForWork(limit, seen);
    }
}

void RunLoop::advanceBy(double seconds) {
    requireOwner(*this, "RunLoop::advanceBy off the loop's thread");
    auto manual = std::dynamic_pointer_cast<ManualClock>(Clock::current());
    if (!manual) {
        fatalMisuse("RunLoop::advanceBy needs a ManualClock as the current clock");
    }
    const double target = manual->monotonic() + std::max(seconds, 0.0);
    runUntilIdle();
    while (true) {
        std::optional<double> next;
        {
            std::lock_guard lock(core_->mutex);
            next = core_->nextDeadlineLocked();
        }
        if (!next || *next > target) {
            break;
        }
        manual->advanceTo(*next);
        runUntilIdle();
    }
    manual->advanceTo(target);
    runUntilIdle();
}

void RunLoop::run() {
    requireOwner(*this, "RunLoop::run off the loop's thread");
    while (true) {
        {
            std::lock_guard lock(core_->mutex);
            if (core_->stopRequested) {
                core_->stopRequested = false;
                return;
            }
        }
        if (!runOnce()) {
            core_->waitForWork(std::nullopt);
        }
    }
}

bool RunLoop::isCurrentThread() const {
    return core_->isOwnerThread();
}

RunLoop::TimerId RunLoop::addTimer(double delay, double interval, Task task, RunLoopMode mode) {
    const TimerId id = gNextTimerId.fetch_add(1);
    if (interval > 0 && interval < kMinRepeatInterval) {
        interval = kMinRepeatInterval;
    }
    const double deadline = Clock::currentMonotonic() + std::max(delay, 0.0);
    auto entry = std::make_shared<Task>(std::move(task));
    const std::shared_ptr<Core> core = core_;
    core->change([&] {
        core->insertTimerLocked(id, {deadline, core->nextSeq++, std::max(interval, 0.0), mode, std::move(entry)});
    });
    return id;
}

void RunLoop::removeTimer(const WeakCore& weak, TimerId id) {
    auto core = weak.lock();
    if (!core) {
        return;
    }
    std::shared_ptr<Task> removed; // destroyed unlocked
    std::lock_guard lock(core->mutex);
    auto it = core->timers.find(id);
    if (it == core->timers.end()) {
        return;
    }
    removed = std::move(it->second.task);
    core->order.erase({it->second.deadline, it->second.seq, id});
    core->timers.erase(it);
}

std::optional<double> RunLoop::timerDeadline(const WeakCore& weak, TimerId id) {
    auto core = weak.lock();
    if (!core) {
        return std::nullopt;
    }
    std::lock_guard lock(core->mutex);
    auto it = core->timers.find(id);
    if (it == core->timers.end()) {
        return std::nullopt;
    }
    return it->second.deadline;
}

bool RunLoop::setTimerDeadline(const WeakCore& weak, TimerId id, double deadline) {
    auto core = weak.lock();
    if (!core) {
        return false;
    }
    bool found = false;
    core->change([&] {
        auto it = core->timers.find(id);
        if (it == core->timers.end()) {
            return;
        }
        auto& entry = it->second;
        core->order.erase({entry.deadline, entry.seq, id});
        entry.deadline = deadline;
        entry.seq = core->nextSeq++;
        core->order.emplace(entry.deadline, entry.seq, id);
        found = true;
    });
    return found;
}

void DelayedCall::cancel() {
    RunLoop::removeTimer(core_, id_);
}

bool DelayedCall::isPending() const {
    return RunLoop::timerDeadline(core_, id_).has_value();
}

} // namespace base
