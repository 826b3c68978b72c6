#include "tests/KCCommon/NetvaneFixture.h"

#include "core/KCConfig.h"

#include "platform/base/Lifecycle.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using netvanetest::NetvaneFixture;

class HostFailoverTest : public NetvaneFixture {
protected:
    std::string apiURL() const { return KCConfig::globalConfig()->apiURL(); }

    // One request to a closed port: a connection failure.
    void failOnce() {
        auto outcome = run(NetvaneOperation::create("http://127.0.0.1:" + std::to_string(closedPort()) + "/api/x"));
        ASSERT_EQ(outcome->errors, 1);
        ASSERT_TRUE(outcome->error->isURLError(net::URLErrorCode::CannotConnectToHost));
    }
    // One completed load, here an HTTP error status: it counts as a load, not as a connection failure.
    void completeOnce() {
        server.failNext("status/get", server::Fault::ServerError);
        auto outcome = run(NetvaneOperation::create(apiUrl("status/get"), std::nullopt, "POST"));
        ASSERT_EQ(outcome->errors, 1);
        ASSERT_EQ(outcome->error->code(), 500);
    }
    int closedPort() {
        if (closed_ == 0) {
            server::StandInServer spare;
            EXPECT_TRUE(spare.start());
            closed_ = spare.port(server::Endpoint::Api);
        } // stopped: nothing listens there now
        return closed_;
    }

    int closed_ = 0;
};

TEST_F(HostFailoverTest, AnyCompletedLoadStartsTheCountAgain) {
    failOnce();
    failOnce();
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 2);
    completeOnce();
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 0);
    failOnce();
    failOnce();
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 2);
    EXPECT_EQ(server.log().forMethod("mcsurl/get").size(), 0u);
}

TEST_F(HostFailoverTest, ReplyChoosesAmongTheListedHosts) {
    const std::string standard = apiURL();
    EXPECT_EQ(standard, server.apiUrl());

    NetvaneHostFailover::handleFailoverReply(base::Value(base::Dictionary{{"mcs_url_list", base::Array{}}}));
    NetvaneHostFailover::handleFailoverReply(base::Value(base::Dictionary{}));
    EXPECT_EQ(apiURL(), standard);

    // Entries without a base are passed over.
    const base::Value one(base::Dictionary{
        {"mcs_url_list", base::Array{base::Dictionary{{"other", "x"}}, base::Dictionary{{"mcs_url", "http://a/api"}},
                                     base::Dictionary{{"mcs_url", ""}}}}});
    for (int i = 0; i < 5; ++i) {
        NetvaneHostFailover::handleFailoverReply(one);
        EXPECT_EQ(apiURL(), "http://a/api");
    }

    const base::Value three(
        base::Dictionary{{"mcs_url_list", base::Array{base::Dictionary{{"mcs_url", "http://a/api"}},
                                                      base::Dictionary{{"mcs_url", "http://b/api"}},
                                                      base::Dictionary{{"mcs_url", "http://c/api"}}}}});
    std::set<std::string> chosen;
    for (int i = 0; i < 60; ++i) {
        NetvaneHostFailover::handleFailoverReply(three);
        chosen.insert(apiURL());
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"http://a/api", "http://b/api", "http://c/api"}));

    // Until the next return to the foreground.
    EXPECT_TRUE(base::Lifecycle::shared().transitionTo(base::ApplicationState::Background));
    EXPECT_NE(apiURL(), standard);
    EXPECT_TRUE(base::Lifecycle::shared().transitionTo(base::ApplicationState::Active));
    EXPECT_EQ(apiURL(), standard);
}

TEST_F(HostFailoverTest, FailoverQueryGoesToTheFailoverHost) {
    EXPECT_EQ(NetvaneHostFailover::failoverBaseURL(), server.failoverUrl());
}

} // namespace
