#pragma once
// The one reset point between tests: drains the background queues, puts every registered process-wide object
// back to its fresh state (see base::ResetRegistry), drops what is left on the main run loop, and brings the
// application state and the clock back to those of a freshly started process. The test main calls it after
// every test, so each test program passes whole and in any order.
//
// Main thread only.

namespace testsupport {

void resetClientState();

} // namespace testsupport
