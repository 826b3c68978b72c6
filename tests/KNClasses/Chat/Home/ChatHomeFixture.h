/*
 * Builds a signed-in chat home for a test and takes it apart again. The constructor of
 * ChatHomeTest sets the file locations, the main user and the notices, then starts a session
 * service and hands it to KCUserSession. Messages are built by text() and enter through receive(),
 * which returns once the service and the main loop have dealt with them. ChatHomeServerTest adds a
 * server: SetUp starts it and swaps in its session keys, settleUntil() drives requests to their
 * end and calls() reads back what arrived. Much of this state is shared by the process, so the
 * order of setting up and tearing down matters.
 */
#pragma once
// The chat home's screens headless with the client's skins: 王小明 signed in, a session service of his own
// on a fresh database (held by his session), chosen conversations muted, and the navigations that the
// screens ask for recorded. ChatHomeServerTest adds the stand-in on loopback with a live
// session of the member.

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KNClasses/Floors/Lists/KNModel.h"
#include "core/KCConfig.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"
#include "platform/net/Reachability.h"
#include "server/StandInServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace chathometest {

inline constexpr int64_t kMe = 200000001;

class MutedNotices : public KSChatNotices {
public:
    // A muted id answers false; any other id answers with no value, which means unknown and not
    // "on". The second argument plays no part, so a group and a person with the same id are muted
    // together.
    std::optional<bool> isPushOn(std::string_view targetId, bool) override {
        return muted.contains(std::string(targetId)) ? std::optional<bool>(false) : std::nullopt;
    }
    std::set<std::string> muted;
};

struct ServicesOfTest {
    std::shared_ptr<KSChatSessionService> sessions;
};

class ChatHomeTest : public testsupport::ScreensTest {
protected:
    ChatHomeTest() {
        // Comes before the service and the user data, so files looked up through the shared
        // locations belong to this test's directory.
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        auto user = KCMainUser::sharedInstance();
        user->setUserId(kMe);
        user->setUserName(std::string("王小明"));
        KSChatNotices::install(notices);
        services->sessions = std::make_shared<KSChatSessionService>(
            KSQueuedPersistenceContext::create((dir.path() / "sessions.db").string()));
        services->sessions->start();
        // Fixed texts are enough without a server; signInAs() replaces both with the keys of a
        // real sign-in.
        user->setSessionKey("session");
        user->setUserSecretKey(std::string("secret"));
        // The service is already started when the session adopts it, and the test keeps its own
        // reference for sessions() and the destructor.
        KCUserSession::adoptForTesting(services->sessions);
    }
    ~ChatHomeTest() override {
        // Queued work is finished first, while the session it belongs to still exists; only then
        // is the session ended.
        services->sessions->drain();
        KCUserSession::end();
        KSChatNotices::install(nullptr);
    }

    KSChatSessionService& sessions() { return *services->sessions; }

    // A received text from the target at the time; groups have ids of the group domain.
    KSChatMessagePtr text(const std::string& target, double time, std::string body = "你好", bool group = false) {
        KSChatSessionInfo info;
        info.targetUserId = target;
        info.targetUserName = "友" + target;
        // 2 marks a group conversation and 1 a conversation with one person.
        info.telegraphType = group ? 2 : 1;
        auto message = std::make_shared<KSChatDialogueMessage>();
        message->initWithSession(info, false);
        message->setTimeStamp(time);
        message->setMsgKey("0");
        auto element = std::make_shared<KSTextElement>();
        element->setText(std::move(body));
        message->addContentElement(element);
        return message;
    }
    void receive(const KSChatMessagePtr& message) {
        sessions().updateSessionWithChatMessage(message, true);
        // The update is queued, so the service is drained first and the main loop run second; the
        // other way round, results posted by the service would still be waiting on return.
        sessions().drain();
        runUntilIdle();
    }

    std::shared_ptr<MutedNotices> notices = std::make_shared<MutedNotices>();
    std::shared_ptr<ServicesOfTest> services = std::make_shared<ServicesOfTest>();
};

// Counts what a model tells its observers.
class ModelCounter : public KNModelDelegate {
public:
    void modelDidFinishLoad(KNModel&) override { ++finished; }
    void modelDidFailLoadWithError(KNModel&, const KCError& error) override {
        ++failed;
        lastCode = error.code();
        lastError = error.domain() + " " + std::to_string(error.code());
    }
    int finished = 0;
    int failed = 0;
    // Starts at a value other than 0, because 0 is a code that tests expect: without a failure
    // reported, such a check cannot pass by accident.
    int64_t lastCode = -2;
    std::string lastError;
};

class ChatHomeServerTest : public ChatHomeTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(server.start());
        // The port is asked of the running server, and the config is created after the variable is
        // set, so it can pick the address up.
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        signInAs(kMe);
    }
    ~ChatHomeServerTest() override {
        // Requests are cancelled before their server goes, then the workers finish and the main
        // loop delivers what they left. The base destructor runs after this one, so the session
        // service is still alive for those last results.
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        KCConfig::setGlobalConfig(nullptr);
    }
    // May be called again within a test to become another member; the id and both keys change
    // together, so that requests are signed for the same member they name.
    void signInAs(uint64_t uid) {
        const auto session = server.signIn(uid);
        KCMainUser::sharedInstance()->setUserId(static_cast<int64_t>(uid));
        KCMainUser::sharedInstance()->setSessionKey(session.sessionKey);
        KCMainUser::sharedInstance()->setUserSecretKey(session.secretKey);
    }
    // Lets requests answer and workers hand their results over, on the manual clock.
    bool settleUntil(const std::function<bool()>& done) {
        // At most 40 rounds of 0.25 seconds, which is 10 seconds on the manual clock. A condition
        // that already holds costs no round; one that is always false runs all 40, which tests use
        // to let late work and animations finish.
        for (int step = 0; step < 40 && !done(); ++step) {
            // Each round follows the way of an answer: the network workers first, then the global
            // queue, then the main loop, and last the clock for timers.
            EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
            base::DispatchQueue::global().drain();
            runUntilIdle();
            advanceBy(0.25);
        }
        // Asked once more because the last round may have fulfilled the condition.
        return done();
    }
    // What the stand-in received of a method, in order.
    std::vector<server::ReceivedRequest> calls(std::string_view method) const {
        // The result is a copy that does not follow later requests, so a test calls this again
        // after each step. It is empty if nothing arrived, and back() may not be used then.
        std::vector<server::ReceivedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.method == method) {
                found.push_back(request);
            }
        }
        return found;
    }

    server::StandInServer server;
};

} // namespace chathometest
