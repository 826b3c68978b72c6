#include "platform/base/ParkedThreads.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ThreadName.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace base {

namespace {

std::atomic<double> gIdleExit{5.0};
std::atomic<int> gThreads{0};

// Named by the starter, so that the thread shows its job's name once start() returns.
void nameThread(pthread_t thread, const std::string& name) {
    pthread_setname_np(thread, name.substr(0, 15).c_str());
}

// One thread: the job handed to it and the wake-up of its wait while parked.
struct Seat {
    pthread_t thread{};
    std::condition_variable woken;
    std::function<void()> job;
    bool parked = false;
};

thread_local std::shared_ptr<Seat> tSeat;

class Parking {
public:
    void start(std::string name, std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (!parked_.empty()) {
                // The last to park: its stacks are the most likely still in memory.
                std::shared_ptr<Seat> seat = std::move(parked_.back());
                parked_.pop_back();
                seat->parked = false;
                nameThread(seat->thread, name);
                seat->job = std::move(job);
                seat->woken.notify_one();
                return;
            }
        }
        auto seat = std::make_shared<Seat>();
        seat->job = std::move(job);
        ++gThreads;
        // The seat's handle is set under the lock that a later start() takes to name the thread again.
        std::lock_guard lock(mutex_);
        std::thread thread([this, seat] { run(seat); });
        seat->thread = thread.native_handle();
        nameThread(seat->thread, name);
        thread.detach();
    }

    void parkNow() {
        if (!tSeat) {
            return;
        }
        std::lock_guard lock(mutex_);
        parkLocked(tSeat);
    }

    void idleExitChanged() {
        std::lock_guard lock(mutex_);
        for (const auto& seat : parked_) {
            seat->woken.notify_one();
        }
    }

private:
    void run(const std::shared_ptr<Seat>& seat) {
        tSeat = seat;
        std::unique_lock lock(mutex_);
        while (seat->job) {
            std::function<void()> job = std::move(seat->job);
            seat->job = nullptr;
            lock.unlock();
            job();
            job = nullptr; // its captures go before the thread parks, as a thread's would at its end
            lock.lock();
            if (!seat->job) {
                nameCurrentThread("parked");
            }
            parkLocked(seat);
            const auto parkedAt = std::chrono::steady_clock::now();
            while (!seat->job) {
                const auto until = parkedAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(gIdleExit.load()));
                if (seat->woken.wait_until(lock, until) == std::cv_status::timeout && !seat->job) {
                    std::erase(parked_, seat);
                    break;
                }
            }
        }
        tSeat = nullptr;
        --gThreads;
    }

    // Once per job: a job that parked early is not listed twice, and a seat given its next job already stays off.
    void parkLocked(const std::shared_ptr<Seat>& seat) {
        if (seat->parked || seat->job) {
            return;
        }
        seat->parked = true;
        parked_.push_back(seat);
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<Seat>> parked_;
};

Parking& parking() {
    // Parked threads use it until the process ends.
    static NoDestructor<Parking> shared;
    return *shared;
}

} // namespace

void ParkedThreads::start(std::string name, std::function<void()> job) {
    parking().start(std::move(name), std::move(job));
}

void ParkedThreads::parkNow() {
    parking().parkNow();
}

double ParkedThreads::setIdleExitForTesting(double seconds) {
    const double before = gIdleExit.exchange(std::max(seconds, 0.0));
    parking().idleExitChanged();
    return before;
}

int ParkedThreads::threadsForTesting() {
    return gThreads.load();
}

} // namespace base
