/*
 * Drives the switch to another API host from both ends: real failed requests that build up a
 * count, and replies handed straight to the reply handler. Connection failures raise the count and
 * a completed load clears it; the third in a row asks the failover endpoint for a list, from which
 * one host becomes the configured API URL. A return to the foreground puts the standard URL back.
 * The last test is separate and follows the timing records of picture loads.
 */
#include "tests/KCCommon/NetvaneFixture.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "core/KCConfig.h"

#include "platform/base/Lifecycle.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using netvanetest::NetvaneFixture;

// The failure count is reached through static calls, not held here, and the tests that count rely
// on it being zero when they begin. The helpers check their own outcome, so a request that failed
// for another reason is reported where it happened.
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
        // The fault is armed before the request is made, since it applies to the next matching
        // call.
        server.failNext("status/get", server::Fault::ServerError);
        auto outcome = run(NetvaneOperation::create(apiUrl("status/get"), std::nullopt, "POST"));
        ASSERT_EQ(outcome->errors, 1);
        ASSERT_EQ(outcome->error->code(), 500);
    }
    // Finds a port that refuses connections by starting a spare server on a free one and letting
    // it go out of scope. The number is kept in `closed_`, where 0 means none chosen yet, so later
    // calls in the same test reuse it.
    int closedPort() {
        if (closed_ == 0) {
            server::StandInServer spare;
            EXPECT_TRUE(spare.start());
            closed_ = spare.port(server::Endpoint::Api);
        } // stopped: nothing listens there now
        return closed_;
    }

    int closed_ = 0;
    // Restores the default API URL at every return to the foreground, as in the application.
    std::shared_ptr<KSAppDelegate> delegate = KSAppDelegate::create();
};

TEST_F(HostFailoverTest, AnyCompletedLoadStartsTheCountAgain) {
    failOnce();
    failOnce();
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 2);
    completeOnce();
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 0);
    // Two failures before the load and two after make four, but never three in a row, so the count
    // reads 2 and no query is sent.
    failOnce();
    failOnce();
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 2);
    EXPECT_EQ(server.log().forMethod("mcsurl/get").size(), 0u);
}

TEST_F(HostFailoverTest, ReplyChoosesAmongTheListedHosts) {
    const std::string standard = apiURL();
    EXPECT_EQ(standard, server.apiUrl());

    // An empty list and a reply with no list at all both leave the current URL alone.
    NetvaneHostFailover::handleFailoverReply(base::Value(base::Dictionary{{"mcs_url_list", base::Array{}}}));
    NetvaneHostFailover::handleFailoverReply(base::Value(base::Dictionary{}));
    EXPECT_EQ(apiURL(), standard);

    // Entries without a base are passed over.
    const base::Value one(base::Dictionary{
        {"mcs_url_list", base::Array{base::Dictionary{{"other", "x"}}, base::Dictionary{{"mcs_url", "http://a/api"}},
                                     base::Dictionary{{"mcs_url", ""}}}}});
    // Only the middle of the three entries is usable. Repeating the call would expose a choice
    // that sometimes lands on one of the others.
    for (int i = 0; i < 5; ++i) {
        NetvaneHostFailover::handleFailoverReply(one);
        EXPECT_EQ(apiURL(), "http://a/api");
    }

    const base::Value three(
        base::Dictionary{{"mcs_url_list", base::Array{base::Dictionary{{"mcs_url", "http://a/api"}},
                                                      base::Dictionary{{"mcs_url", "http://b/api"}},
                                                      base::Dictionary{{"mcs_url", "http://c/api"}}}}});
    std::set<std::string> chosen;
    // The choice varies from call to call, so it is drawn often enough to see every host: if the
    // three are equally likely, 60 draws miss one less than once in a billion runs.
    for (int i = 0; i < 60; ++i) {
        NetvaneHostFailover::handleFailoverReply(three);
        chosen.insert(apiURL());
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"http://a/api", "http://b/api", "http://c/api"}));

    // Until the next return to the foreground.
    EXPECT_TRUE(base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background));
    // Going to the background keeps the chosen host; only becoming active again restores the
    // standard one.
    EXPECT_NE(apiURL(), standard);
    EXPECT_TRUE(base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Active));
    EXPECT_EQ(apiURL(), standard);
}

TEST_F(HostFailoverTest, ThreeFailuresInARowSwitchTheApiHostUntilTheForeground) {
    const std::string standard = apiURL();
    EXPECT_EQ(NetvaneHostFailover::failoverBaseURL(), server.failoverUrl());
    // Must be set before the third failure, which sends the query that fetches this list.
    server.setMcsUrls({"http://127.0.0.1:9/api"});

    failOnce();
    failOnce();
    EXPECT_EQ(server.log().forMethod("mcsurl/get").size(), 0u);
    failOnce();
    // The third failure clears the count at once, while the answer to the query is still to come,
    // hence the wait on the next line.
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 0);
    ASSERT_TRUE(runUntil([&] { return apiURL() != standard; }));
    EXPECT_EQ(apiURL(), "http://127.0.0.1:9/api");
    const auto queries = server.log().forMethod("mcsurl/get");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].endpoint, server::Endpoint::Failover);
    EXPECT_EQ(queries[0].signature, server::SignatureCheck::Valid);
    EXPECT_FALSE(queries[0].params.has("misc"));

    // A further run of three asks again.
    server.setMcsUrls({"http://127.0.0.1:7/api"});
    // These requests name the closed port in full, so they fail the same way even though the API
    // URL has already moved.
    failOnce();
    failOnce();
    failOnce();
    ASSERT_TRUE(runUntil([&] { return apiURL() == "http://127.0.0.1:7/api"; }));
    EXPECT_EQ(server.log().forMethod("mcsurl/get").size(), 2u);

    EXPECT_TRUE(base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background));
    EXPECT_TRUE(base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Active));
    EXPECT_EQ(apiURL(), standard);
}

TEST_F(HostFailoverTest, AFailedQueryLeavesTheHostAndCountsAsTheFirstOfTheNextThree) {
    const std::string standard = apiURL();
    server.refuseConnections(server::Endpoint::Failover);
    failOnce();
    failOnce();
    failOnce();
    // The third failure takes the count from 2 to 0, and the refused query then raises it to 1.
    // Waiting for 1 therefore waits for the query itself to have failed.
    ASSERT_TRUE(runUntil([&] { return NetvaneHostFailover::failureCount() == 1; }));
    settle();
    EXPECT_EQ(apiURL(), standard);
}

TEST_F(HostFailoverTest, PictureLoadsAreTimedUnlessCancelled) {
    struct Record {
        std::string event;
        std::string url;
    };
    std::vector<Record> records;
    KLTelemetry::setTimedRecordSink(
        {[&](std::string_view identifier, const std::vector<std::string>& extras) {
             EXPECT_EQ(identifier, "loadImage");
             records.push_back({"begin", extras.at(0)});
         },
         [&](std::string_view identifier, const std::vector<std::string>& extras, bool error) {
             EXPECT_EQ(identifier, "loadImage");
             records.push_back({error ? "failed" : "loaded", extras.at(0)});
         }});

    const std::string picture = apiUrl("photos/a.JPG");
    run(NetvaneOperation::create(picture));
    run(NetvaneOperation::create(apiUrl("photos/a.webp")));
    const std::string missing = "http://127.0.0.1:" + std::to_string(closedPort()) + "/b.png";
    run(NetvaneOperation::create(missing));
    // The stalled reply holds the load open, and the wait below makes sure the server has the
    // request before it is cancelled. Otherwise the load could finish, or be cancelled before it
    // began.
    server.failNext("photos/c.gif", server::Fault::Stall);
    auto cancelled = NetvaneOperation::create(apiUrl("photos/c.gif"));
    engine.enqueueOperation(cancelled);
    ASSERT_TRUE(server.waitForStalled(1));
    cancelled->cancel();
    settle();
    // The sinks write into the local `records` by reference, so they are taken out here, after the
    // cancelled load has settled.
    KLTelemetry::setTimedRecordSink({});

    std::vector<std::string> seen;
    for (const auto& record : records) {
        seen.push_back(record.event + " " + record.url);
    }
    // Four loads give five records: a begin and an end for the .JPG, the same for the .png that
    // cannot connect, a begin alone for the cancelled .gif, and nothing for the .webp.
    EXPECT_EQ(seen, (std::vector<std::string>{"begin " + picture, "loaded " + picture, "begin " + missing,
                                              "failed " + missing, "begin " + apiUrl("photos/c.gif")}));
}

} // namespace
