#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageEncoder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using netvanetest::NetvaneFixture;
using netvanetest::Outcome;

class NetvaneEngineTest : public NetvaneFixture {};

TEST_F(NetvaneEngineTest, GetAndFormPostReturnTheirBodiesInflated) {
    // The space and the Chinese name must survive percent-encoding into the query and decoding on
    // the server, which the check on q below shows.
    auto get = NetvaneOperation::create(
        apiUrl("user/getInfo"), base::Dictionary{{"uid", base::Value("200000001")}, {"q", base::Value("王 小明")}});
    auto outcome = run(get);
    ASSERT_EQ(outcome->completions, 1);
    EXPECT_EQ(outcome->completed, get);
    auto received = server.lastRequest("user/getInfo");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->httpMethod, "GET");
    EXPECT_EQ(received->params.value("q"), "王 小明");
    EXPECT_TRUE(received->body.empty());
    EXPECT_NE(received->header("Accept-Encoding").find("gzip"), std::string::npos);
    // The header still says gzip although responseString() is already inflated, so a caller must
    // not unpack the body again on the strength of this header.
    EXPECT_EQ(get->readonlyResponse()->header("Content-Encoding"), "gzip");
    EXPECT_EQ(get->HTTPStatusCode(), 200);
    EXPECT_EQ(get->responseString(), received->reply);

    auto post = NetvaneOperation::create(apiUrl("status/get"),
                                         base::Dictionary{{"a", base::Value("b c")}, {"n", base::Value(5)}}, "POST");
    outcome = run(post);
    ASSERT_EQ(outcome->completions, 1);
    received = server.lastRequest("status/get");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->httpMethod, "POST");
    // The target carries no query: a POST puts its fields in the body, with a space written as %20
    // and not as a plus sign.
    EXPECT_EQ(received->target, "/api/status/get");
    EXPECT_EQ(received->body, "a=b%20c&n=5");
    EXPECT_EQ(post->responseString(), received->reply);
    EXPECT_EQ(post->responseJSON(), base::Json::read(received->reply).value_or(base::Value()));
    // If neither side could parse the reply, the comparison above would hold as null against null.
    // This line rules that out.
    EXPECT_TRUE(post->responseJSON().isDictionary());
}

// The second of two equal GETs is attached to the first, the carrier, instead of being sent. Its
// handler still runs, but is handed the carrier as the finished operation. POSTs with equal fields
// are sent separately.
TEST_F(NetvaneEngineTest, EqualGetsShareOneRequestAndPostsDoNot) {
    std::vector<std::string> order;
    auto first = NetvaneOperation::create(apiUrl("user/getInfo"), base::Dictionary{{"uid", base::Value(1)}});
    auto second = NetvaneOperation::create(apiUrl("user/getInfo"), base::Dictionary{{"uid", base::Value(1)}});
    first->onCompletion([&](const auto&) { order.push_back("first"); }, nullptr);
    second->onCompletion([&](const auto& done) { order.push_back(done == first ? "second via first" : "second"); },
                         nullptr);
    engine.enqueueOperation(first);
    engine.enqueueOperation(second);
    // Merging happens inside enqueueOperation(): the count is 1 before the loop has run at all.
    EXPECT_EQ(NetvaneEngine::currentOperationCount(), 1u);
    ASSERT_TRUE(runUntil([&] { return order.size() == 2; }));
    // Gives a wrongly sent second request time to reach the log before it is counted.
    settle();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second via first"}));
    EXPECT_EQ(server.log().received(), 1u);

    int posted = 0;
    for (int i = 0; i < 2; ++i) {
        auto post = NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"uid", base::Value(1)}}, "POST");
        post->onCompletion([&](const auto&) { ++posted; }, nullptr);
        engine.enqueueOperation(post);
    }
    ASSERT_TRUE(runUntil([&] { return posted == 2; }));
    // One merged GET plus two POSTs make 3.
    EXPECT_EQ(server.log().received(), 3u);
}

// Cancelling the carrier silences its own handlers but keeps the transfer alive for the operation
// merged into it, so the reply to the one request sent still reaches the second.
TEST_F(NetvaneEngineTest, CancellingTheCarrierOfAMergedGetStillAnswersTheOther) {
    server.failNext("user/getInfo", server::Fault::Stall);
    auto first = NetvaneOperation::create(apiUrl("user/getInfo"));
    auto second = NetvaneOperation::create(apiUrl("user/getInfo"));
    auto firstOutcome = listen(*first);
    auto secondOutcome = listen(*second);
    engine.enqueueOperation(first);
    engine.enqueueOperation(second);
    // The request has to be held at the server before the cancel, so that a running transfer is
    // cancelled and not a waiting one.
    ASSERT_TRUE(server.waitForStalled(1));

    first->cancel();
    EXPECT_TRUE(first->isCancelled());
    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return secondOutcome->calls() > 0; }));
    settle();
    EXPECT_EQ(firstOutcome->calls(), 0);
    EXPECT_EQ(secondOutcome->completions, 1);
    EXPECT_EQ(server.log().received(), 1u);
}

// The same promise for a carrier that has not started. Mobile data allows two transfers at a time,
// and two stalled POSTs take both places, so the GET pair is still queued when its carrier is
// cancelled. Once the POSTs are released, the GET must go out once and answer the merged operation
// alone.
TEST_F(NetvaneEngineTest, ACarrierCancelledWhileItWaitsStillRunsForTheOthers) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    server.failNext("status/get", server::Fault::Stall, 2);
    for (int i = 0; i < 2; ++i) {
        engine.enqueueOperation(
            NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(i)}}, "POST"));
    }
    ASSERT_TRUE(server.waitForStalled(2));
    auto carrier = NetvaneOperation::create(apiUrl("user/getInfo"));
    auto merged = NetvaneOperation::create(apiUrl("user/getInfo"));
    auto carrierOutcome = listen(*carrier);
    auto mergedOutcome = listen(*merged);
    engine.enqueueOperation(carrier);
    engine.enqueueOperation(merged);
    carrier->cancel();

    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return mergedOutcome->calls() > 0; }));
    settle();
    EXPECT_EQ(mergedOutcome->completions, 1);
    EXPECT_EQ(carrierOutcome->calls(), 0);
    EXPECT_EQ(server.log().forMethod("user/getInfo").size(), 1u);
}

// One row of the fault table. The name labels a failing check and is also sent as the field k;
// inject arms the server just before the request; errorCode is not looked at when completes is
// true.
struct EngineFaultCase {
    const char* name;
    std::function<void(server::StandInServer&)> inject;
    bool completes;
    int64_t errorCode; // when it fails: the status, or the URL error code
};

// Each row sends one POST into one fault. An HTTP status such as 304 or 500 arrives as an error in
// the URL error domain with the status as its code, while broken connections carry a URL error
// code. A body that cannot be decoded or parsed is still a completion, because reading it is left
// to the caller.
TEST_F(NetvaneEngineTest, EveryInjectedFaultEndsInExactlyOneCallback) {
    using server::Fault;
    const int64_t lost = static_cast<int64_t>(net::URLErrorCode::NetworkConnectionLost);
    const std::vector<EngineFaultCase> cases = {
        {"close", [](auto& s) { s.failAlways("status/get", Fault::CloseConnection); }, false, lost},
        {"304", [](auto& s) { s.failNext("status/get", Fault::NotModified); }, false, 304},
        {"500", [](auto& s) { s.failNext("status/get", Fault::ServerError); }, false, 500},
        {"non-UTF-8", [](auto& s) { s.failNext("status/get", Fault::NonUtf8Body); }, true, 0},
        {"unparsable", [](auto& s) { s.failNext("status/get", Fault::UnparsableBody); }, true, 0},
        {"truncated", [](auto& s) { s.failNext("status/get", Fault::TruncatedBody); }, false, lost},
        {"refused", [](auto& s) { s.refuseConnections(); }, false,
         static_cast<int64_t>(net::URLErrorCode::CannotConnectToHost)},
    };
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.name);
        // Starts the host failover afresh for each row, so that connection failures from earlier
        // rows do not add up and influence this one.
        testsupport::restart<NetvaneHostFailover>();
        fault.inject(server);
        auto operation =
            NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"k", base::Value(fault.name)}}, "POST");
        auto outcome = run(operation);
        // Counting right after run() would miss a second callback, since run() returns as soon as
        // the first has come.
        settle();
        EXPECT_EQ(outcome->calls(), 1);
        // With calls() at 1, zero completions means that the single call was the error handler.
        EXPECT_EQ(outcome->completions, fault.completes ? 1 : 0);
        if (!fault.completes) {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->domain(), net::kURLErrorDomain);
            EXPECT_EQ(outcome->error->code(), fault.errorCode);
        }
        EXPECT_TRUE(operation->isFinished());
        EXPECT_EQ(NetvaneEngine::currentOperationCount(), 0u);
        // failAlways() and refuseConnections() outlast one request, so both are undone here,
        // before the next row arms its own fault.
        server.clearFaults();
        server.acceptConnections();
    }
}

// After an HTTP error the body and header fields stay readable, on the operation and in the
// error's userInfo. After a completion with a bad body, the accessors return an empty optional or
// a null value instead of failing.
TEST_F(NetvaneEngineTest, HttpErrorsCarryTheHeaderFieldsAndUndecodableBodiesReadAsNothing) {
    server.failNext("status/get", server::Fault::ServerError);
    auto failed = NetvaneOperation::create(apiUrl("status/get"), std::nullopt, "POST");
    auto outcome = run(failed);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->userInfo()["Content-Type"].asString(), "application/json; charset=utf-8");
    EXPECT_EQ(failed->error(), outcome->error);
    EXPECT_NE(failed->responseString()->find("500 Internal Server Error"), std::string::npos); // the body stays

    server.failNext("status/get", server::Fault::NonUtf8Body);
    auto gbk = NetvaneOperation::create(apiUrl("status/get"), std::nullopt, "POST");
    run(gbk);
    EXPECT_FALSE(gbk->responseString());
    EXPECT_TRUE(gbk->responseJSON().isNull());
    // Every byte has a Mac Roman reading.
    EXPECT_TRUE(gbk->responseStringWithEncoding(NetvaneOperation::kMacOSRomanStringEncoding));

    server.failNext("status/get", server::Fault::UnparsableBody);
    auto html = NetvaneOperation::create(apiUrl("status/get"), std::nullopt, "POST");
    run(html);
    // This body is valid text but not JSON, so the string is there and the JSON is null. With the
    // non-UTF-8 body before it, both were missing.
    EXPECT_TRUE(html->responseString());
    EXPECT_TRUE(html->responseJSON().isNull());
}

TEST_F(NetvaneEngineTest, AStalledReplyTimesOutAfterFiftySecondsOnTheClock) {
    server.failNext("user/getInfo", server::Fault::Stall);
    auto operation = NetvaneOperation::create(apiUrl("user/getInfo"));
    auto outcome = listen(*operation);
    engine.enqueueOperation(operation);
    ASSERT_TRUE(server.waitForStalled(1));
    runUntilIdle(); // the time-out is armed once the transfer runs

    // 49.5 seconds must not be enough, and the further 0.5 makes exactly 50, at which the time-out
    // fires.
    advanceBy(49.5);
    EXPECT_EQ(outcome->calls(), 0);
    advanceBy(0.5);
    EXPECT_EQ(outcome->errors, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->error->isURLError(net::URLErrorCode::TimedOut));
    EXPECT_EQ(NetvaneEngine::currentOperationCount(), 0u);

    server.releaseStalled(); // the late reply changes nothing
    settle();
    EXPECT_EQ(outcome->calls(), 1);
    // The time-out counts as one failure for the host failover, and the late reply neither adds to
    // it nor resets it.
    EXPECT_EQ(NetvaneHostFailover::failureCount(), 1);
}

// Four requests with four endings: a normal reply, a 500, a refused connection and a cancel. The
// first two count as completed loads, the third as a failure, and the cancel reaches neither
// method.
TEST_F(NetvaneEngineTest, TheConnectionObserverHearsHowEachConnectionEndedButNotACancelledOne) {
    struct Recorder : NetvaneConnectionObserver {
        int completed = 0;
        std::vector<int64_t> failures;
        void loadCompleted() override { ++completed; }
        void connectionFailed(const net::Error& error) override { failures.push_back(error.code()); }
    };
    auto recorder = std::make_shared<Recorder>();
    NetvaneEngine::setConnectionObserver(recorder);

    run(NetvaneOperation::create(apiUrl("user/getInfo")));
    server.failNext("status/get", server::Fault::ServerError);
    run(NetvaneOperation::create(apiUrl("status/get"), std::nullopt, "POST"));
    server.refuseConnections();
    run(NetvaneOperation::create(apiUrl("status/get"), std::nullopt, "POST"));
    // Connections must be accepted again, or the last request would be refused and never stall.
    server.acceptConnections();
    server.failNext("user/getInfo", server::Fault::Stall);
    auto cancelled = NetvaneOperation::create(apiUrl("user/getInfo"));
    engine.enqueueOperation(cancelled);
    ASSERT_TRUE(server.waitForStalled(1));
    cancelled->cancel();
    server.releaseStalled();
    settle();

    EXPECT_EQ(recorder->completed, 2); // an HTTP error status is a completed load
    EXPECT_EQ(recorder->failures, (std::vector<int64_t>{static_cast<int64_t>(net::URLErrorCode::CannotConnectToHost)}));
}

// Reachability drives the static queue width: 6 on Wi-Fi, 2 on mobile data, and still 2 with no
// network, so it does not fall to zero. A change takes effect within setStatus(), with no loop run
// in between.
TEST_F(NetvaneEngineTest, WidthFollowsTheNetworkKind) {
    auto& reachability = net::Reachability::sharedInstance();
    NetvaneEngine watcher(std::string("api.kelvor.test"));
    std::vector<int> reported;
    watcher.setReachabilityChangedHandler([&](int status) { reported.push_back(status); });
    EXPECT_EQ(NetvaneEngine::maxConcurrentOperationCount(), 6);

    reachability.setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(NetvaneEngine::maxConcurrentOperationCount(), 2);
    reachability.setStatus(net::NetworkStatus::NotReachable);
    EXPECT_EQ(NetvaneEngine::maxConcurrentOperationCount(), 2);
    EXPECT_EQ(watcher.reachabilityStatus(), 0);
    EXPECT_FALSE(watcher.isReachable());
    reachability.setStatus(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(NetvaneEngine::maxConcurrentOperationCount(), 6);
    // The handler hears changes, not the state it was installed in: the list starts with mobile
    // data (1), then unreachable (0), then Wi-Fi (2).
    EXPECT_EQ(reported, (std::vector<int>{1, 0, 2}));
}

// Three POSTs meet a width of 2. The third counts in currentOperationCount() but stays Ready, and
// starts when a running one is cancelled.
TEST_F(NetvaneEngineTest, OnMobileDataTwoRequestsRunAtATime) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    server.failAlways("status/get", server::Fault::Stall);
    std::vector<std::shared_ptr<NetvaneOperation>> operations;
    for (int i = 0; i < 3; ++i) {
        operations.push_back(
            NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(i)}}, "POST"));
        engine.enqueueOperation(operations.back());
    }
    ASSERT_TRUE(server.waitForStalled(2));
    EXPECT_EQ(server.log().received(), 2u);
    EXPECT_EQ(NetvaneEngine::currentOperationCount(), 3u);
    EXPECT_TRUE(operations[2]->isReady());

    operations[0]->cancel(); // frees a place for the third
    // The third request stalls like the others, so what is awaited is its arrival, not a reply.
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_EQ(server.lastRequest("status/get")->params.value("i"), "2");
}

// A held operation is queued and counted but sends nothing. Its 50 seconds start with the transfer
// and not with the enqueue, which is why 60 seconds on hold do no harm.
TEST_F(NetvaneEngineTest, HeldTransfersStartOnceReleasedWithTheirTimeOutsUnspent) {
    NetvaneEngine::holdTransfers();
    std::vector<std::shared_ptr<NetvaneOperation>> operations;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 2; ++i) {
        operations.push_back(
            NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(i)}}, "POST"));
        outcomes.push_back(listen(*operations.back()));
        engine.enqueueOperation(operations.back());
    }
    advanceBy(60); // past a running transfer's time-out
    runUntilIdle();
    EXPECT_TRUE(operations[0]->isReady());
    EXPECT_TRUE(operations[1]->isReady());
    EXPECT_EQ(server.log().received(), 0u);
    EXPECT_EQ(NetvaneEngine::currentOperationCount(), 2u);

    NetvaneEngine::releaseTransfers();
    ASSERT_TRUE(runUntil([&] { return outcomes[0]->calls() == 1 && outcomes[1]->calls() == 1; }));
    // The wait above would also end on errors. A sum of 2 completions shows that neither operation
    // timed out.
    EXPECT_EQ(outcomes[0]->completions + outcomes[1]->completions, 2);
    EXPECT_EQ(server.log().received(), 2u);
}

// The client's threads, not the stand-in's ("si:…", one for each connection it serves).
size_t clientThreads() {
    size_t count = 0;
    // On Linux each entry here is one thread of this process, and its comm file holds the thread's
    // name. A thread whose name cannot be read counts as the client's, so the count errs on the
    // high side.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.starts_with("si:") ? 0 : 1;
    }
    return count;
}

// Transfers run on the process's network thread: six that hang on a slow server hold no thread each.
TEST_F(NetvaneEngineTest, SixStalledRequestsTakeNoThreadOfTheirOwn) {
    run(NetvaneOperation::create(apiUrl("user/getInfo"))); // the network thread is up
    // The baseline is taken after the first request, so that the shared network thread is already
    // part of it.
    const size_t before = clientThreads();
    server.failAlways("status/get", server::Fault::Stall);
    std::vector<std::shared_ptr<NetvaneOperation>> operations;
    for (int i = 0; i < 6; ++i) {
        // The field i differs so that the GETs are not merged. Wi-Fi's width of 6 then lets all of
        // them run at once.
        operations.push_back(NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(i)}}));
        engine.enqueueOperation(operations.back());
    }
    ASSERT_TRUE(server.waitForStalled(6));
    // Allows one thread more than before; a thread for each of the six transfers would exceed
    // that.
    EXPECT_LE(clientThreads(), before + 1);
    NetvaneEngine::cancelAllRequest();
    server.releaseStalled();
    settle();
}

// Covers the states an operation can be in when everything is cancelled: a running carrier, a GET
// merged into it, a running POST and a POST that waits because mobile data allows two. None of
// them may call back, neither on the late replies nor by a time-out.
TEST_F(NetvaneEngineTest, CancelAllLeavesNoCallback) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    server.failAlways("status/get", server::Fault::Stall);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<std::shared_ptr<NetvaneOperation>> operations;
    // Handlers go on before the enqueue. The operation is kept so that isCancelled() can be asked
    // at the end, and is moved from last because the two lines before still use it.
    auto add = [&](std::shared_ptr<NetvaneOperation> operation) {
        outcomes.push_back(listen(*operation));
        engine.enqueueOperation(operation);
        operations.push_back(std::move(operation));
    };
    add(NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(1)}}));
    add(NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(1)}})); // merged
    add(NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(2)}}, "POST"));
    add(NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"i", base::Value(3)}}, "POST")); // waits
    ASSERT_TRUE(server.waitForStalled(2));
    // Four were added, but the merged GET is not counted apart from its carrier, which leaves 3.
    EXPECT_EQ(NetvaneEngine::currentOperationCount(), 3u);

    NetvaneEngine::cancelAllRequest();
    EXPECT_EQ(NetvaneEngine::currentOperationCount(), 0u);
    server.releaseStalled();
    settle();
    advanceBy(60); // no time-out either
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome->calls(), 0);
    }
    for (const auto& operation : operations) {
        EXPECT_TRUE(operation->isCancelled());
    }
    // The carrier and the first POST were sent. The waiting POST never was, even though cancelling
    // the others freed their places.
    EXPECT_EQ(server.log().received(), 2u);
}

// Disabling the indicator hides it but does not stop the count notices: one request posts 1 and
// then 0.
TEST_F(NetvaneEngineTest, CountNoticeIsPostedWhileTheIndicatorIsDisabled) {
    std::vector<int64_t> counts;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kNetvaneEngineOperationCountChanged,
        [&](const base::Notification& notification) { counts.push_back(*notification.userInfo()["count"].asInt64()); });

    bool disabled = true;
    // The source is a function that is asked again later, so changing the local below takes effect
    // without setting it anew.
    NetvaneEngine::setNetworkIndicatorDisabledSource([&] { return disabled; });
    run(NetvaneOperation::create(apiUrl("user/getInfo")));
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 0}));
    EXPECT_FALSE(NetvaneEngine::isNetworkActivityIndicatorVisible());

    disabled = false;
    bool visibleWhileRunning = false;
    auto operation = NetvaneOperation::create(apiUrl("user/getInfo"), base::Dictionary{{"n", base::Value(2)}});
    // run() adds its own handlers beside this one, and both are called. The indicator is read
    // inside the callback because it is off again once run() has returned.
    operation->onCompletion(
        [&](const auto&) { visibleWhileRunning = NetvaneEngine::isNetworkActivityIndicatorVisible(); }, nullptr);
    run(operation);
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_FALSE(NetvaneEngine::isNetworkActivityIndicatorVisible());
    // The source refers to a local variable, so it has to go before the test returns.
    NetvaneEngine::setNetworkIndicatorDisabledSource(nullptr);
}

// An engine created without a host name makes no operation, even from a full URL. With a host, the
// engine's headers are copied onto the operation along with a User-Agent, unless the caller gave
// its own.
TEST_F(NetvaneEngineTest, FactoryAddsTheEngineHeaders) {
    NetvaneEngine plain;
    EXPECT_EQ(plain.operationWithURLString(apiUrl("user/getInfo")), nullptr);

    NetvaneEngine withAgent(std::string("api.kelvor.test"), std::nullopt,
                            base::Dictionary{{"X-Client", base::Value("kelvor")}});
    auto operation = withAgent.operationWithURLString(apiUrl("user/getInfo"));
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->HTTPMethod(), "GET");
    // run() enqueues on the fixture's engine and not on withAgent, so the headers that arrive must
    // already be on the operation when the factory returns it.
    run(operation);
    auto received = server.lastRequest("user/getInfo");
    EXPECT_EQ(received->header("X-Client"), "kelvor");
    EXPECT_FALSE(received->header("User-Agent").empty());
    EXPECT_EQ(received->header("User-Agent"), withAgent.customHeaders()->find("User-Agent").asString());

    NetvaneEngine ownAgent(std::string("api.kelvor.test"), std::nullopt,
                           base::Dictionary{{"User-Agent", base::Value("Probe/2")}});
    EXPECT_EQ(ownAgent.customHeaders()->find("User-Agent").asString(), "Probe/2");
}

TEST_F(NetvaneEngineTest, ImageAtUrlDecodesThePicture) {
    // Without a URL there is no operation, and the handler is not called either; FAIL() would
    // report it.
    EXPECT_EQ(engine.imageAtURL(std::nullopt, [](auto, const auto&, bool) { FAIL(); }), nullptr);
    EXPECT_EQ(server.log().received(), 0u);

    // Width and height differ, so a decoder that swapped them would fail the width check.
    auto bitmap = gfx::Bitmap::create(3, 2);
    const auto png = gfx::ImageEncoder::png(*gfx::Image::create(bitmap));
    ASSERT_TRUE(png);
    httplib::Server images;
    images.set_keep_alive_max_count(1); // no idle connection to wait for at stop()
    images.Get("/a.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(png->begin(), png->end()), "image/png");
    });
    // Binding first gives a free port number for the URL before the serving thread has started.
    const int port = images.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { images.listen_after_bind(); });

    gfx::ImagePtr image;
    std::string url;
    int calls = 0;
    auto operation = engine.imageAtURL("http://127.0.0.1:" + std::to_string(port) + "/a.png",
                                       [&](gfx::ImagePtr decoded, const std::string& from, bool cached) {
                                           ++calls;
                                           image = decoded;
                                           url = from;
                                           EXPECT_FALSE(cached);
                                       });
    ASSERT_TRUE(operation);
    EXPECT_TRUE(runUntil([&] { return calls > 0; }));
    // stop() has to come before join(), which waits for listen_after_bind() to return.
    images.stop();
    thread.join();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 3);
    EXPECT_TRUE(url.ends_with("/a.png"));
}

} // namespace
