#include "tests/support/RunLoopFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"

namespace testsupport {

RunLoopFixture::RunLoopFixture()
    : previousClock_(base::Clock::current()), clock_(std::make_shared<base::ManualClock>()) {
    base::DispatchQueue::resetForTesting();
    base::Clock::setCurrent(clock_);
    base::RunLoop::resetMain();
    restart<base::Lifecycle>();
}

RunLoopFixture::~RunLoopFixture() {
    // Work a test left on the global queue may still post to the main loop: let it, then drop it all.
    base::DispatchQueue::resetForTesting();
    base::RunLoop::resetMain();
    restart<base::Lifecycle>();
    base::Clock::setCurrent(previousClock_);
}

} // namespace testsupport
