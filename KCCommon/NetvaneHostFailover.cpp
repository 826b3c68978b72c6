#include "KCCommon/NetvaneHostFailover.h"

#include "platform/base/Log.h"

namespace {

int failures = 0;

} // namespace

void NetvaneHostFailover::connectionFailed() {
    if (++failures < kFailuresBeforeFailover) {
        return;
    }
    failures = 0;
    // TODO(engine): send "mcsurl/get"
}

void NetvaneHostFailover::loadCompleted() {
    failures = 0;
}

int NetvaneHostFailover::failureCount() {
    return failures;
}

std::string NetvaneHostFailover::failoverBaseURL() {
    return {};
}

void NetvaneHostFailover::handleFailoverReply(const base::Value&) {}

void NetvaneHostFailover::observeForeground() {}

void NetvaneHostFailover::resetForTesting() {
    failures = 0;
}
