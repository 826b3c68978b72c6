// The photo upload queue outlives a process killed in the middle of an upload: the next process finds the queue
// failed and sends nothing by itself; a retry sends every photo again with its tag, then the one closing call.

#include "KNClasses/Photos/Shared/KNPhotoQueueItem.h"
#include "server/StandInServer.h"
#include "tests/server/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts three child processes one after another, each playing one launch of the client for the
// same member. They share nothing but the data folder, so whatever a later child knows about the
// queue was read from disk. The server lives in the test process and outlasts them, so its log
// adds up the calls of all launches. The order matters: the first child supplies the queue id that
// the later steps expect.
class PhotoQueueRestartTest : public ::testing::Test {
protected:
    static constexpr uint64_t kMember = 200000001;

    void SetUp() override {
        ASSERT_TRUE(server.start());
        session = server.signIn(kMember);
    }
    ~PhotoQueueRestartTest() override { server.stop(); }

    // The order must match the argv positions the child reads. The queue id comes last and is left
    // out when empty, since only the retry mode needs it.
    std::vector<std::string> args(const std::string& mode, const std::string& queueId = {}) const {
        std::vector<std::string> out{mode,
                                     dir.str(),
                                     testsupport::sourcePath("resources").string(),
                                     "127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api)),
                                     std::to_string(kMember),
                                     session.sessionKey,
                                     session.secretKey};
        if (!queueId.empty()) {
            out.push_back(queueId);
        }
        return out;
    }
    size_t calls(const std::string& method) { return server.log().forMethod(method).size(); }

    server::StandInServer server;
    server::Session session;
    testsupport::TempDir dir;
};

TEST_F(PhotoQueueRestartTest, KilledMidQueueTheQueueComesBackFailedAndOnlyARetrySendsEveryPhotoAgain) {
    // The first photo is on its way when the process dies.
    server.failNext("photos/uploadbin", server::Fault::Stall);
    std::string queueId;
    {
        servertest::ChildProcess child(PHOTOQUEUE_CHILD, args("send"));
        ASSERT_TRUE(child.started());
        // The child prints this line after its saves have finished, so the kill below can't come
        // before the queue is on disk.
        const auto queued = child.readLine();
        ASSERT_TRUE(queued && queued->starts_with("queued ")) << queued.value_or("silent");
        queueId = queued->substr(std::string("queued ").size());
        // The child reports 0 when it could not write a photo into the picker cache.
        ASSERT_NE(queueId, "0");
        // Makes sure an upload has reached the server before the kill; otherwise the process might
        // die with nothing under way.
        ASSERT_TRUE(server.waitForStalled(1));
        child.kill();
    }
    // Released only after the kill, so the answer can't reach the first process and mark the photo
    // as sent.
    server.releaseStalled();
    ASSERT_EQ(calls("photos/uploadbin"), 1u);

    {
        servertest::ChildProcess child(PHOTOQUEUE_CHILD, args("list"));
        ASSERT_TRUE(child.started());
        const std::string failed = std::to_string(KNPhotoQueueItem::kStateFailed);
        // The fields are id, state, failed count and photo count. All three photos count as
        // failed, the stalled one as well as the two never sent.
        EXPECT_EQ(child.readList(), std::vector<std::string>{queueId + " " + failed + " 3 3"});
        EXPECT_EQ(child.wait(), 0);
    }
    EXPECT_EQ(calls("photos/uploadbin"), 1u) << "nothing goes out until the member says";
    EXPECT_EQ(calls("photos/sendFeed"), 0u);

    {
        servertest::ChildProcess child(PHOTOQUEUE_CHILD, args("retry", queueId));
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.readLine(60), "done");
        // The child prints "done" even when its wait for the queue runs out, so the exit code is
        // what shows success.
        EXPECT_EQ(child.wait(), 0);
    }
    const auto uploads = server.log().forMethod("photos/uploadbin");
    ASSERT_EQ(uploads.size(), 4u) << "every photo again";
    for (size_t photo = 0; photo < 3; ++photo) {
        // Entry 0 is the stalled upload of the first process, so the retried photos are entries 1
        // to 3.
        const auto& sent = uploads[photo + 1].params;
        EXPECT_EQ(sent.value("photo_id"), std::to_string(photo));
        EXPECT_EQ(sent.value("qid"), queueId);
        EXPECT_EQ(sent.value("tag_list"), "[\"t" + std::to_string(photo) + "\"]");
    }
    const auto feeds = server.log().forMethod("photos/sendFeed");
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].params.value("qid"), queueId);
}

} // namespace
