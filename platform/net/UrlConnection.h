#pragma once
// One asynchronous HTTP request whose response streams in: the head, the body in chunks as they arrive, then
// the end or the failure, each delivered on the main run loop in the run-loop mode chosen at start. A
// connection started in RunLoopMode::Default waits while the loop is in Tracking mode (a list being dragged)
// and resumes after; one started in Common is delivered in every mode.
//
//     auto connection = net::UrlConnection::create({.url = url, .timeoutInterval = 15},
//         {.response = [](const net::UrlResponse& head) { ... },
//          .data = [](std::span<const uint8_t> chunk) { ... },
//          .finish = [] { ... },
//          .failure = [](const net::Error& error) { ... }});
//     connection->start(base::RunLoopMode::Default);
//
// Every transfer runs on the one network thread of the process (a libcurl multi handle), so a stalled peer
// ties up no worker and connections to a host are reused. The time-out counts the time since the last byte
// moved, on base::Clock, so a stalled transfer times out on a manual clock too. Exactly one of finish and
// failure ends a started connection; an HTTP error status is not a failure (the head says it). cancel(), and
// letting the last reference go, stop the transfer: from the moment cancel() returns on the main thread no
// handler runs again.
//
// Not for: API requests with their queue, signing and archiving (the HTTP engine), response caching.

#include "platform/base/PassKey.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Error.h"
#include "platform/net/UrlRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace net {

class UrlConnection : public std::enable_shared_from_this<UrlConnection> {
public:
    struct Handlers {
        std::function<void(const UrlResponse& response)> response;
        // The bytes that arrived since the last call; at least one byte.
        std::function<void(std::span<const uint8_t> chunk)> data;
        std::function<void()> finish;
        std::function<void(const Error& error)> failure;
    };

    enum class State { Ready, Running, Finished, Cancelled };

    static std::shared_ptr<UrlConnection> create(UrlRequest request, Handlers handlers);
    // Cancels a running transfer.
    ~UrlConnection();
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // Main thread. Starts the transfer; its events reach the handlers on the main run loop in `mode`. Does
    // nothing unless the connection is Ready.
    void start(base::RunLoopMode mode = base::RunLoopMode::Common);
    // Main thread. Stops the transfer; no handler runs afterwards. A finished connection stays as it is.
    void cancel();

    State state() const { return state_; }
    // Whether the transfer has ended on the network thread (or was cancelled). Its end may still be waiting
    // for the connection's run-loop mode; state() moves to Finished only when the end is delivered.
    bool transferEnded() const;
    const UrlRequest& request() const { return request_; }

    // For tests that move a manual clock: waits (real time, at most `realSeconds`) until every started transfer
    // of the process has ended; false when one is still running. Its events may still wait for the main loop.
    static bool waitUntilTransfersEndedForTesting(double realSeconds);

    struct Transfer;
    struct Event;
    UrlConnection(base::PassKey<UrlConnection>, UrlRequest request, Handlers handlers);

private:
    // Main thread: hands the queued events to the handlers, in order, until none is left or the connection
    // has ended.
    void drain();
    void armTimeout();
    void deliver(Event& event);

    UrlRequest request_;
    Handlers handlers_;
    State state_ = State::Ready;
    std::shared_ptr<Transfer> transfer_;
};

} // namespace net
