#pragma once
// A thread of the stand-in (a listener's loop, a request's worker, a chat connection) with std::thread's join:
// the job runs on one of base::ParkedThreads, which waits for the next job of any listener once this one has
// returned. As with std::thread, the job's captures are gone once join() returns; join() waits for the job, not
// for the thread.
//
// Any thread.

#include <functional>
#include <memory>
#include <string>

namespace server {

class ParkedThread {
public:
    ParkedThread() = default;
    // Runs `job` under the thread name `name` (its first 15 bytes).
    ParkedThread(const std::string& name, std::function<void()> job);
    ParkedThread(ParkedThread&&) noexcept = default;
    ParkedThread& operator=(ParkedThread&& other) noexcept;
    // Joins a job still running.
    ~ParkedThread();

    bool joinable() const { return done_ != nullptr; }
    void join();

    struct Done;

private:
    std::shared_ptr<Done> done_;
};

} // namespace server
