#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KCCommon/SocketCenter/MemberChatServices.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Keychain.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "tests/KCCommon/NetworkSettle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace feedtest {

namespace {

void clearFeedDefaults() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("time_order");
    defaults.removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
}

} // namespace

FeedScreenTest::FeedScreenTest() {
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    KLAlertPresenter::install(shown);
    clearFeedDefaults();
}

FeedScreenTest::~FeedScreenTest() {
    NetvaneEngine::cancelAllRequest();
    server.stop();
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    // Feed pages are parsed on the global queue, which lays texts out on the main thread: the loop keeps
    // running while another thread waits for the queue to drain.
    std::atomic<bool> drained{false};
    std::thread waiter([&drained] {
        base::DispatchQueue::global().drain();
        drained = true;
        // Wakes the loop, which otherwise sleeps until its time limit.
        base::mainQueue().async([] {});
    });
    runUntil([&drained] { return drained.load(); });
    waiter.join();
    runUntilIdle();
    KLAlertPresenter::install(nullptr);
    clearFeedDefaults();
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCConfig::setGlobalConfig(nullptr);
    KVKeyChain::setKeychain(nullptr);
    unsetenv("KELVOR_API_HOST");
    unsetenv("KELVOR_FAILOVER_HOST");
}

void FeedScreenTest::SetUp() {
    // Loads that a test of another fixture left under way would hold the transfer workers this one needs.
    NetvaneEngine::cancelAllRequest();
    ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    ASSERT_TRUE(server.start());
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
    setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCUserSession::provide<KNNNewsFeedPersistenceService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            return std::make_shared<KNNNewsFeedPersistenceService>(std::move(database));
        });
    // The feed's talk and group rows read the member's chats.
    testsupport::provideChatStore();
    const server::Session session = server.signIn(kXiaoming);
    auto user = KCMainUser::sharedInstance();
    user->setUserId(kXiaoming);
    user->setSessionKey(session.sessionKey);
    user->setUserSecretKey(session.secretKey);
}

std::shared_ptr<KNNNewsFeedPersistenceService> FeedScreenTest::store() {
    return KCUserSession::serviceForTesting<KNNNewsFeedPersistenceService>();
}

std::shared_ptr<ui::NavigationController> FeedScreenTest::show(const std::shared_ptr<ui::ViewController>& screen) {
    auto navigation = ui::NavigationController::create(screen);
    navigation->setNavigationBarHidden(true, false);
    window->setRootViewController(navigation);
    runUntilIdle();
    return navigation;
}

size_t FeedScreenTest::callsOf(const std::string& method) const {
    size_t count = 0;
    for (const auto& request : server.requests()) {
        count += request.method == method ? 1 : 0;
    }
    return count;
}

void FeedScreenTest::waitForCall(const std::string& method, size_t before) {
    ASSERT_TRUE(runUntil([&] { return callsOf(method) > before; })) << method;
    settle();
}

std::string FeedScreenTest::sent(const std::string& method, const std::string& key) const {
    const auto request = server.lastRequest(method);
    return request ? request->params.value(key) : std::string("<no request>");
}

void FeedScreenTest::settle() {
    // Answers arrive from the transfer workers and pages are parsed on the worker queues: each step of the clock
    // waits until they have landed, however slow the machine.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(netvanetest::settleNetwork());
        advanceBy(0.01);
    }
}

} // namespace feedtest
