/*
 * Runs the shared audio download queue against a local server and checks its three visible
 * effects: the notification posted for an element, the file on disk and whether the element still
 * counts as downloading. A test calls watch() before it queues a download, since the outcome may
 * be posted before the call returns.
 */
#include "KCCommon/SocketCenter/KSAudioDownloadQueue.h"

#include "platform/base/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "server/StandInServer.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

class KSAudioDownloadQueueTest : public testsupport::RunLoopFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    ~KSAudioDownloadQueueTest() override {}

    // Records the outcome of each element's download.
    void watch(const std::string& elementId) {
        tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
            KSAudioDownloadQueue::downloadNotificationName(elementId), [this](const base::Notification& n) {
                const auto object = n.objectAs<base::Value>();
                ASSERT_TRUE(object);
                // Keyed by element, so a repeated post overwrites the earlier one: the map's size
                // counts elements, not notifications.
                results[std::string(*(*object)["elementId"].asString())] = *(*object)["result"].asBool();
            }));
    }

    server::StandInServer server;
    testsupport::TempDir dir;
    std::vector<base::ObserverToken> tokens;
    std::map<std::string, bool> results;
};

TEST_F(KSAudioDownloadQueueTest, EachElementIsFetchedOnceAndReported) {
    const auto queue = KSAudioDownloadQueue::sharedInstance();
    watch("A");
    watch("B");
    const auto fileA = dir.path() / "A.spx";
    queue->downloadAudioFile(server.imageUrl() + "/voice/a.jpg", fileA.string(), "A", 7);
    queue->downloadAudioFile(server.imageUrl() + "/voice/a.jpg", fileA.string(), "A", 7); // the same: ignored
    queue->downloadAudioFile(server.imageUrl() + "/no-such-path", (dir.path() / "B.spx").string(), "B", 8);
    // Asked before the loop runs again, while A's outcome is still to come.
    EXPECT_TRUE(queue->downloadingMsg("A"));
    // Both entries must exist before they are read below, because operator[] would add a missing
    // one as false and B's check would pass without any report.
    ASSERT_TRUE(runUntil([&] { return results.size() == 2; }));
    EXPECT_TRUE(results["A"]);
    EXPECT_FALSE(results["B"]);
    EXPECT_FALSE(queue->downloadingMsg("A"));
    EXPECT_GT(std::filesystem::file_size(fileA), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "B.spx"));
    // The map cannot show a double download, but the server's count can: two calls for A made one
    // request.
    EXPECT_EQ(server.imageHost().requestCount("/voice/a.jpg"), 1u);
}

TEST_F(KSAudioDownloadQueueTest, WithoutNetworkEveryElementFailsAtOnce) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    watch("C");
    KSAudioDownloadQueue::sharedInstance()->downloadAudioFile(server.imageUrl() + "/voice/c.jpg",
                                                              (dir.path() / "C.spx").string(), "C", 7);
    // The loop is not run here, so the failure must have been posted within the call itself.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results["C"]);
    EXPECT_FALSE(KSAudioDownloadQueue::sharedInstance()->downloadingMsg("C"));
}

} // namespace
