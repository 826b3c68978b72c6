#include "platform/net/IdleTimeout.h"

#include "platform/base/Clock.h"

#include <algorithm>

namespace net {

IdleTimeout::IdleTimeout(base::PassKey<IdleTimeout>) {}

std::shared_ptr<IdleTimeout> IdleTimeout::create() {
    return std::make_shared<IdleTimeout>(base::PassKey<IdleTimeout>());
}

void IdleTimeout::touch() {
    lastActivity_.store(base::Clock::currentMonotonic(), std::memory_order_release);
}

void IdleTimeout::arm(double interval, std::function<void()> expired) {
    sequence_.check();
    interval_ = interval;
    expired_ = std::move(expired);
    schedule();
}

void IdleTimeout::cancel() {
    check_.cancel();
}

void IdleTimeout::schedule() {
    const double deadline = lastActivity_.load(std::memory_order_acquire) + interval_;
    const double delay = std::max(0.0, deadline - base::Clock::currentMonotonic());
    // In every mode: a transfer delivered in Default mode still times out while a list is dragged.
    check_ = base::RunLoop::main().performAfterDelay(
        delay,
        [weak = weak_from_this()] {
            auto timeout = weak.lock();
            if (!timeout) {
                return;
            }
            const double idle =
                base::Clock::currentMonotonic() - timeout->lastActivity_.load(std::memory_order_acquire);
            if (idle + 1e-9 < timeout->interval_) {
                timeout->schedule(); // bytes moved meanwhile: wait from the last of them
                return;
            }
            // A copy: the expiry may arm this time-out again.
            const auto expired = timeout->expired_;
            if (expired) {
                expired();
            }
        },
        base::RunLoopMode::Common);
}

} // namespace net
