// The photo upload queue outlives a process killed in the middle of an upload: the next process finds the queue
// failed and sends nothing by itself; a retry sends every photo the server did not acknowledge, with its tag,
// then the one closing call. Killed at random moments of many queues, every photo ends stored once, every queue
// published once, and nothing of the queues is left on disk.

#include "KNClasses/Floors/PhotosShared/KNPhotoQueueItem.h"
#include "server/StandInServer.h"
#include "tests/server/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class PhotoQueueRestartTest : public ::testing::Test {
protected:
    static constexpr uint64_t kMember = 200000001;

    void SetUp() override {
        ASSERT_TRUE(server.start());
        session = server.signIn(kMember);
    }
    ~PhotoQueueRestartTest() override { server.stop(); }

    std::vector<std::string> args(const std::string& mode, const std::string& queueId = {},
                                  const std::vector<std::string>& options = {}) const {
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
        out.insert(out.end(), options.begin(), options.end());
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
        const auto queued = child.readLine();
        ASSERT_TRUE(queued && queued->starts_with("queued ")) << queued.value_or("silent");
        queueId = queued->substr(std::string("queued ").size());
        ASSERT_NE(queueId, "0");
        ASSERT_TRUE(server.waitForStalled(1));
        child.kill();
    }
    server.releaseStalled();
    ASSERT_EQ(calls("photos/uploadbin"), 1u);

    {
        servertest::ChildProcess child(PHOTOQUEUE_CHILD, args("list"));
        ASSERT_TRUE(child.started());
        const std::string failed = std::to_string(KNPhotoQueueItem::kStateFailed);
        EXPECT_EQ(child.readList(), std::vector<std::string>{queueId + " " + failed + " 3 3"});
        EXPECT_EQ(child.wait(), 0);
    }
    EXPECT_EQ(calls("photos/uploadbin"), 1u) << "nothing goes out until the member says";
    EXPECT_EQ(calls("photos/sendFeed"), 0u);

    {
        servertest::ChildProcess child(PHOTOQUEUE_CHILD, args("retry", queueId));
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.readLine(60), "done");
        EXPECT_EQ(child.wait(), 0);
    }
    const auto uploads = server.log().forMethod("photos/uploadbin");
    ASSERT_EQ(uploads.size(), 4u) << "every photo again: none was acknowledged";
    EXPECT_EQ(server.posts().posts("photos/uploadbin").size(), 3u) << "the one whose answer was lost, once";
    for (size_t photo = 0; photo < 3; ++photo) {
        const auto& sent = uploads[photo + 1].params;
        EXPECT_EQ(sent.value("photo_id"), std::to_string(photo));
        EXPECT_EQ(sent.value("qid"), queueId);
        EXPECT_EQ(sent.value("tag_list"), "[\"t" + std::to_string(photo) + "\"]");
    }
    const auto feeds = server.log().forMethod("photos/sendFeed");
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].params.value("qid"), queueId);
}

// One way to stop a run of the client: while the server holds its n-th request of the run (the server then
// carries the request out and the answer is lost), or at the n-th report the manager gets, before it hears
// of it, right after, or once what it noted is on disk.
struct KillPlan {
    std::string when; // "held", "before", "after", "saved"
    int at = 1;

    std::string text() const { return when + ":" + std::to_string(at); }
};

struct RunEnd {
    std::string queueId;
    bool killed = false;
    bool gone = false; // the queue was published and is no longer listed
};

TEST_F(PhotoQueueRestartTest, KilledAtRandomMomentsEveryPhotoIsStoredOnceAndEveryQueuePublishedOnce) {
    constexpr int kPhotos = 5;
    constexpr int kKills = 32;
    constexpr int kKillsPerQueue = 4;
    // The order seed of the run: a failing run is repeated with --gtest_random_seed.
    std::mt19937 random(static_cast<uint32_t>(::testing::UnitTest::GetInstance()->random_seed()));
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    std::vector<std::string> queues;
    // One run of the client: the queue is made ("send") or retried, and the run is stopped as planned, or ends
    // with the queue published when the plan's moment never comes.
    const auto run = [&](const std::string& queueId, const std::optional<KillPlan>& plan) -> RunEnd {
        RunEnd end{queueId};
        std::vector<std::string> options{"photos=" + std::to_string(kPhotos)};
        if (plan && plan->when != "held") {
            options.push_back("kill=" + plan->text());
        }
        if (plan && plan->when == "held") {
            server.faults().failNextRequests(server::Fault::Stall, server::FaultSwitch::kForever);
        }
        servertest::ChildProcess child(PHOTOQUEUE_CHILD, args(queueId.empty() ? "send" : "retry", queueId, options));
        EXPECT_TRUE(child.started());
        std::optional<std::string> line;
        if (queueId.empty()) {
            line = child.readLine(60);
            if (!line || !line->starts_with("queued ")) {
                // Killed while it made the queue, which was on disk before its first photo went.
                end.killed = child.wait() == -1;
                EXPECT_TRUE(end.killed) << line.value_or("silent");
                servertest::ChildProcess list(PHOTOQUEUE_CHILD, args("list"));
                for (const std::string& listed : list.readList()) {
                    const std::string id = listed.substr(0, listed.find(' '));
                    if (std::find(queues.begin(), queues.end(), id) == queues.end()) {
                        end.queueId = id;
                    }
                }
                list.wait();
                return end;
            }
            end.queueId = line->substr(std::string("queued ").size());
            line.reset();
        }
        if (plan && plan->when == "held") {
            // Each request the run makes is held; the first ones go on, the chosen one stays until the kill.
            for (int held = 1; held <= plan->at && !line; ++held) {
                while (!server.waitForStalled(1, std::chrono::milliseconds(50))) {
                    if ((line = child.readLine(0))) {
                        break; // the run ended before the moment came
                    }
                }
                if (!line && held < plan->at) {
                    server.releaseStalled();
                }
            }
            if (!line) {
                child.kill();
                end.killed = true;
            }
            server.clearFaults();
            server.releaseStalled();
        }
        if (!end.killed) {
            if (!line) {
                line = child.readLine(60);
            }
            end.killed = child.wait() == -1;
        }
        end.gone = line == "done" || line == "gone";
        EXPECT_TRUE(end.killed || end.gone)
            << "a run that is not killed publishes its queue: " << line.value_or("silent");
        return end;
    };

    std::map<std::string, int> killsByMoment;
    int kills = 0;
    while (kills < kKills && !HasFailure()) {
        std::string queueId;
        bool gone = false;
        for (int killsOfQueue = 0; !gone && killsOfQueue < kKillsPerQueue && !HasFailure();) {
            // A queue of five makes at most eleven reports and six requests; a retry fewer.
            const bool first = queueId.empty();
            static const char* const kMoments[] = {"held", "before", "after", "saved"};
            KillPlan plan{kMoments[pick(0, 3)], 1};
            plan.at = plan.when == "held" ? pick(1, first ? kPhotos + 1 : 2) : pick(1, first ? 11 : 5);
            SCOPED_TRACE("queue " + std::to_string(queues.size()) + " " + plan.text());
            const RunEnd end = run(queueId, plan);
            queueId = end.queueId;
            gone = end.gone;
            if (end.killed) {
                ++kills;
                ++killsOfQueue;
                ++killsByMoment[plan.when];
            }
        }
        if (!gone && !queueId.empty()) {
            SCOPED_TRACE("queue " + std::to_string(queues.size()) + " left alone");
            EXPECT_TRUE(run(queueId, std::nullopt).gone);
        }
        if (!queueId.empty()) {
            queues.push_back(queueId);
        }
    }

    // Every photo stored once, every queue published once.
    std::map<std::string, std::multiset<std::string>> stored;
    for (const auto& photo : server.posts().posts("photos/uploadbin")) {
        stored[photo.fields.value("qid")].insert(photo.fields.value("photo_id"));
    }
    std::map<std::string, int> published;
    for (const auto& closing : server.posts().posts("photos/sendFeed")) {
        ++published[closing.fields.value("qid")];
    }
    EXPECT_EQ(std::set<std::string>(queues.begin(), queues.end()).size(), queues.size()) << "ids are never reused";
    const std::multiset<std::string> everyPhoto{"0", "1", "2", "3", "4"};
    for (const auto& queueId : queues) {
        SCOPED_TRACE("queue " + queueId);
        EXPECT_EQ(stored[queueId], everyPhoto);
        EXPECT_EQ(published[queueId], 1);
    }
    EXPECT_EQ(stored.size(), queues.size()) << "no photo of a queue the client does not know";

    // Shown as sent: no queue is listed, and nothing of them is left on disk.
    servertest::ChildProcess list(PHOTOQUEUE_CHILD, args("list"));
    ASSERT_TRUE(list.started());
    EXPECT_EQ(list.readList(), std::vector<std::string>{});
    EXPECT_EQ(list.readLine(), "cache 0");
    EXPECT_EQ(list.wait(), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }

    const size_t requested = server.log().forMethod("photos/uploadbin").size();
    std::cout << "kills " << kills << " (held " << killsByMoment["held"] << ", before " << killsByMoment["before"]
              << ", after " << killsByMoment["after"] << ", saved " << killsByMoment["saved"] << "), queues "
              << queues.size() << ", uploads sent " << requested << " for " << queues.size() * kPhotos
              << " photos, closing calls sent " << server.log().forMethod("photos/sendFeed").size() << std::endl;
    EXPECT_GE(kills, kKills);
}

} // namespace
