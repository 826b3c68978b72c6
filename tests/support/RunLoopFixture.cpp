#include "tests/support/RunLoopFixture.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"

namespace testsupport {

RunLoopFixture::RunLoopFixture()
    : previousClock_(base::Clock::current()), clock_(std::make_shared<base::ManualClock>()) {
    base::DispatchQueue::resetForTesting();
    base::Clock::setCurrent(clock_);
    base::RunLoop::resetMain();
    base::Lifecycle::sharedInstance().resetForTesting();
}

RunLoopFixture::~RunLoopFixture() {
    // Work a test left on the global queue may still post to the main loop: let it, then drop it all.
    base::DispatchQueue::resetForTesting();
    base::RunLoop::resetMain();
    base::Lifecycle::sharedInstance().resetForTesting();
    base::Clock::setCurrent(previousClock_);
}

} // namespace testsupport
