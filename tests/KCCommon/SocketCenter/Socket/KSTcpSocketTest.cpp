// The transport alone: refused connections and writes that a stalled peer never takes end with an error once
// the manual clock passes their time-out.

#include "KCCommon/SocketCenter/Socket/KSTcpSocket.h"

#include "server/StandInServer.h"
#include "tests/support/RunLoopFixture.h"

#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

// Gathers what the delegate callbacks report. The mutex is needed because the callbacks run on the
// delegate queue while the test thread polls the same fields, so both sides go through record()
// and read().
struct Events : KSTcpSocketDelegate {
    std::mutex mutex;
    int connects = 0;
    std::vector<long> writes;
    std::vector<std::optional<std::string>> disconnects;
    void socketDidConnect(const std::string&, uint16_t) override {
        record([&] { ++connects; });
    }
    void socketDidRead(const base::Bytes&, long) override {}
    void socketDidWrite(long tag) override {
        record([&] { writes.push_back(tag); });
    }
    void socketDidDisconnect(const std::optional<std::string>& error) override {
        record([&] { disconnects.push_back(error); });
    }
    // The lock is dropped before the main run loop is woken, so a test waiting in runUntil can
    // check its condition again at once without blocking on the mutex.
    template <class F> void record(F f) {
        {
            std::lock_guard lock(mutex);
            f();
        }
        base::RunLoop::main().wakeUp();
    }
    // The auto return type yields a copy made under the lock, so no reference into the vectors
    // outlives it.
    template <class F> auto read(F f) {
        std::lock_guard lock(mutex);
        return f();
    }
};

// Counts this process's threads by the name that Linux keeps in /proc. A thread that ends between
// the listing and the open leaves the name empty and is not counted.
size_t socketThreads() {
    size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == "chat.socket";
    }
    return count;
}

class KSTcpSocketTest : public testsupport::RunLoopFixture {
protected:
    std::shared_ptr<Events> events = std::make_shared<Events>();
    base::DispatchQueue queue = base::DispatchQueue::createSerial("delegateQueue");
    std::shared_ptr<KSTcpSocket> socket = KSTcpSocket::create(events, queue);
};

// The chat socket is made during the launch, long before a member signs in.
TEST_F(KSTcpSocketTest, TheIoThreadStartsWithTheFirstWork) {
    EXPECT_EQ(socketThreads(), 0u);
    // Even a disconnect without any connection counts as work and starts the thread.
    socket->disconnect();
    EXPECT_TRUE(runUntil([] { return socketThreads() == 1; }));
    // The count below is read once, without runUntil, so destroying the socket has to end its
    // thread before reset() returns.
    socket.reset();
    EXPECT_EQ(socketThreads(), 0u);
}

TEST_F(KSTcpSocketTest, WriteThatTheStalledPeerNeverTakesTimesOut) {
    server::StandInServer server;
    ASSERT_TRUE(server.start());
    server.chatHost().setStalled(true);
    ASSERT_TRUE(socket->connectToHost("127.0.0.1", static_cast<uint16_t>(server.port(server::Endpoint::Chat)), 60));
    ASSERT_TRUE(runUntil([&] { return events->read([&] { return events->connects; }) == 1; }));

    // A single byte fits into the socket buffers, so this write completes although the peer reads
    // nothing. It also shows that tag 7 is reported before the large write begins.
    socket->writeData(base::Bytes{'a'}, 60, 7);
    ASSERT_TRUE(runUntil([&] { return events->read([&] { return events->writes; }) == std::vector<long>{7}; }));
    // Far more than the socket buffers hold: it cannot complete while nobody reads.
    socket->writeData(base::Bytes(64u << 20, 'x'), 60, 8);
    // One second short of the 60 second time-out. Draining the delegate queue lets a callback that
    // was already queued run before the check.
    advanceBy(59);
    queue.drain();
    EXPECT_TRUE(socket->isConnected());

    advanceBy(1);
    ASSERT_TRUE(runUntil([&] { return !events->read([&] { return events->disconnects; }).empty(); }));
    const auto disconnects = events->read([&] { return events->disconnects; });
    ASSERT_EQ(disconnects.size(), 1u);
    ASSERT_TRUE(disconnects[0].has_value());
    EXPECT_NE(disconnects[0]->find("write timed out"), std::string::npos);
    // The timed-out write is reported through the disconnect error and never as written, so tag 8
    // is absent.
    EXPECT_EQ(events->read([&] { return events->writes; }), std::vector<long>{7});
    EXPECT_FALSE(socket->isConnected());
}

TEST_F(KSTcpSocketTest, RefusedConnectionEndsWithAnErrorAndDroppedWritesAreLost) {
    server::StandInServer server;
    ASSERT_TRUE(server.start());
    // The port must be read while the server still runs; stopping it then leaves a port that
    // refuses connections.
    const auto port = static_cast<uint16_t>(server.port(server::Endpoint::Chat));
    server.stop(); // nothing listens there any more

    socket->writeData(base::Bytes{'a'}, 60, 3); // no connection: dropped
    // True means only that the attempt has begun. The refusal arrives later as a disconnect with
    // an error, and no connect is reported before it.
    ASSERT_TRUE(socket->connectToHost("127.0.0.1", port, 60));
    ASSERT_TRUE(runUntil([&] { return !events->read([&] { return events->disconnects; }).empty(); }));
    EXPECT_TRUE(events->read([&] { return events->disconnects; })[0].has_value());
    EXPECT_EQ(events->read([&] { return events->connects; }), 0);
    EXPECT_TRUE(events->read([&] { return events->writes; }).empty());
    // An empty host is turned down at once through the return value.
    EXPECT_FALSE(socket->connectToHost("", port, 60));
}

} // namespace
