/*
 * Counts connection failures in one process-wide atomic and, at the limit, asks the failover host
 * for a replacement API URL. The engine reports outcomes to FailoverObserver, which passes them to
 * the static methods here. A failure adds to the count and a completed load clears it. The query's
 * reply goes to handleFailoverReply, which writes the chosen host into the global KCConfig.
 */
#include "KCCommon/NetvaneHostFailover.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/Netvane/NetvaneEngine.h"

#include "core/KCConfig.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <atomic>
#include <random>

namespace {

// The failures in a row, back to none between tests.
std::atomic<int>& failoverFailures() {
    static base::NoDestructor<std::atomic<int>> failures{0};
    static const base::ResetRegistry::Registration reset("NetvaneHostFailover", [] { failures->store(0); });
    return *failures;
}

class FailoverObserver final : public NetvaneConnectionObserver {
public:
    void loadCompleted() override { NetvaneHostFailover::loadCompleted(); }
    void connectionFailed(const net::Error&) override { NetvaneHostFailover::connectionFailed(); }
};

} // namespace

void NetvaneHostFailover::install() {
    NetvaneEngine::setConnectionObserver(std::make_shared<FailoverObserver>());
}

void NetvaneHostFailover::connectionFailed() {
    base::assertMainThread();
    // fetch_add returns the value before the addition. The first two failures give 1 and 2 and
    // return; the third gives 3, which is not below the limit of 3, and goes on.
    if (failoverFailures().fetch_add(1) + 1 < kFailuresBeforeFailover) {
        return;
    }
    // Cleared before the query goes out, so another query needs three new failures in a row rather
    // than just one more.
    failoverFailures().store(0);
    sendFailoverQuery();
}

void NetvaneHostFailover::loadCompleted() {
    base::assertMainThread();
    failoverFailures().store(0);
}

int NetvaneHostFailover::failureCount() {
    return failoverFailures().load();
}

std::string NetvaneHostFailover::failoverBaseURL() {
    return KCConfig::urlOn(KCConfig::host("failover"), "/api");
}

void NetvaneHostFailover::handleFailoverReply(const base::Value& reply) {
    std::vector<std::string> hosts;
    for (const base::Value& entry : reply["mcs_url_list"].asArray()) {
        // An entry without a base would leave the client with no API URL until the next foreground.
        if (auto url = entry["mcs_url"].asString(); url && !url->empty()) {
            hosts.emplace_back(*url);
        }
    }
    // With no usable entry the current API URL stays, and the modulo below cannot divide by zero.
    if (hosts.empty()) {
        return;
    }
    static std::mt19937 random{std::random_device{}()};
    const std::string& chosen = hosts[random() % hosts.size()];
    base::log(base::LogLevel::Info, "API host switched to " + chosen);
    KCConfig::globalConfig()->setApiURL(chosen);
}

void NetvaneHostFailover::resetForTesting() {
    failoverFailures().store(0);
}

void NetvaneHostFailover::sendFailoverQuery() {
    // The call keeps its request alive until it ends.
    auto request = KCBaseRequest::create();
    request->setOnCompletion([](const base::Value& reply) { handleFailoverReply(reply); });
    request->setOnError([](const KCError& error) {
        base::log(base::LogLevel::Warning, "mcsurl/get failed: " + error.localizedDescription());
    });
    request->getHostNameByMethod("mcsurl/get", failoverBaseURL());
}
