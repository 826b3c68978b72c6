#pragma once
// A thread of the stand-in (a listener's loop, a request's worker, a chat connection) that, once its job has
// returned, waits a while for the next job of any listener instead of ending. Test programs start a stand-in for
// every test: a thread started anew pays for its stacks again (under the address sanitizer, megabytes of the stack
// that keeps returned frames), more than most of these threads then do. As with std::thread, the job's captures are
// gone once join() returns; join() waits for the job, not for the thread.
//
// Any thread.

#include <functional>
#include <memory>
#include <string>

namespace server {

class ParkedThread {
public:
    // How long a thread whose job returned waits for another before it ends.
    static constexpr double kParkSeconds = 20;

    ParkedThread() = default;
    // Runs `job` on a waiting thread, else on a new one, named `name` (its first 15 bytes) by the time this returns.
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
