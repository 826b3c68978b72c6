#include "tests/support/Settle.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/QueueIdle.h"
#include "platform/base/RunLoop.h"

#include <chrono>

namespace testsupport {

bool settleThreads(const std::function<bool()>& othersIdle, double limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    // A result run on the main loop may start more work, so one quiet round is not enough.
    for (int quietRounds = 0; quietRounds < 2;) {
        bool idle = base::waitUntilQueuesIdleForTesting(kSettleSlice);
        idle = (!othersIdle || othersIdle()) && idle;
        const bool ran = base::RunLoop::main().runUntilIdle() > 0;
        quietRounds = idle && !ran ? quietRounds + 1 : 0;
        if (quietRounds == 0 && std::chrono::steady_clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

bool stepClockUntil(double seconds, double step, const std::function<void()>& settle,
                    const std::function<bool()>& done) {
    for (double passed = 0; passed < seconds; passed += step) {
        settle();
        if (done()) {
            return true;
        }
        base::RunLoop::main().advanceBy(step);
    }
    settle();
    return done();
}

GlobalQueueHold::GlobalQueueHold() {
    const std::shared_future<void> released = release_.get_future().share();
    // The global queue has at most 8 workers; what is queued after these waits behind them.
    for (int worker = 0; worker < 8; ++worker) {
        base::DispatchQueue::global().async([released] { released.wait(); });
    }
}

void GlobalQueueHold::release() {
    if (!released_) {
        released_ = true;
        release_.set_value();
    }
}

} // namespace testsupport
