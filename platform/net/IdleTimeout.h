#pragma once
// The idle time-out of one HTTP transfer: it expires once no byte has moved for a number of seconds on
// base::Clock, so that a stalled peer times out on a manual clock in tests too. Bytes that move while it waits
// push the deadline back; the transfer's thread reports them with touch().
//
//     idle->touch();                                  // the transfer starts (any thread)
//     idle->arm(50, [weak] { ... give up ... });      // main thread
//     idle->cancel();                                 // the outcome is in
//
// Held by std::shared_ptr: the transfer's thread may touch it after its owner has gone, and a pending check
// that outlives it does nothing. Not for: the time a whole exchange may take (an idle transfer is the fault).

#include "platform/base/PassKey.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"

#include <atomic>
#include <functional>
#include <memory>

namespace net {

class IdleTimeout : public std::enable_shared_from_this<IdleTimeout> {
public:
    static std::shared_ptr<IdleTimeout> create();

    // Any thread: a byte moved now.
    void touch();
    // Main thread. `expired` runs once, in every run-loop mode, when `interval` seconds have passed without a
    // touch; it replaces an earlier arming.
    void arm(double interval, std::function<void()> expired);
    // Main thread (or the last owner's thread). The expiry does not start after this returns.
    void cancel();

    explicit IdleTimeout(base::PassKey<IdleTimeout>);

private:
    void schedule();

    std::atomic<double> lastActivity_{0};
    double interval_ = 0;
    std::function<void()> expired_;
    base::DelayedCall check_;
    // Only arming is bound to the main thread; touch() and cancel() come from the transfer's threads too.
    base::SequenceChecker sequence_;
};

} // namespace net
