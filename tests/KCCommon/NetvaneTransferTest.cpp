// The transfer runs from the snapshot the operation took when it was enqueued, and everything the operation
// hears of it arrives on the main run loop.

#include "tests/KCCommon/NetvaneFixture.h"

#include "KCCommon/KCError.h"
#include "KCCommon/Netvane/NetvaneTransfer.h"

#include "platform/base/MainThread.h"
#include "tests/platform/net/OversizedReplies.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class NetvaneTransferTest : public netvanetest::NetvaneFixture {};

TEST_F(NetvaneTransferTest, TheRequestGoesOutAsEnqueuedAndItsStatesChangeOnTheMainLoop) {
    auto operation = NetvaneOperation::create(apiUrl("status/get"), base::Dictionary{{"k", base::Value("v")}}, "POST");
    std::vector<NetvaneOperation::State> states;
    bool offMain = false;
    operation->setOperationStateChangedHandler([&](NetvaneOperation::State state) {
        states.push_back(state);
        offMain = offMain || !base::isMainThread();
    });
    auto outcome = listen(*operation);
    engine.enqueueOperation(operation);
    // Too late for the request, which was taken when it was enqueued.
    operation->setField("late", base::Value(1));
    operation->setHeader("X-Late", "1");
    ASSERT_TRUE(runUntil([&] { return outcome->calls() > 0; }));

    EXPECT_EQ(outcome->completions, 1);
    const auto received = server.lastRequest("status/get");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->body, "k=v");
    EXPECT_TRUE(received->header("X-Late").empty());
    EXPECT_EQ(states, (std::vector<NetvaneOperation::State>{NetvaneOperation::State::Executing,
                                                            NetvaneOperation::State::Finished}));
    EXPECT_FALSE(offMain);
    // What went out, body included.
    EXPECT_EQ(operation->readonlyRequest().body, base::Bytes({'k', '=', 'v'}));
}

TEST_F(NetvaneTransferTest, RepliesPastTheirCapEndInAnErrorAsTheyArrive) {
    nettest::OversizedReplies host;
    constexpr int64_t kGiB = int64_t(1) << 30;
    constexpr int64_t kMiB = int64_t(1) << 20;
    struct Case {
        std::string path;
        std::optional<int64_t> cap; // the API cap when none is set
        bool fails;
    };
    const Case cases[] = {
        // A gzip bomb inflating to a gigabyte, and a gigabyte plain, announced or not.
        {"/gzip/" + std::to_string(kGiB), std::nullopt, true},
        {"/plain/" + std::to_string(kGiB), std::nullopt, true},
        {"/announced/" + std::to_string(kGiB), std::nullopt, true},
        // A cap set smaller: counted on the inflated bytes, one over it and right at it.
        {"/gzip/" + std::to_string(kMiB + 1), kMiB, true},
        {"/gzip/" + std::to_string(kMiB), kMiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const uint64_t before = host.sent();
        auto operation = NetvaneOperation::create(host.url(c.path), std::nullopt, "GET");
        if (c.cap) {
            operation->setMaxBodyBytes(*c.cap);
        }
        auto outcome = listen(*operation);
        engine.enqueueOperation(operation);
        ASSERT_TRUE(runUntil([&] { return outcome->calls() > 0; }));
        if (c.fails) {
            ASSERT_EQ(outcome->errors, 1);
            EXPECT_TRUE(outcome->error->isURLError(net::URLErrorCode::DataLengthExceedsMaximum));
            // The request layers read it as the client's error for a reply it cannot take.
            EXPECT_EQ(KCError::errorWithNSError(*outcome->error), KCError::brokenReplyError());
        } else {
            ASSERT_EQ(outcome->completions, 1);
            EXPECT_EQ(operation->responseData()->size(), size_t(kMiB));
        }
        // Given up as it came: what left the host is the cap and what the sockets held meanwhile.
        EXPECT_LT(host.sent() - before, uint64_t(c.cap.value_or(net::ReplyCaps::kApi)) + 64 * kMiB);
    }
}

TEST_F(NetvaneTransferTest, ProgressReachesTheMainLoopOnlyWhileSomebodyFollowsIt) {
    for (const bool followed : {false, true}) {
        SCOPED_TRACE(followed);
        NetvaneTransfer::Snapshot snapshot;
        snapshot.request.url = apiUrl("user/getInfo");
        auto gate = std::make_shared<std::atomic<bool>>(followed);
        snapshot.progressFollowed = gate;
        int progressed = 0;
        bool finished = false;
        NetvaneTransfer::Events events;
        events.started = [](const NetvaneRequest&, int32_t) {};
        events.progressed = [&](bool, double) { ++progressed; };
        events.finished = [&](NetvaneTransfer::Outcome outcome) {
            EXPECT_FALSE(outcome.error);
            EXPECT_FALSE(outcome.body.empty());
            finished = true;
        };
        auto transfer = std::make_shared<NetvaneTransfer>(std::move(snapshot), std::move(events));
        transfer->start([] {});
        ASSERT_TRUE(runUntil([&] { return finished; }));
        if (followed) {
            EXPECT_GT(progressed, 0);
        } else {
            EXPECT_EQ(progressed, 0);
        }
    }
}

} // namespace
