#include "server/ParkedThread.h"

#include "platform/base/ParkedThreads.h"

#include <condition_variable>
#include <mutex>
#include <utility>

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

ParkedThread::ParkedThread(const std::string& name, std::function<void()> job) : done_(std::make_shared<Done>()) {
    base::ParkedThreads::start(name, [job = std::move(job), done = done_]() mutable {
        job();
        job = nullptr; // its captures go before join() returns, as a thread's would
        // Parked before the joiner goes on: a job started after join() finds this thread.
        base::ParkedThreads::parkNow();
        done->finish();
    });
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
