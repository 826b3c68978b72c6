// The queue outlives its process and its member: a process killed in the middle of a send finds every post
// that was not done, once, and the server publishes every post once however the kills fall; members who sign
// out and in see only their own posts.

#include "tests/KCCommon/SendQueueFixture.h"
#include "tests/server/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using server::Fault;
using Strings = std::vector<std::string>;

// One run of the client process with the send queue.
class ChildProcess : public servertest::ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args) : servertest::ChildProcess(SENDQUEUE_CHILD, args) {}
};

class SendQueueRestartTest : public sendqueuetest::SendQueueFixture {
protected:
    std::vector<std::string> childArgs(const std::string& mode, const Strings& texts = {}) const {
        std::vector<std::string> args{mode,
                                      dir.str(),
                                      testsupport::sourcePath("resources").string(),
                                      hostOf(server::Endpoint::Api),
                                      std::to_string(kMember),
                                      session.sessionKey,
                                      session.secretKey};
        args.insert(args.end(), texts.begin(), texts.end());
        return args;
    }

    // What a fresh process finds.
    Strings restoredInNewProcess() const {
        ChildProcess child(childArgs("list"));
        EXPECT_TRUE(child.started());
        Strings texts = child.readList();
        EXPECT_EQ(child.wait(), 0);
        return texts;
    }

    // A fresh process that retries what it finds and runs until everything is sent.
    void resumeToTheEnd() {
        ChildProcess child(childArgs("resume"));
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.readLine(), "resuming");
        EXPECT_EQ(child.readLine(), "done");
        EXPECT_EQ(child.wait(), 0);
    }

    // Sign-out as the settings store does it: the queue is frozen before the member is cleared.
    void signOut() {
        queue()->saveSendQueue();
        KCMainUser::sharedInstance()->logout();
    }
    // Sign-in: the member is filled in, then the queue restores that member's posts.
    void signIn(uint64_t uid) {
        server::Session member = server.signIn(uid);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(uid));
        user->setSessionKey(member.sessionKey);
        user->setUserSecretKey(member.secretKey);
        queue()->restoreFrozenQueueIfNeed();
    }

    std::vector<uint64_t> sendersOf(const std::string& text) {
        std::vector<uint64_t> uids;
        for (const auto& request : server.log().forMethod("status/set")) {
            if (request.params.value("status") == text) {
                uids.push_back(request.uid);
            }
        }
        return uids;
    }
};

TEST_F(SendQueueRestartTest, KilledInTheMiddleOfASendFindsEveryUnfinishedPostOnce) {
    {
        ChildProcess child(childArgs("send", {"一", "二", "--", "三", "四", "五"}));
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.readLine(), "idle");
        server.failAlways("status/set", Fault::Stall);
        child.writeLine("go");
        ASSERT_EQ(child.readLine(), "queued");
        ASSERT_TRUE(server.waitForStalled(1));
        child.kill();
    }
    server.clearFaults();
    server.releaseStalled();
    EXPECT_EQ(receivedStatuses(), (Strings{"一", "二", "三"}));

    // The one in flight and the two waiting, oldest first; none of those that were done.
    EXPECT_EQ(restoredInNewProcess(), (Strings{"三", "四", "五"}));
    EXPECT_EQ(restoredInNewProcess(), (Strings{"三", "四", "五"}));

    resumeToTheEnd();
    // The post in flight at the kill went again as it was archived, and the server published it once.
    expectSentAgainUnchanged("三");
    Strings published = publishedStatuses();
    std::sort(published.begin() + 2, published.end());
    EXPECT_EQ(published, (Strings{"一", "二", "三", "五", "四"})); // byte order of the last three
    EXPECT_TRUE(restoredInNewProcess().empty());
}

// Bursts of posts, each followed by processes that resume the queue, every one killed at a moment drawn from a
// seeded generator: before it sends, as a request arrives, while the server holds a request, or after a reply
// that never reads. Whatever was on the wire at a kill goes again as the same request.
TEST_F(SendQueueRestartTest, KillsAtRandomMomentsLoseNoPostAndDoubleNone) {
    constexpr unsigned kSeed = 20130817;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 random(kSeed);
    auto draw = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };

    enum class Kill { Started, OnArrival, WhileHeld, AfterSpoiltReply };
    struct Moment {
        Kill kind;
        uint64_t requests; // the server's count of received requests to wait for
    };
    // A moment of a child about to run, with `pending` posts to send; the fault it needs is switched on.
    auto drawMoment = [&](size_t pending) {
        const uint64_t received = server.log().received();
        const auto kind = static_cast<Kill>(draw(4));
        if (kind == Kill::WhileHeld) {
            server.failNext("status/set", Fault::Stall);
        } else if (kind == Kill::AfterSpoiltReply) {
            server.failNext("status/set", Fault::TruncatedBody);
        }
        const auto upTo = static_cast<uint64_t>(pending);
        const uint64_t more = kind == Kill::OnArrival          ? 1 + static_cast<uint64_t>(draw(static_cast<int>(upTo)))
                              : kind == Kill::AfterSpoiltReply ? std::min<uint64_t>(upTo, 2)
                                                               : 0;
        return Moment{kind, received + more};
    };
    auto killAt = [&](ChildProcess& child, const Moment& moment) {
        if (moment.kind == Kill::WhileHeld) {
            EXPECT_TRUE(server.waitForStalled(1));
        } else {
            EXPECT_TRUE(server.waitForRequests(moment.requests));
        }
        child.kill();
        server.clearFaults();
        server.releaseStalled();
    };

    Strings sent;
    int kills = 0;
    for (int burst = 0; burst < 3; ++burst) {
        Strings texts{"--"};
        for (int i = 0; i < 5; ++i) {
            texts.push_back("第" + std::to_string(burst) + "批 " + std::to_string(i));
            sent.push_back(texts.back());
        }
        {
            ChildProcess child(childArgs("send", texts));
            ASSERT_EQ(child.readLine(), "idle");
            const Moment moment = drawMoment(5);
            child.writeLine("go");
            ASSERT_EQ(child.readLine(), "queued");
            killAt(child, moment);
            ++kills;
        }
        for (int round = 0; round < 10 && !archivedFiles().empty(); ++round) {
            const Moment moment = drawMoment(archivedFiles().size());
            ChildProcess child(childArgs("resume"));
            ASSERT_EQ(child.readLine(), "resuming");
            killAt(child, moment);
            ++kills;
        }
    }
    resumeToTheEnd();

    Strings published = publishedStatuses();
    std::sort(published.begin(), published.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(published, sent);
    // The kills did catch posts on the wire: some copies were answered with their first reply.
    const auto requests = server.log().forMethod("status/set");
    EXPECT_GT(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.replayed; }), 0);
    EXPECT_GE(kills, 15);
    EXPECT_TRUE(restoredInNewProcess().empty());
}

TEST_F(SendQueueRestartTest, MembersSigningOutAndInSeeOnlyTheirOwnPosts) {
    constexpr uint64_t kOther = 200000002;
    server.failNext("status/set", Fault::error(40001, "失败"));
    status("小明失败的");
    waitUntilIdle();
    clock().advance(1);
    server.failNext("status/set", Fault::Stall);
    status("小明发送中");
    ASSERT_TRUE(server.waitForStalled(1));
    clock().advance(1);
    status("小明等待的");
    signOut();
    server.releaseStalled();
    settle();

    signIn(kOther);
    EXPECT_TRUE(queue()->frequentRequest().empty());
    server.failNext("status/set", Fault::error(40001, "失败"));
    status("李娜的");
    waitUntilIdle();
    EXPECT_EQ(texts(queue()->frequentRequest()), Strings{"李娜的"});
    signOut();

    signIn(kMember);
    EXPECT_EQ(texts(queue()->frequentRequest()), (Strings{"小明发送中", "小明失败的", "小明等待的"}));
    retryEveryListedPost();
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_EQ(sendersOf("小明等待的"), std::vector<uint64_t>{kMember});
    signOut();

    signIn(kOther);
    EXPECT_EQ(texts(queue()->frequentRequest()), Strings{"李娜的"});
    queue()->retrySend(queue()->frequentRequest()[0]->postState()->uniqueID());
    waitUntilIdle();
    EXPECT_EQ(sendersOf("李娜的"), (std::vector<uint64_t>{kOther, kOther}));
}

} // namespace
