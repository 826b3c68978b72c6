#pragma once
// Waiting for the HTTP engine's workers and every page or picture transfer, besides the worker queues, before a
// test moves its manual clock.

#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/net/UrlConnection.h"
#include "tests/support/Settle.h"

#include <chrono>

namespace netvanetest {

// A page or picture transfer a test holds stalled on purpose is waited for only this long.
inline constexpr double kStalledTransferWait = 5;

// testsupport::settleThreads with the HTTP workers idle and the transfers ended as well: every answer that was
// coming has come and been handled. False when they are still busy after a minute (a hang).
inline bool settleNetwork() {
    const auto began = std::chrono::steady_clock::now();
    const auto stalledWaited = [began] {
        return std::chrono::steady_clock::now() - began > std::chrono::duration<double>(kStalledTransferWait);
    };
    return testsupport::settleThreads([&stalledWaited] {
        return NetvaneEngine::waitUntilWorkersIdleForTesting(testsupport::kSettleSlice) &&
               (net::UrlConnection::waitUntilTransfersEndedForTesting(testsupport::kSettleSlice) || stalledWaited());
    });
}

} // namespace netvanetest
