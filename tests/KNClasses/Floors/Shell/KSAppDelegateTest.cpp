// The application delegate's duties towards the network layer.

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCBaseRequest.h"
#include "core/KCConfig.h"
#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/Lifecycle.h"

#include <gtest/gtest.h>

namespace {

// Checks two effects of the application delegate that show up outside it: a flag the network
// engine reads when it decides on the activity indicator, and the reset of the API address on a
// return to the foreground. The first test holds requests open on the test server; the second
// walks the shared lifecycle through its states.
class KSAppDelegateTest : public apitest::ApiFixture {
protected:
    std::shared_ptr<KSAppDelegate> delegate = KSAppDelegate::create();
};

TEST_F(KSAppDelegateTest, TheFlagHidesTheNetworkIndicatorWhileRequestsRun) {
    // The engine looks at the flag whenever its number of operations changes.
    EXPECT_FALSE(delegate->isDisableNetWorkIndicator());
    // Two stalls, one for each request below, keep both running while the indicator is read.
    server.failNext("user/getInfo", server::Fault::Stall, 2);
    const base::Dictionary params{{"session_key", base::Value(session.sessionKey)}};
    delegate->setIsDisableNetWorkIndicator(true);
    auto hidden = KCBaseRequest::create();
    auto hiddenCalls = record(*hidden);
    hidden->sendQuery(params, "user/getInfo");
    ASSERT_TRUE(server.waitForStalled(1));
    runUntilIdle();
    EXPECT_FALSE(NetvaneEngine::isNetworkActivityIndicatorVisible());

    // The first request is still stalled, so the second one raises the count from 1 to 2 and makes
    // the engine look at the changed flag.
    delegate->setIsDisableNetWorkIndicator(false);
    auto shownRequest = KCBaseRequest::create();
    auto shownCalls = record(*shownRequest);
    shownRequest->sendQuery(params, "user/getInfo");
    ASSERT_TRUE(server.waitForStalled(2));
    runUntilIdle();
    EXPECT_TRUE(NetvaneEngine::isNetworkActivityIndicatorVisible());

    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return hiddenCalls->total() + shownCalls->total() == 2; }));
    settle();
    EXPECT_FALSE(NetvaneEngine::isNetworkActivityIndicatorVisible());
}

TEST_F(KSAppDelegateTest, EveryReturnToTheForegroundRestoresTheDefaultApiUrl) {
    const auto config = KCConfig::globalConfig();
    const std::string defaultUrl = config->apiURL();
    config->setApiURL("http://10.0.0.9:8080/api");
    // The first activation has no background phase before it and must leave the custom address
    // alone.
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Active);
    EXPECT_EQ(config->apiURL(), "http://10.0.0.9:8080/api");
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background);
    EXPECT_EQ(config->apiURL(), "http://10.0.0.9:8080/api");
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Active);
    EXPECT_EQ(config->apiURL(), defaultUrl);
}

} // namespace
