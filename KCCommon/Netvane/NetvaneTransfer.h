#pragma once
// One run of an HTTP operation's request. The operation hands it an immutable snapshot of the request when it
// is enqueued; when its turn comes, the body is built from the snapshot's source on the global queue, the
// request runs on the process's network thread (one libcurl multi handle for every transfer), and the
// transfer posts to the main run loop that it started, its progress (the latest value, one post in flight
// per direction) and exactly one outcome. It never touches the operation, which stays on its own sequence.
//
// abort() (any thread) takes the transfer off the network thread at once; its outcome then says so. The idle
// time-out is the operation's to arm on the main run loop; the transfer touches it whenever a byte moves.
//
// Not for: queueing, handlers, merging equal requests (the engine and the operation do those).

#include "KCCommon/Netvane/NetvaneRequest.h"
#include "KCCommon/Netvane/NetvaneRequestBody.h"

#include "platform/net/Error.h"
#include "platform/net/IdleTimeout.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NetvaneTransfer : public std::enable_shared_from_this<NetvaneTransfer> {
public:
    // Builds the body on the global queue from values copied when the snapshot was taken.
    using BodySource = std::function<NetvaneRequestBody::Built()>;

    struct Snapshot {
        NetvaneRequest request;
        std::optional<std::string> username;
        std::optional<std::string> password;
        std::optional<std::string> clientCertificate;
        // Empty for a request without a body.
        BodySource body;
        // The body is fields alone: built where the transfer starts, as handing it to a worker costs more.
        bool bodyIsLight = false;
        // Read whole when the transfer starts, in place of the body.
        std::shared_ptr<std::istream> uploadStream;
        // Opens a timed "loadImage" record when the transfer starts.
        bool timesPictureLoad = false;
        // Whether anybody follows the progress (set by the operation, also while the transfer runs): a transfer
        // nobody follows wakes the main loop only for its start and its end.
        std::shared_ptr<const std::atomic<bool>> progressFollowed;
    };

    struct [[nodiscard]] Outcome {
        // Given up (abort()); nothing else is set.
        bool aborted = false;
        std::optional<net::Error> error;
        NetvaneResponse response;
        base::Bytes body;
    };

    // Called on the main run loop.
    struct Events {
        // The request as it goes out (its body and the header fields that describe it) and the offset a
        // "Range: bytes=N-" header resumes at.
        std::function<void(const NetvaneRequest& sent, int32_t startPosition)> started;
        std::function<void(bool upload, double progress)> progressed;
        std::function<void(Outcome outcome)> finished;
    };

    NetvaneTransfer(Snapshot snapshot, Events events);
    ~NetvaneTransfer();
    NetvaneTransfer(const NetvaneTransfer&) = delete;
    NetvaneTransfer& operator=(const NetvaneTransfer&) = delete;

    // Any thread, once: runs the whole transfer and posts its events. `ended` is called once the outcome is
    // posted, on whichever thread the transfer ended.
    void start(std::function<void()> ended);
    // Any thread.
    void abort();
    bool isAborted() const { return abort_.load(std::memory_order_acquire); }

    const std::shared_ptr<net::IdleTimeout>& idleTimeout() const { return idle_; }

private:
    class Exchange;

    // With the body built: sends the request, or ends at once when it cannot go out.
    void send(NetvaneRequest request, bool bodyReadable);
    // The body built from the snapshot, then sent.
    void sendBuilt(NetvaneRequest request);
    // Posts the outcome and tells the queue.
    void finish(Outcome outcome);
    // Runs event(transfer) on the main run loop, as one task rather than a function wrapped in another.
    template <class Event> void post(Event event);
    // The latest progress goes to the main loop; a post in flight carries it.
    void scheduleProgress(bool upload, double progress);

    // The snapshot's request, taken out of it (start() hands it on rather than copying it).
    NetvaneRequest request_;
    const Snapshot snapshot_;
    const Events events_;
    std::atomic<bool> abort_{false};
    // Touched whenever a byte moves; it expires after the request's time-out without one.
    const std::shared_ptr<net::IdleTimeout> idle_ = net::IdleTimeout::create();
    std::atomic<double> uploadProgress_{0};
    std::atomic<double> downloadProgress_{0};
    std::atomic<bool> uploadPending_{false};
    std::atomic<bool> downloadPending_{false};
    std::function<void()> ended_;
    // On the network thread from send() to its end, so that an abort can take it off.
    std::mutex exchangeMutex_;
    std::shared_ptr<Exchange> exchange_;
};
