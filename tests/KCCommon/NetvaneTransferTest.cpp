// The transfer runs from the snapshot the operation took when it was enqueued, and everything the operation
// hears of it arrives on the main run loop.

#include "tests/KCCommon/NetvaneFixture.h"

#include "platform/base/MainThread.h"

#include <gtest/gtest.h>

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

} // namespace
