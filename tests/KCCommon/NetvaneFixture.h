#pragma once
// The HTTP engine against the stand-in server on loopback, with the manual clock: each test gets a started
// server, a configuration whose API and failover hosts are the server's, Wi-Fi, the host failover observing
// the engine with a failure count of 0, and leaves no operation behind.

#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "KCCommon/NetvaneHostFailover.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "platform/base/FileLocations.h"
#include "platform/base/Keychain.h"
#include "platform/net/Reachability.h"
#include "server/StandInServer.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace netvanetest {

// What reached one operation's handlers.
struct Outcome {
    int completions = 0;
    int errors = 0;
    std::shared_ptr<NetvaneOperation> completed;
    std::optional<net::Error> error;
    std::vector<double> uploadProgress;
    std::vector<double> downloadProgress;
    int calls() const { return completions + errors; }
};

class NetvaneFixture : public testsupport::RunLoopFixture {
protected:
    NetvaneFixture() {
        NetvaneHostFailover::install();
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    }
    ~NetvaneFixture() override {
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        // With a notice, so that the queue's width follows back to Wi-Fi.
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        NetvaneEngine::setConnectionObserver(nullptr);
        KCConfig::setGlobalConfig(nullptr);
        KVKeyChain::setKeychain(nullptr);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    void SetUp() override {
        ASSERT_TRUE(server.start());
        setenv("KELVOR_API_HOST", hostOf(server::Endpoint::Api).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", hostOf(server::Endpoint::Failover).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    }

    std::string hostOf(server::Endpoint endpoint) const { return "127.0.0.1:" + std::to_string(server.port(endpoint)); }

    std::string apiUrl(const std::string& method) const { return server.apiUrl() + "/" + method; }

    // Registers handlers that record into the returned outcome.
    static std::shared_ptr<Outcome> listen(NetvaneOperation& operation) {
        auto outcome = std::make_shared<Outcome>();
        operation.onCompletion(
            [outcome](const std::shared_ptr<NetvaneOperation>& done) {
                ++outcome->completions;
                outcome->completed = done;
            },
            [outcome](const net::Error& error) {
                ++outcome->errors;
                outcome->error = error;
            });
        operation.onUploadProgressChanged([outcome](double progress) { outcome->uploadProgress.push_back(progress); });
        operation.onDownloadProgressChanged(
            [outcome](double progress) { outcome->downloadProgress.push_back(progress); });
        return outcome;
    }

    // Enqueues and runs the loop until a handler ran.
    std::shared_ptr<Outcome> run(const std::shared_ptr<NetvaneOperation>& operation) {
        auto outcome = listen(*operation);
        engine.enqueueOperation(operation);
        EXPECT_TRUE(runUntil([&] { return outcome->calls() > 0; }));
        return outcome;
    }

    // Lets every transfer end, every task of the worker queues run and every posted result run: whatever was
    // going to be called has been. A transfer a test holds stalled on purpose is waited for only a few seconds.
    virtual void settle() { EXPECT_TRUE(settleNetwork()) << "the workers, queues or transfers were still busy"; }

    // Steps the clock a quarter second at a time until done holds, at most `seconds` of it, settling before
    // each look: the clock moves only when nothing is left to do at this moment.
    bool within(double seconds, const std::function<bool()>& done) {
        return testsupport::stepClockUntil(
            seconds, 0.25, [this] { settle(); }, done);
    }

    // within() for work that settle() cannot see, as the chat's socket and the stand-in's chat threads: before
    // each step of the clock they get a moment of real time, which done ends early (their observers wake the
    // loop). Only a chat starved for a whole time-out's worth of moments (ten seconds of the clock is twelve real
    // seconds) could see the clock run ahead of it.
    bool withinChat(double seconds, const std::function<bool()>& done) {
        return testsupport::stepClockUntil(
            seconds, 0.25, [this] { settle(); }, [&] { return runUntil(done, kChatMoment); });
    }

    static constexpr double kChatMoment = 0.3;

    testsupport::TempDir dir;
    server::StandInServer server;
    NetvaneEngine engine;
};

} // namespace netvanetest
