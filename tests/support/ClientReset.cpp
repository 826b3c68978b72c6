#include "tests/support/ClientReset.h"

#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"

namespace testsupport {

void resetClientState() {
    // Background work first, so that no worker touches an object while it is being reset.
    base::DispatchQueue::resetForTesting();
    base::ResetRegistry::sharedInstance().resetAll();
    // Forgotten, not written: the next test reads the defaults of its own folder.
    base::UserDefaults::resetStandardUserDefaults();
    // Resets may post (a dropped connection reports its end); that work belongs to no test.
    base::DispatchQueue::resetForTesting();
    base::RunLoop::resetMain();
    base::Clock::setCurrent(nullptr);
}

} // namespace testsupport
