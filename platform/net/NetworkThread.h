#pragma once
// The one thread of the process that runs HTTP transfers, all of them on one libcurl multi handle: a stalled
// peer ties up no thread, and every client (the streaming connections, the HTTP engine) shares the multi
// handle's connections to a host. Transfers are added and removed from any thread; their libcurl callbacks
// and their end run on this thread, which lives as long as the process.
//
//     class Fetch : public net::MultiTransfer {
//         void bodyReceived(std::span<const uint8_t> chunk) override { ... }
//         void done(int curlCode) override { ... }
//     };
//     auto fetch = std::make_shared<Fetch>();
//     fetch->configure(fetch->handle, request);
//     net::NetworkThread::sharedInstance().add(fetch);
//
// Not for: how many transfers run at a time (the callers queue), time-outs (IdleTimeout).

#include "platform/net/CurlHandle.h"
#include "platform/net/CurlTransfer.h"

#include <atomic>
#include <memory>

namespace net {

// A transfer the thread runs. The owner configures `handle` with it before adding it.
class MultiTransfer : public CurlTransfer {
public:
    CurlHandle handle{CurlHandle::kReused};
    // Set by the owner that gives the transfer up; it stops at its next callback (or is not started at all).
    std::atomic<bool> aborted{false};

    // Exactly once for each add(), on the network thread: the libcurl result (0 when the exchange completed,
    // whatever its HTTP status), or CURLE_ABORTED_BY_CALLBACK when it was aborted or removed first.
    virtual void done(int curlCode) = 0;

protected:
    bool stopRequested() const override { return aborted.load(std::memory_order_acquire); }
};

class NetworkThread {
public:
    static NetworkThread& sharedInstance();

    // Any thread. The transfer runs until it ends or is removed; the thread keeps it alive meanwhile.
    void add(std::shared_ptr<MultiTransfer> transfer);
    // Any thread. Stops a transfer that has not ended yet; it ends as aborted.
    void remove(std::shared_ptr<MultiTransfer> transfer);

    NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace net
