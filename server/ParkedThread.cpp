#include "server/ParkedThread.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ThreadName.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace server {

struct ParkedThread::Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;

    void finish() {
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return done; });
    }
};

namespace {

void nameThread(pthread_t thread, const std::string& name) {
    pthread_setname_np(thread, name.substr(0, 15).c_str());
}

// One thread: its job, and the wake-up of its wait while parked.
struct Seat {
    pthread_t thread{};
    std::condition_variable woken;
    std::function<void()> job;
    std::shared_ptr<ParkedThread::Done> done;
};

class Parking {
public:
    void start(const std::string& name, std::function<void()> job, std::shared_ptr<ParkedThread::Done> done) {
        std::unique_lock lock(mutex_);
        if (!parked_.empty()) {
            // The last to park: its stacks are the most likely still in memory.
            std::shared_ptr<Seat> seat = std::move(parked_.back());
            parked_.pop_back();
            nameThread(seat->thread, name);
            seat->job = std::move(job);
            seat->done = std::move(done);
            seat->woken.notify_one();
            return;
        }
        auto seat = std::make_shared<Seat>();
        seat->job = std::move(job);
        seat->done = std::move(done);
        std::thread thread([this, seat] { run(seat); });
        seat->thread = thread.native_handle();
        nameThread(seat->thread, name);
        thread.detach();
    }

private:
    void run(const std::shared_ptr<Seat>& seat) {
        std::unique_lock lock(mutex_);
        while (seat->job) {
            std::function<void()> job = std::move(seat->job);
            std::shared_ptr<ParkedThread::Done> done = std::move(seat->done);
            lock.unlock();
            job();
            job = nullptr; // its captures go before join() returns, as a thread's would
            base::nameCurrentThread("si:parked");
            lock.lock();
            // Parked before the joiner goes on: a job started after join() finds this thread.
            parked_.push_back(seat);
            lock.unlock();
            done->finish();
            done.reset();
            lock.lock();
            const auto park = std::chrono::duration<double>(ParkedThread::kParkSeconds);
            if (!seat->woken.wait_for(lock, park, [&] { return seat->job != nullptr; })) {
                std::erase(parked_, seat);
            }
        }
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<Seat>> parked_;
};

Parking& parking() {
    // Parked threads use it until the process ends.
    static base::NoDestructor<Parking> shared;
    return *shared;
}

} // namespace

ParkedThread::ParkedThread(const std::string& name, std::function<void()> job) : done_(std::make_shared<Done>()) {
    parking().start(name, std::move(job), done_);
}

ParkedThread& ParkedThread::operator=(ParkedThread&& other) noexcept {
    if (this != &other) {
        if (joinable()) {
            join();
        }
        done_ = std::move(other.done_);
    }
    return *this;
}

ParkedThread::~ParkedThread() {
    if (joinable()) {
        join();
    }
}

void ParkedThread::join() {
    if (done_) {
        done_->wait();
        done_.reset();
    }
}

} // namespace server
