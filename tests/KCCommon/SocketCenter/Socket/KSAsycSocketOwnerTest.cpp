// The chat socket answers to whichever owner it is given: the owner's login runs on the connection and the
// owner hears of restarts and written messages, while the control centre stays out of it.

#include "tests/KCCommon/SocketCenter/Socket/ChatFixture.h"

#include "KCCommon/SocketCenter/Socket/KSAsycSocketLoginHelper.h"

namespace chattest {
namespace {

struct RecordingManager : KVBOSHManager {
    std::shared_ptr<KSAsycSocketLoginHelper> helper = std::make_shared<KSAsycSocketLoginHelper>();
    int restarts = 0;
    int forcedRestarts = 0;
    std::vector<int64_t> written;

    void forceRestartSession() override { ++forcedRestarts; }
    void restartSession() override { ++restarts; }
    const std::shared_ptr<KSAsycSocketLoginHelper>& loginHelper() const override { return helper; }
    void removeFromSendDataStore(const base::Value& info) override {
        written.push_back(info["msgID"].asInt64().value_or(0));
    }
};

class KSAsycSocketOwnerTest : public ChatFixture {
protected:
    std::shared_ptr<RecordingManager> owner = std::make_shared<RecordingManager>();
};

TEST_F(KSAsycSocketOwnerTest, TheOwnersLoginRunsAndTheOwnerHearsWhatTheSocketNeeds) {
    owner->helper->setLoginStep(3);
    socket->setManager(owner);
    EXPECT_EQ(socket->manager(), owner);
    EXPECT_EQ(owner->helper->loginStep(), 0);
    EXPECT_EQ(owner->helper->socketObject(), socket);

    socket->connect("127.0.0.1", static_cast<uint16_t>(server.port(server::Endpoint::Chat)));
    ASSERT_TRUE(runUntil([&] { return owner->helper->isLogined(); }));
    EXPECT_TRUE(socket->isLogined());
    EXPECT_EQ(centre->loginHelper()->loginStep(), 0);

    socket->send("<presence type='foreground'/>", 42);
    ASSERT_TRUE(runUntil([&] { return !owner->written.empty() && owner->written.back() == 42; }));

    // A stream that is not well-formed ends the connection, and the owner is asked for a new session after the
    // reconnection pause, once.
    socket->mockResponse("<a></b>");
    socket->delegateQueue().drain();
    EXPECT_EQ(owner->restarts + owner->forcedRestarts, 0);
    ASSERT_TRUE(afterDisconnection(1));
    socket->delegateQueue().drain();
    EXPECT_FALSE(socket->isConnected());
    EXPECT_EQ(owner->forcedRestarts, 1);
    EXPECT_EQ(owner->restarts, 0);

    socket->setFullDead(true);
    socket->closeRSSocket();
}

} // namespace
} // namespace chattest
