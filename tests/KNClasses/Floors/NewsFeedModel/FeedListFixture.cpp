/*
 * Gives each feed list test its own world and takes it down again. The constructor moves files and
 * keychain into a temporary directory, then SetUp starts the server, points the configuration at
 * its ports and signs a member in on both sides. Tests start loads on a model and wait on the
 * counters of the shared recording screen, then read what the server received. The destructor
 * first brings background work to rest and only then resets the process-wide state that this work
 * could still use.
 */
#include "tests/KNClasses/Floors/NewsFeedModel/FeedListFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "core/KCConfig.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Keychain.h"
#include "platform/base/QueueIdle.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"

#include <cstdlib>

namespace testsupport {

FeedListTest::FeedListTest() {
    base::FileLocations::setShared(base::FileLocations(dir.path()));
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KNNNewsFeedListModel::kTimeOrderDefault);
}

FeedListTest::~FeedListTest() {
    // Parses still running (each model parses on a serial queue of its own) would measure with a skin that the
    // fixture below takes away.
    EXPECT_TRUE(base::waitUntilQueuesIdleForTesting(60));
    // The order matters: requests are cancelled and the server stopped so that the workers can run
    // dry, and runUntilIdle then delivers what they left behind before the shared objects are
    // restarted.
    NetvaneEngine::cancelAllRequest();
    server.stop();
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    runUntilIdle();
    testsupport::restart<KSAppContext, KCMainUser>();
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KNNNewsFeedListModel::kTimeOrderDefault);
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCConfig::setGlobalConfig(nullptr);
    KVKeyChain::setKeychain(nullptr);
    unsetenv("KELVOR_API_HOST");
    unsetenv("KELVOR_FAILOVER_HOST");
}

void FeedListTest::SetUp() {
    // The ports below are read from the running server, so it has to start first. A failed start
    // ends SetUp here, and gtest then skips the test body.
    ASSERT_TRUE(server.start());
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
    setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCUserSession::provide<KNNNewsFeedPersistenceService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            return std::make_shared<KNNNewsFeedPersistenceService>(std::move(database));
        });
    signIn(kXiaoming);
}

void FeedListTest::signIn(int64_t uid) {
    // The server opens the session and the client takes over its key and secret, so both sides
    // sign with the same secret.
    const server::Session session = server.signIn(static_cast<uint64_t>(uid));
    auto user = KCMainUser::sharedInstance();
    user->setUserId(uid);
    user->setSessionKey(session.sessionKey);
    user->setUserSecretKey(session.secretKey);
}

void FeedListTest::signOut() {
    KSAppContext::shareAppContext()->resetForUserLogout();
    KCMainUser::sharedInstance()->setUserId(std::nullopt);
    KCMainUser::sharedInstance()->setSessionKey("");
}

std::shared_ptr<KNNNewsFeedListModel> FeedListTest::makeModel(int32_t listType) {
    auto model = KNNNewsFeedListModel::create(listType);
    model->addDelegate(screen);
    return model;
}

void FeedListTest::waitForScreen() {
    // Only events after this point count. With one finished load and one error so far the sum is
    // 2, and the wait ends at 3, so call this after starting a load and before running the loop.
    const int before = screen->finished + screen->fromCache + static_cast<int>(screen->errors.size());
    EXPECT_TRUE(runUntil(
        [&] { return screen->finished + screen->fromCache + static_cast<int>(screen->errors.size()) > before; }));
}

std::shared_ptr<KNNNewsFeedPersistenceService> FeedListTest::store() {
    return KCUserSession::serviceForTesting<KNNNewsFeedPersistenceService>();
}

std::string FeedListTest::sent(const std::string& key) const {
    const auto request = server.lastRequest("feed/get");
    // The marker keeps a call that was never made from passing as a parameter value.
    return request ? request->params.value(key) : std::string("<no request>");
}

std::vector<int64_t> FeedListTest::feedIds(const KNNNewsFeedListModel& model) {
    std::vector<int64_t> ids;
    for (size_t i = 0; i < model.rowCount(); ++i) {
        ids.push_back(model.feedAtIndex(static_cast<int64_t>(i))->feedId());
    }
    return ids;
}

} // namespace testsupport
