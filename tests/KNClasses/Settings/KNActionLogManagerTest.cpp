// The action log: the misc text of every API call and the action counts.

#include "KNClasses/Settings/KNActionLogManager.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "tests/KCCommon/ApiFixture.h"

#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

namespace {

using net::NetworkStatus;

// Checks the misc text that goes out with API calls and the counting of actions. The text has
// three parts joined by commas: the code, a flag that is 1 without a network, and 1 for Wi-Fi or 2
// for WWAN. Code 526 on WWAN gives "526,0,2"; a missing code or network leaves its part empty. The
// manager and the reachability are shared by the process, so the first two tests put back what
// they change.
TEST(KNActionLogManagerTest, TheMiscTextNamesTheCodeAndTheNetwork) {
    struct Case {
        std::optional<std::string_view> code;
        NetworkStatus network;
        std::string misc;
    };
    const std::vector<Case> cases = {
        {std::nullopt, NetworkStatus::ReachableViaWiFi, ",0,1"},
        {std::nullopt, NetworkStatus::ReachableViaWWAN, ",0,2"},
        {std::nullopt, NetworkStatus::NotReachable, ",1,"},
        {"526", NetworkStatus::ReachableViaWiFi, "526,0,1"},
        {"526", NetworkStatus::ReachableViaWWAN, "526,0,2"},
        {"526", NetworkStatus::NotReachable, "526,1,"},
    };
    auto manager = KNActionLogManager::getInstance();
    EXPECT_EQ(manager, KNActionLogManager::getInstance());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.misc);
        net::Reachability::shared().setStatus(c.network);
        EXPECT_EQ(manager->getMiscWithHtf(c.code), c.misc);
    }
    // With a notice, so that the engine's width follows back.
    net::Reachability::shared().setStatus(NetworkStatus::ReachableViaWiFi);
}

TEST(KNActionLogManagerTest, ActionsAreCountedByCode) {
    auto manager = KNActionLogManager::getInstance();
    // The shared manager keeps its counts between tests, and the exact comparison below needs an
    // empty start.
    manager->setActionLogDic({});
    manager->addAnActionWithHtf("10481");
    manager->addAnActionWithHtf("10135");
    manager->addAnActionWithHtf("10135");
    EXPECT_EQ(manager->actionLogDic(), (base::Dictionary{{"10135", base::Value(2)}, {"10481", base::Value(1)}}));
    manager->setActionLogDic({});
}

class ActionLogMiscTest : public apitest::ApiFixture {
protected:
    // Connects the log to the request layers before a test sends anything.
    ActionLogMiscTest() { KNActionLogManager::installMiscSource(); }
};

TEST_F(ActionLogMiscTest, EveryCallOfBothRequestLayersCarriesTheNetworkState) {
    auto request = KCBaseRequest::create();
    auto calls = record(*request);
    request->sendQuery(base::Dictionary{{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    waitFor(*calls);
    // No code was given for this call, so the text begins with an empty part.
    EXPECT_EQ(server.lastRequest("user/getInfo")->params.value("misc"), ",0,1");

    // Changed between the two calls: the second text ends in 2, so the state is read per call and
    // not once at installation.
    net::Reachability::shared().setStatus(NetworkStatus::ReachableViaWWAN);
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    // A new recording replaces the first one, so the single completion checked below belongs to
    // the assistant alone.
    calls = record(*assistant);
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(session.sessionKey)}}, "profile/getInfo");
    waitFor(*calls);
    EXPECT_EQ(calls->completions, 1);
    EXPECT_EQ(server.lastRequest("profile/getInfo")->params.value("misc"), ",0,2");
}

} // namespace
