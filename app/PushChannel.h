#pragma once
// The phone's end of the push channel (the stand-in's PushHost, or a server that speaks the same): once the
// device has registered for pushes, it polls the channel with its token and hands each push to the push
// service (device::PushService::deliver), in order, acknowledging what it took with the next poll. A poll
// that fails is tried again after a pause; unregistering stops polling until the next registration. The server
// keeps what the phone has not taken, so a client that was away gets its pushes when it connects again.
//
// Runs on a thread of its own, as the phone's push service runs beside the application: a poll waits at the
// server for the next push, in real time, and the application's loop never waits for it. Closing the channel
// ends the poll under way at once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef void CURLM;

class PushChannel {
public:
    // Seconds a poll may take, beyond the time the server holds it.
    static constexpr long kPollTimeout = 40;
    // Seconds before a failed poll is tried again.
    static constexpr double kRetryPause = 5;

    // host: "host:port" of the channel (KELVOR_PUSH_HOST). Polls from the device's registration on.
    static std::unique_ptr<PushChannel> open(std::string host);
    // Ends the poll under way and the thread.
    ~PushChannel();
    PushChannel(const PushChannel&) = delete;
    PushChannel& operator=(const PushChannel&) = delete;

    // Payloads handed to the push service so far.
    uint64_t delivered() const { return delivered_; }

private:
    explicit PushChannel(std::string host);
    void run();
    // One poll with the token: the pushes after `after_` handed on; false when it failed.
    bool poll(const std::string& token);

    const std::string host_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stopping_{false};
    // The poll under way, which closing wakes; guarded by mutex_.
    CURLM* polling_ = nullptr;
    // Bumped at every registration or unregistration, so that the thread looks at the token again.
    uint64_t registrations_ = 0;
    uint64_t after_ = 0;
    std::atomic<uint64_t> delivered_{0};
};
