#include "platform/base/DispatchQueue.h"
#include "platform/base/ParkedThreads.h"
#include "platform/base/QueueIdle.h"
#include "platform/base/ThreadName.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace base {

namespace {

// Tasks queued or running on every worker queue, for tests that wait until background work is over.
struct Pending {
    std::mutex mutex;
    std::condition_variable none;
    size_t count = 0;
};

Pending& pending() {
    static NoDestructor<Pending> tasks;
    return *tasks;
}

void tasksQueued(size_t count) {
    std::lock_guard lock(pending().mutex);
    pending().count += count;
}

void tasksEnded(size_t count) {
    Pending& tasks = pending();
    std::lock_guard lock(tasks.mutex);
    tasks.count -= count;
    if (tasks.count == 0) {
        tasks.none.notify_all();
    }
}

// The tasks and workers of a serial queue (one worker, started when work comes) or of the global queue (several,
// for the life of the process). Shared with the workers, so that a worker can finish after the last handle went
// away on it.
struct Workers : std::enable_shared_from_this<Workers> {
    Workers(std::string name, bool serial) : name(std::move(name)), serial(serial) {}
    ~Workers() {
        if (!tasks.empty() && !onClock) {
            tasksEnded(tasks.size());
        }
    }

    // Takes the task unless the queue is closing. The worker is started or woken once the lock is let go:
    // woken while it is still held, it would only block on it again, a second switch for every task when both
    // threads share a core.
    bool push(DispatchQueue::Task& task) {
        bool start = false;
        {
            std::lock_guard lock(mutex);
            if (closing) {
                return false;
            }
            tasks.push_back(std::move(task));
            if (!onClock) {
                tasksQueued(1);
            }
            start = serial && !workerRunning;
            if (start) {
                workerRunning = true; // no other push starts a second one meanwhile
            }
        }
        if (start) {
            startSerialWorker();
        } else {
            work.notify_one();
        }
        return true;
    }

    void run();

    void drain() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return tasks.empty() && running == 0; });
    }

    void close() {
        std::lock_guard lock(mutex);
        closing = true;
        work.notify_all();
    }

    // Waits until a serial queue's thread has left it, unless the caller is that thread (the last handle went
    // inside one of the queue's own tasks: the queue finishes on its own).
    void finishSerialWorker() {
        if (tCurrentWorkersIs(this)) {
            return;
        }
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return !workerRunning; });
    }

    // Hands the queue to a serial thread; workerRunning is set already, under the lock, which is not held here.
    void startSerialWorker();

    // Runs `task` on the calling thread as the queue's next task when the queue has nothing queued or running;
    // false (nothing run) otherwise. A serial queue's only.
    bool runInPlaceIfIdle(const DispatchQueue::Task& task);

    const std::string name;
    // A serial queue is one sequence whichever thread runs it; each task of a concurrent queue is a sequence of
    // its own.
    const bool serial;
    const SequenceId sequence = newSequenceId();
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable idle;
    std::deque<DispatchQueue::Task> tasks;
    int running = 0;
    bool closing = false;
    bool workerRunning = false; // a serial queue's: a thread runs its tasks
    // A serial queue whose task waits for the clock: its queued tasks wait with it and are not counted as pending.
    bool onClock = false;

private:
    static bool tCurrentWorkersIs(const Workers* workers);
};

// The queue whose task the calling thread is running, if any.
thread_local Workers* tCurrentWorkers = nullptr;

void Workers::run() {
    tCurrentWorkers = this;
    std::optional<TaskSequenceScope> ownSequence;
    if (serial) {
        ownSequence.emplace(sequence);
    }
    std::unique_lock lock(mutex);
    while (true) {
        const auto hasWork = [this] { return closing || !tasks.empty(); };
        if (serial) {
            if (!hasWork()) {
                break; // the thread goes back to the parked ones; the next task takes one again
            }
        } else {
            work.wait(lock, hasWork);
        }
        if (tasks.empty()) {
            break;
        }
        DispatchQueue::Task task = std::move(tasks.front());
        tasks.pop_front();
        ++running;
        lock.unlock();
        if (serial) {
            task();
        } else {
            TaskSequenceScope sequence;
            task();
        }
        task = nullptr; // its captures may hold the last handle of this queue: released unlocked
        tasksEnded(1);
        lock.lock();
        --running;
        if (tasks.empty() && running == 0) {
            idle.notify_all();
        }
    }
    tCurrentWorkers = nullptr;
    if (serial) {
        workerRunning = false;
        ParkedThreads::parkNow(); // before any waiter on `idle` can go on and queue more
        idle.notify_all();
    }
}

bool Workers::tCurrentWorkersIs(const Workers* workers) {
    return tCurrentWorkers == workers;
}

// Serial queues share parked threads: a queue with work takes one (or starts one) and gives it back as soon as
// it has no task, so that a process with many queues (a database per file, the chat's layers) holds a thread
// only for each queue busy at the moment.
void Workers::startSerialWorker() {
    ParkedThreads::start(name, [workers = shared_from_this()]() mutable {
        workers->run();
        workers.reset(); // the last handle may go with it
    });
}

bool Workers::runInPlaceIfIdle(const DispatchQueue::Task& task) {
    {
        std::lock_guard lock(mutex);
        if (closing || workerRunning || !tasks.empty() || onClock) {
            return false;
        }
        // Held as if a worker ran it: what is queued meanwhile waits behind this task.
        workerRunning = true;
        ++running;
        tasksQueued(1);
    }
    struct Held {
        Workers& workers;
        Workers* previous = tCurrentWorkers;
        TaskSequenceScope sequence{workers.sequence};
        explicit Held(Workers& w) : workers(w) { tCurrentWorkers = &w; }
        ~Held() {
            tCurrentWorkers = previous;
            tasksEnded(1);
            {
                std::lock_guard lock(workers.mutex);
                --workers.running;
                if (workers.tasks.empty()) {
                    workers.workerRunning = false;
                    workers.idle.notify_all();
                    return;
                }
            }
            // Still marked running: what was queued meanwhile goes on on a serial thread.
            workers.startSerialWorker();
        }
    } held(*this);
    task();
    return true;
}

void startWorker(const std::shared_ptr<Workers>& workers, std::vector<std::thread>& threads) {
    threads.emplace_back([workers] {
        nameCurrentThread(workers->name);
        workers->run();
    });
}

// Runs `task` through `post` and waits until it has run.
void postAndWait(const std::function<bool(DispatchQueue::Task&)>& post, const DispatchQueue::Task& task) {
    // Shared with the task, which wakes the waiter after letting the lock go (woken under it, the waiter would
    // only block on it again): the waiter may return and go before the task is done with it.
    struct Done {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    const auto state = std::make_shared<Done>();
    DispatchQueue::Task wrapped = [&task, state] {
        task();
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->changed.notify_one();
    };
    if (!post(wrapped)) {
        fatalMisuse("DispatchQueue::sync on a queue that is closing");
    }
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->done; });
}

// Delayed tasks of the worker queues, measured on base::Clock. On a real clock its own thread sleeps until
// the next deadline; when time jumps (a manual clock moved) the due tasks are queued on the thread that moved
// it, before the move returns, so a test can advance and then drain.
class DelayedScheduler {
public:
    DelayedScheduler() {
        listener_ = Clock::addJumpListener([this] {
            fireDue();
            std::lock_guard lock(mutex_);
            ++changes_;
            changed_.notify_all();
        });
    }

    void add(double delay, const std::shared_ptr<Workers>& target, DispatchQueue::Task task) {
        const double deadline = Clock::currentMonotonic() + std::max(delay, 0.0);
        std::lock_guard lock(mutex_);
        items_.emplace(Key{deadline, nextSeq_++}, Item{target, std::move(task)});
        ++changes_;
        changed_.notify_all();
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { loop(); });
        }
    }

    // Drops the delayed tasks of one queue (all when `target` is null).
    void drop(const Workers* target) {
        std::vector<DispatchQueue::Task> dropped; // destroyed unlocked
        std::lock_guard lock(mutex_);
        for (auto it = items_.begin(); it != items_.end();) {
            auto owner = it->second.target.lock();
            if (!target || !owner || owner.get() == target) {
                dropped.push_back(std::move(it->second.task));
                it = items_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    using Key = std::pair<double, std::uint64_t>;
    struct Item {
        std::weak_ptr<Workers> target;
        DispatchQueue::Task task;
    };

    void fireDue() {
        std::vector<Item> due; // what could not be queued is destroyed last, with no lock held
        // One firing at a time, so that tasks due together reach their queues in deadline order.
        std::lock_guard firing(firing_);
        {
            std::lock_guard lock(mutex_);
            const double now = Clock::currentMonotonic();
            while (!items_.empty() && items_.begin()->first.first <= now) {
                due.push_back(std::move(items_.begin()->second));
                items_.erase(items_.begin());
            }
        }
        for (auto& item : due) {
            if (auto target = item.target.lock()) {
                target->push(item.task);
            }
        }
    }

    void loop() {
        nameCurrentThread("queue.delayed");
        while (true) {
            fireDue();
            std::unique_lock lock(mutex_);
            const std::uint64_t seen = changes_;
            auto changed = [&] { return changes_ != seen; };
            if (items_.empty()) {
                changed_.wait(lock, changed);
                continue;
            }
            auto seconds = Clock::current()->realSecondsUntil(items_.begin()->first.first);
            if (!seconds) {
                changed_.wait(lock, changed);
            } else if (*seconds > 0) {
                seconds = std::min(*seconds, 86400.0);
                changed_.wait_for(lock, std::chrono::duration<double>(*seconds), changed);
            }
        }
    }

    std::mutex firing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, Item> items_;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t changes_ = 0;
    std::thread thread_; // never joined: the scheduler lives as long as the process
    Clock::ListenerId listener_ = 0;
};

DelayedScheduler& scheduler() {
    static NoDestructor<DelayedScheduler> instance;
    return *instance;
}

} // namespace

struct DispatchQueue::Impl {
    explicit Impl(std::string name) : name(std::move(name)) {}
    virtual ~Impl() = default;
    virtual void async(Task task) = 0;
    virtual void after(double delay, Task task) = 0;
    virtual void sync(const Task& task) = 0;
    virtual bool isCurrent() const = 0;
    virtual void drain() = 0;

    const std::string name;
};

namespace {

class WorkerQueue final : public DispatchQueue::Impl {
public:
    WorkerQueue(std::string name, int threadCount, bool serial)
        : Impl(name), workers_(std::make_shared<Workers>(std::move(name), serial)), serial_(serial) {
        for (int i = 0; !serial && i < threadCount; ++i) {
            startWorker(workers_, threads_);
        }
    }

    ~WorkerQueue() override {
        scheduler().drop(workers_.get());
        workers_->close();
        workers_->finishSerialWorker();
        for (auto& thread : threads_) {
            // The last handle may go inside one of this queue's own tasks; that worker finishes on its own.
            if (thread.get_id() == std::this_thread::get_id()) {
                thread.detach();
            } else {
                thread.join();
            }
        }
    }

    void async(DispatchQueue::Task task) override {
        if (!workers_->push(task)) {
            log(LogLevel::Error, "DispatchQueue::async on closing queue " + name + "; task dropped");
        }
    }

    void after(double delay, DispatchQueue::Task task) override { scheduler().add(delay, workers_, std::move(task)); }

    void sync(const DispatchQueue::Task& task) override {
        if (serial_ && isCurrent()) {
            fatalMisuse(("DispatchQueue::sync from a task of the same serial queue " + name).c_str());
        }
        // The caller waits anyway: an idle queue's task runs on its thread, without two thread hand-overs. It
        // still runs as the queue's task (isCurrent(), the queue's sequence), and what is queued meanwhile waits
        // behind it.
        if (serial_ && workers_->runInPlaceIfIdle(task)) {
            return;
        }
        postAndWait([this](DispatchQueue::Task& t) { return workers_->push(t); }, task);
    }

    bool isCurrent() const override { return tCurrentWorkers == workers_.get(); }

    void drain() override {
        if (isCurrent()) {
            fatalMisuse(("DispatchQueue::drain from a task of the same queue " + name).c_str());
        }
        workers_->drain();
    }

private:
    std::shared_ptr<Workers> workers_;
    std::vector<std::thread> threads_;
    const bool serial_;
};

class MainQueue final : public DispatchQueue::Impl {
public:
    MainQueue() : Impl("main") {}

    void async(DispatchQueue::Task task) override { RunLoop::main().post(std::move(task), RunLoopMode::Common); }

    void after(double delay, DispatchQueue::Task task) override {
        RunLoop::main().performAfterDelay(delay, std::move(task), RunLoopMode::Common);
    }

    void sync(const DispatchQueue::Task& task) override {
        if (isMainThread()) {
            fatalMisuse("mainQueue().sync on the main thread");
        }
        postAndWait(
            [](DispatchQueue::Task& t) {
                RunLoop::main().post(std::move(t), RunLoopMode::Common);
                return true;
            },
            task);
    }

    bool isCurrent() const override { return isMainThread(); }

    void drain() override {
        assertMainThread();
        RunLoop::main().runUntilIdle();
    }
};

int globalThreadCount() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 2, 8);
}

} // namespace

DispatchQueue DispatchQueue::createSerial(std::string name) {
    return DispatchQueue(std::make_shared<WorkerQueue>(std::move(name), 1, true));
}

const DispatchQueue& DispatchQueue::global() {
    static NoDestructor<DispatchQueue> queue(
        DispatchQueue(std::make_shared<WorkerQueue>("global", globalThreadCount(), false)));
    return *queue;
}

const DispatchQueue& mainQueue() {
    static NoDestructor<DispatchQueue> queue(DispatchQueue(std::make_shared<MainQueue>()));
    return *queue;
}

const std::string& DispatchQueue::name() const {
    static const std::string none;
    return impl_ ? impl_->name : none;
}

void DispatchQueue::async(Task task) const {
    if (!impl_) {
        log(LogLevel::Error, "DispatchQueue::async on no queue; task dropped");
        return;
    }
    if (task) {
        impl_->async(std::move(task));
    }
}

void DispatchQueue::after(double delay, Task task) const {
    if (!impl_) {
        log(LogLevel::Error, "DispatchQueue::after on no queue; task dropped");
        return;
    }
    if (task) {
        impl_->after(delay, std::move(task));
    }
}

void DispatchQueue::syncTask(const Task& task) const {
    if (!impl_) {
        fatalMisuse("DispatchQueue::sync on no queue");
    }
    impl_->sync(task);
}

bool DispatchQueue::isCurrent() const {
    return impl_ && impl_->isCurrent();
}

void DispatchQueue::drain() const {
    if (impl_) {
        impl_->drain();
    }
}

bool waitUntilQueuesIdleForTesting(double realSeconds) {
    Pending& tasks = pending();
    std::unique_lock lock(tasks.mutex);
    return tasks.none.wait_for(lock, std::chrono::duration<double>(std::max(realSeconds, 0.0)),
                               [&tasks] { return tasks.count == 0; });
}

WaitingOnClock::WaitingOnClock() {
    if (tCurrentWorkers == nullptr) {
        return;
    }
    Workers& workers = *tCurrentWorkers;
    queue_ = workers.shared_from_this();
    std::lock_guard lock(workers.mutex);
    // The tasks behind it on a serial queue cannot run before it either.
    tasksEnded(workers.serial ? workers.tasks.size() + 1 : 1);
    workers.onClock = workers.serial;
}

WaitingOnClock::~WaitingOnClock() {
    wake();
}

void WaitingOnClock::wake() {
    if (!queue_) {
        return;
    }
    Workers& workers = *static_cast<Workers*>(queue_.get());
    std::lock_guard lock(workers.mutex);
    if (woken_) {
        return;
    }
    woken_ = true;
    tasksQueued(workers.serial ? workers.tasks.size() + 1 : 1);
    workers.onClock = false;
}

void DispatchQueue::resetForTesting() {
    global().drain();
    scheduler().drop(nullptr);
}

} // namespace base
