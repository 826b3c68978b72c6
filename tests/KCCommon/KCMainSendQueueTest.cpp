// The send queue against the stand-in server: order, failures and retries, hidden and removed posts, the
// notices, progress, and the files that keep the queue.

#include "tests/KCCommon/SendQueueFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/Lifecycle.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using server::Fault;
using Strings = std::vector<std::string>;

// Drives the send queue through its life: a post waits in `singleDispatch`, becomes
// `currentSinglePost`, and then either leaves or is filed in `frequentRequest` until it is retried
// or removed. Each test compares several views of that path: the server's log, the calls recorded
// by the status window, the counts sent with notifications, and the archived files. A stalled
// reply holds one post in flight so that others can pile up behind it, and has to be released
// before waiting for idle. The later tests freeze the queue, restart it and check what comes back
// from disk.
class KCMainSendQueueTest : public sendqueuetest::SendQueueFixture {
protected:
    // Drops the values that came with the calls, for checks that only care which kinds of notice
    // were given.
    std::vector<std::string> windowOperations() const {
        std::vector<std::string> operations;
        for (const auto& call : window->calls()) {
            operations.push_back(call.operation);
        }
        return operations;
    }
    // Looks through all calls since the last `clearCalls`, so a test with several rounds has to
    // clear them between rounds.
    bool windowGot(std::string_view operation) const {
        const auto operations = windowOperations();
        return std::find(operations.begin(), operations.end(), operation) != operations.end();
    }
};

TEST_F(KCMainSendQueueTest, PostsGoOneAtATimeNewTextAheadOfPhotos) {
    server.failNext("status/set", Fault::Stall);
    // With nothing else queued this post starts at once and is held by the server, which fixes the
    // order of all that follows.
    auto first = status("第一条");
    ASSERT_TRUE(server.waitForStalled(1));
    auto picture = photo("一张照片");
    status("早一点的文字");
    status("晚一点的文字");

    // Each text queued for the first time goes to the front; a photo waits at the end.
    EXPECT_EQ(texts(queue()->singleDispatch()), (Strings{"晚一点的文字", "早一点的文字", "一张照片"}));
    EXPECT_EQ(queue()->currentSinglePost(), first);
    // Four posts exist but only one network operation runs, which is what keeps the order of
    // arrival predictable.
    EXPECT_EQ(NetvaneEngine::currentOperationCount(), 1u);
    // One post in flight and three waiting.
    EXPECT_EQ(queue()->appearedSendingPostCount(), 4);
    EXPECT_EQ(window->calls().back(), (Call{"sendExcute", 4}));

    server.releaseStalled();
    waitUntilIdle();
    // The queue is served from the front, so the arrival order is the in-flight post followed by
    // the waiting list as it stood.
    EXPECT_EQ(receivedStatuses(), (Strings{"第一条", "晚一点的文字", "早一点的文字", "一张照片"}));
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_FALSE(windowGot("sendError"));
    EXPECT_EQ(window->calls().back(), (Call{"sendSuccess", std::nullopt}));
    EXPECT_TRUE(archivedFiles().empty());
}

TEST_F(KCMainSendQueueTest, FailedPostKeepsTheServerTextAndGoesAgainOnRetry) {
    // The fault hits one request only, so the later retry of the same post can succeed.
    server.failNext("status/set", Fault::error(40001, "内容含有敏感词"));
    auto post = status("有问题的状态");
    waitUntilIdle();

    ASSERT_EQ(queue()->frequentRequest().size(), 1u);
    // A reference to the live state, not a copy: the checks after the retry see the same object
    // change.
    const KCPostState& state = *post->postState();
    EXPECT_EQ(state.error(), "内容含有敏感词");
    EXPECT_TRUE(state.isServerError());
    EXPECT_FALSE(state.isTryingSend());
    EXPECT_FALSE(state.isHiddenRetrySendButton());
    // A failed post goes back to the waiting state; the error text and its place in
    // `frequentRequest` are what mark it as failed.
    EXPECT_EQ(state.ePostState(), KCPostState::kStateWaiting);
    EXPECT_EQ(window->calls().back(), (Call{"sendError", std::nullopt}));
    EXPECT_EQ(queue()->errCount(), 0); // the notice was shown
    EXPECT_EQ(archivedFiles().size(), 1u);

    // A retried post waits behind what is already queued.
    server.failNext("status/set", Fault::Stall);
    status("另一条");
    ASSERT_TRUE(server.waitForStalled(1));
    status("再一条");
    queue()->retrySend(state.uniqueID());
    EXPECT_EQ(texts(queue()->singleDispatch()), (Strings{"再一条", "有问题的状态"}));
    // Retrying clears the old error at once, before the new attempt has an outcome.
    EXPECT_TRUE(state.isTryingSend());
    EXPECT_TRUE(state.error().empty());
    server.releaseStalled();
    waitUntilIdle();

    // The first text appears twice because the log also holds the attempt the server refused.
    EXPECT_EQ(receivedStatuses(), (Strings{"有问题的状态", "另一条", "再一条", "有问题的状态"}));
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_EQ(window->calls().back(), (Call{"sendSuccess", std::nullopt}));
    EXPECT_TRUE(archivedFiles().empty());
}

TEST_F(KCMainSendQueueTest, EveryKindOfFailureKeepsAVisiblePost) {
    const std::string broken = "系统服务出错，请稍候重试(-1)";
    struct Case {
        const char* name;
        Fault fault;
        bool serverError;
        std::string error;
        bool noRetry;
    };
    // `serverError` is true just where the reply carries an error code. Code 20300 also hides the
    // retry button, while the other failures leave it visible. Failures below the reply leave the
    // error text empty.
    const Case cases[] = {
        {"error code", Fault::error(40001, "发送过于频繁"), true, "发送过于频繁", false},
        {"no retry", Fault::error(20300, "内容已被删除"), true, "内容已被删除", true},
        // Neither an empty nor an unreadable reply says that the post arrived.
        {"empty body", Fault::EmptyBody, false, broken, false},
        {"unparsable body", Fault::UnparsableBody, false, broken, false},
        {"dropped connection", Fault::CloseConnection, false, "", false},
        {"HTTP 500", Fault::ServerError, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->clearCalls();
        // The fault stays until `clearFaults`, so an attempt repeated below the queue would fail
        // as well.
        server.failAlways("status/set", c.fault);
        auto post = status(std::string("状态 ") + c.name);
        waitUntilIdle();
        server.clearFaults();

        ASSERT_EQ(queue()->frequentRequest().size(), 1u);
        // The filed entry is the very post that was sent, not a copy made on failure.
        EXPECT_EQ(queue()->frequentRequest()[0], post);
        const KCPostState& state = *post->postState();
        EXPECT_EQ(state.isServerError(), c.serverError);
        EXPECT_EQ(state.error(), c.error);
        EXPECT_EQ(state.isHiddenRetrySendButton(), c.noRetry);
        EXPECT_EQ(window->calls().back(), (Call{"sendError", std::nullopt}));
        EXPECT_FALSE(windowGot("sendSuccess"));
        EXPECT_EQ(archivedFiles().size(), 1u);

        // Emptying the queue lets the next case start with no posts and no files, which the size
        // checks above depend on.
        queue()->removeAllPost();
        EXPECT_TRUE(queue()->frequentRequest().empty());
        EXPECT_TRUE(archivedFiles().empty());
    }
}

TEST_F(KCMainSendQueueTest, RetryAfterASpoiltReplySendsTheSameRequestAndPublishesOnce) {
    const std::pair<const char*, Fault> cases[] = {
        {"truncated", Fault::TruncatedBody},
        {"non-UTF-8", Fault::NonUtf8Body},
        {"304", Fault::NotModified},
    };
    Strings sent;
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        const std::string text = std::string("回复坏了 ") + name;
        sent.push_back(text);
        server.failNext("status/set", fault);
        auto post = status(text);
        waitUntilIdle();
        // Nothing says the post arrived, so it waits for the user's retry.
        ASSERT_EQ(queue()->frequentRequest().size(), 1u);

        // The same post goes again under its own id; a new post with the same text could be
        // published a second time.
        queue()->retrySend(post->postState()->uniqueID());
        waitUntilIdle();
        EXPECT_TRUE(queue()->frequentRequest().empty());
        expectSentAgainUnchanged(text);
    }
    // Each text was sent twice but is published once, so the list matches `sent` with one entry
    // for each case.
    EXPECT_EQ(publishedStatuses(), sent);
    EXPECT_TRUE(archivedFiles().empty());
}

TEST_F(KCMainSendQueueTest, HiddenPostIsParkedOnceAndDroppedAtTheNextNetworkFailure) {
    server.failAlways("status/set", Fault::CloseConnection);
    auto hidden = status("已读标记", KCPostState::kItemHidden);
    waitUntilIdle();

    ASSERT_EQ(queue()->frequentRequest().size(), 1u);
    EXPECT_EQ(hidden->postState()->retrySendCount(), 2); // one send, one parking
    // A parked hidden post sits in `frequentRequest` and has a file, but is kept out of the list
    // meant for the screen.
    EXPECT_TRUE(queue()->listAllPostOperations().empty());
    EXPECT_EQ(archivedFiles().size(), 1u);

    // Puts the parked post back in line. The fault is still active, so this second failure drops
    // the post together with its file.
    queue()->addHiddenFromErrorQueueToDispath();
    waitUntilIdle();
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_TRUE(archivedFiles().empty());
    // A lower bound: at least one request before the parking and one after it.
    EXPECT_GE(server.log().forMethod("status/set").size(), 2u);
    // Hidden work never shows in the window.
    EXPECT_TRUE(window->calls().empty());
}

TEST_F(KCMainSendQueueTest, HiddenPostWithServerErrorIsListedWithTheServerText) {
    server.failNext("status/set", Fault::error(40001, "没有权限"));
    auto hidden = status("删除一条分享", KCPostState::kItemHidden);
    waitUntilIdle();

    ASSERT_EQ(queue()->frequentRequest().size(), 1u);
    // The refusal turns the hidden post into a text post, and that is what lets it be listed and
    // announced. Without the change the user would never learn that the action failed.
    EXPECT_EQ(hidden->postState()->itemType(), KCPostState::kItemText);
    EXPECT_EQ(hidden->postState()->error(), "没有权限");
    auto listed = queue()->listAllPostOperations();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], hidden->postState());
    EXPECT_EQ(window->calls().back(), (Call{"sendError", std::nullopt}));
}

TEST_F(KCMainSendQueueTest, PostRemovedInFlightStillGoesButLeavesNoTrace) {
    struct Case {
        const char* name;
        // No fault means that the server accepts the post.
        std::optional<Fault> fault;
    };
    const Case cases[] = {
        {"success", std::nullopt},
        {"server error", Fault::error(40001, "失败")},
        {"network failure", Fault::CloseConnection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->clearCalls();
        // The log grows across the cases, so each one is measured against the count at its start.
        const size_t sent = receivedStatuses().size();
        if (c.fault) {
            server.failAlways("status/set", *c.fault);
        }
        auto post = status(std::string("要删除的 ") + c.name);
        // Removal takes another path for a post that is still waiting, so it matters that this one
        // is already in flight.
        ASSERT_EQ(queue()->currentSinglePost(), post);
        // Removed before its outcome can arrive: the test holds the main thread.
        queue()->removePostByIdentifier(post->postState()->uniqueID());
        // The post is marked, not cancelled: the request goes on, and the mark keeps its outcome
        // from being filed.
        EXPECT_TRUE(post->postState()->isIgnoreCachePost());
        EXPECT_TRUE(queue()->listAllPostOperations().empty());
        EXPECT_EQ(queue()->appearedSendingPostCount(), 0);
        EXPECT_TRUE(archivedFiles().empty());
        // With no visible post left to send, the window is told to stop even though the request is
        // still running.
        EXPECT_EQ(window->calls().back(), (Call{"sendStop", std::nullopt}));

        waitUntilIdle();
        server.clearFaults();
        EXPECT_GT(receivedStatuses().size(), sent);
        EXPECT_TRUE(queue()->frequentRequest().empty());
        EXPECT_EQ(queue()->errCount(), 0);
        EXPECT_FALSE(windowGot("sendError"));
        // A success is still announced after the removal, while a failure is kept silent because
        // there is no longer a post to retry.
        EXPECT_EQ(windowGot("sendSuccess"), !c.fault);
        EXPECT_TRUE(archivedFiles().empty());
    }
}

TEST_F(KCMainSendQueueTest, RemovingWaitingAndFailedPosts) {
    server.failNext("status/set", Fault::error(40001, "失败"));
    auto failed = status("失败的");
    waitUntilIdle();
    server.failNext("status/set", Fault::Stall);
    status("发送中");
    ASSERT_TRUE(server.waitForStalled(1));
    auto waiting = status("等待中");
    auto hidden = status("后台操作", KCPostState::kItemHidden);
    // One file each for the failed, the in-flight, the waiting and the hidden post.
    EXPECT_EQ(archivedFiles().size(), 4u);
    // From here on only the counts caused by the two removals are recorded.
    counts.clear();

    queue()->removePostByIdentifier(waiting->postState()->uniqueID());
    queue()->removePostByIdentifier(failed->postState()->uniqueID());
    EXPECT_EQ(texts(queue()->singleDispatch()), Strings{"后台操作"});
    EXPECT_TRUE(queue()->frequentRequest().empty());
    // Both counts stand for the post in flight plus the hidden one. The failed post was already
    // outside the count, so removing it does not lower it.
    EXPECT_EQ(counts, (std::vector<int>{2, 2}));
    EXPECT_EQ(archivedFiles().size(), 2u);

    // Removing everything leaves hidden work alone.
    queue()->removeAllPost();
    EXPECT_EQ(texts(queue()->singleDispatch()), Strings{"后台操作"});
    // The file of the post in flight goes too; the one left belongs to the hidden post.
    EXPECT_EQ(archivedFiles().size(), 1u);
    server.releaseStalled();
    waitUntilIdle();
    // The waiting text is missing because it was removed before its turn. The post in flight
    // arrives although it was removed, since the server already had it.
    EXPECT_EQ(receivedStatuses(), (Strings{"失败的", "发送中", "后台操作"}));
    EXPECT_TRUE(archivedFiles().empty());
}

TEST_F(KCMainSendQueueTest, StatusNotificationCarriesTheCountAfterEveryChange) {
    server.failNext("status/set", Fault::Stall);
    auto first = status("一");
    ASSERT_TRUE(server.waitForStalled(1));
    status("二");
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    server.releaseStalled();
    waitUntilIdle();
    // First done: still counted while its success is shown, then gone; the second starts, then is done.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 1, 1, 0}));

    counts.clear();
    server.failAlways("status/set", Fault::CloseConnection);
    auto third = status("三");
    waitUntilIdle();
    server.clearFaults();
    // A network failure is announced while the post still counts as in flight.
    EXPECT_EQ(counts, (std::vector<int>{1, 1}));
    // The failed post is no longer being sent, so the count after its removal is 0.
    queue()->removePostByIdentifier(third->postState()->uniqueID());
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 0}));
}

TEST_F(KCMainSendQueueTest, WithoutANetworkEachStartFailsOnePostHalfASecondLater) {
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    status("甲");
    status("乙");
    status("丙");
    // Without a network the posts stay in line and none is sent; each start only sets off a
    // delayed failure.
    EXPECT_EQ(queue()->singleDispatch().size(), 3u);
    // At 0.4 seconds nothing may have failed yet; the further 0.1 completes the half second.
    advanceBy(0.4);
    EXPECT_TRUE(queue()->frequentRequest().empty());
    advanceBy(0.1);
    // New texts go to the front, so the line is 丙, 乙, 甲, and the posts fail in that order from its
    // head.
    EXPECT_EQ(texts(queue()->frequentRequest()), (Strings{"丙", "乙", "甲"}));
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(window->calls().back(), (Call{"sendError", std::nullopt}));
    EXPECT_TRUE(server.log().forMethod("status/set").empty());
    // The posts are written to disk on failure although they never reached the network, so they
    // would survive a restart.
    EXPECT_EQ(archivedFiles().size(), 3u);

    // Nothing goes on its own when the network is back; a retry does.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    runUntilIdle();
    // The return of the network alone starts nothing; this is checked before the retry so that the
    // two cannot be confused.
    EXPECT_FALSE(queue()->isCurrentSending());
    retryEveryListedPost();
    EXPECT_EQ(receivedStatuses().size(), 3u);
    EXPECT_TRUE(archivedFiles().empty());
}

TEST_F(KCMainSendQueueTest, UploadProgressOfPhotoAndVoicePosts) {
    // 2 MiB, large enough for the upload to report progress on the way.
    auto picture = photo("大照片", 2 << 20);
    EXPECT_EQ(queue()->uidPhoto(), picture->postState()->uniqueID());
    // Tracking starts with the send and shows 0.05 before any upload progress has come in.
    EXPECT_DOUBLE_EQ(queue()->fCurrentProgress(), 0.05);
    waitUntilIdle();
    ASSERT_FALSE(progress.empty());
    // Progress may stand still but must not go backwards.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // Builds a list of the same length filled with the photo's id, so one report under another id
    // would make the comparison fail.
    EXPECT_EQ(progressIds, Strings(progressIds.size(), picture->postState()->uniqueID()));

    progress.clear();
    auto voice = std::make_shared<SendQueueTestPost>();
    // Set before `send`, because the queue has to know the kind of upload when tracking begins.
    voice->uploadsVoice = true;
    voice->postState()->setTitle("说了一段话");
    voice->send("status/set", {{"status", base::Value("语音")}}, base::Bytes(1 << 20, 0x11));
    EXPECT_EQ(queue()->uidPhoto(), voice->postState()->uniqueID());
    waitUntilIdle();
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // A text post is not tracked.
    progress.clear();
    status("文字");
    waitUntilIdle();
    EXPECT_TRUE(progress.empty());
    // The tracked id is not reset by a text post; it stays with the last upload.
    EXPECT_EQ(queue()->uidPhoto(), voice->postState()->uniqueID());
}

TEST_F(KCMainSendQueueTest, ResultOfARunInTheBackgroundIsShownOnceBack) {
    // In the background the outcome is remembered instead of being sent to the window.
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background);
    // One run: the first fails while the second waits, then the second gets through.
    server.failNext("status/set", Fault::error(40001, "失败"));
    status("后台失败");
    status("后台成功");
    waitUntilIdle();
    EXPECT_TRUE(queue()->isNeedDisplayFailedNotify());
    EXPECT_FALSE(windowGot("sendError"));
    EXPECT_FALSE(windowGot("sendSuccess"));

    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Active);
    window->clearCalls();
    queue()->notifyToStatusBarResult();
    // The second call has to stay silent, since the first one has used up the remembered result.
    queue()->notifyToStatusBarResult();
    // The failure is what gets shown, although the post that finished last succeeded.
    EXPECT_EQ(window->calls(), (std::vector<Call>{{"sendError", std::nullopt}}));

    queue()->notifyToStatusBar();
    // The value matches the one failed post still filed.
    EXPECT_EQ(window->calls().back(), (Call{"sendQueueHasMore", 1}));
    queue()->postStatusToStatusBar(KCMainSendQueue::Notice::Auto);
    EXPECT_EQ(window->calls().back(), (Call{"sendAuto", 1}));
    const size_t calls = window->calls().size();
    // An unknown notice number is ignored: the call count stays the same.
    queue()->postStatusToStatusBar(6);
    EXPECT_EQ(window->calls().size(), calls);
}

TEST_F(KCMainSendQueueTest, ScreenListIsNewestFirstWithThePostInFlightFixed) {
    server.failNext("status/set", Fault::Stall);
    auto sending = status("较早");
    ASSERT_TRUE(server.waitForStalled(1));
    // Gives the two posts different times; with equal ones, newest first could not be told from
    // the order of arrival.
    clock().advance(10);
    auto newer = status("较新");
    status("后台", KCPostState::kItemHidden);

    auto listed = queue()->listAllPostOperations();
    // The hidden post is waiting too but is left out, so there are two entries and not three.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], newer->postState());
    EXPECT_EQ(listed[1], sending->postState());
    // The post in flight may not be removed from the screen list, while one still waiting may.
    EXPECT_FALSE(sending->postState()->canRemoveFromQueue());
    EXPECT_TRUE(newer->postState()->canRemoveFromQueue());
    EXPECT_EQ(queue()->appearedPostCount(), 2);

    // The same record twice is listed once; equal times keep their order.
    std::vector<std::shared_ptr<KCPostState>> list{newer->postState()};
    KCMainSendQueue::insertByTimestamp(newer->postState(), &list);
    KCMainSendQueue::insertByTimestamp(sending->postState(), &list);
    // A separate object with the same time, so it is a second record and goes in after its equal,
    // unlike the repeated pointer above.
    auto sameTime = std::make_shared<KCPostState>(*sending->postState());
    sameTime->setTitle("同一时间");
    KCMainSendQueue::insertByTimestamp(sameTime, &list);
    EXPECT_EQ(list, (std::vector<std::shared_ptr<KCPostState>>{newer->postState(), sending->postState(), sameTime}));
    // Lets the held post finish before the fixture is taken down.
    server.releaseStalled();
    waitUntilIdle();
}

TEST_F(KCMainSendQueueTest, MultiPhotoPostsReportToTheUploadManager) {
    auto multi = std::make_shared<SendQueueTestPost>();
    multi->postState()->setIsMultiPhotosPost(true);
    // 5 * 2^33 is 42949672960, beyond 32 bits. The braces make the shift 64 bits wide; on a plain
    // int it would be undefined.
    multi->postState()->setQueueId(int64_t{5} << 33);
    multi->postState()->setPhotoId(3);
    multi->postState()->setTitle("多图之一");
    multi->postState()->setItemType(KCPostState::kItemPhoto);
    server.failAlways("status/set", Fault::CloseConnection);
    multi->send("status/set", {{"status", base::Value("多图之一")}}, base::Bytes(64, 1));
    // The post is being sent, but the queue's own count leaves it to the upload manager.
    EXPECT_EQ(queue()->appearedSendingPostCount(), 0);
    waitUntilIdle();

    // The queue reports the start with the full 64-bit id and the photo id, and reports nothing
    // about the failure.
    EXPECT_EQ(photos->calls, Strings{"excuting 42949672960/3"});
    // Its failure is the manager's to file: never listed, never written.
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_TRUE(archivedFiles().empty());
    EXPECT_FALSE(windowGot("sendExcute"));
}

// --- Files ---------------------------------------------------------------------------------------------------

TEST_F(KCMainSendQueueTest, FreezeWritesTheQueueAndRestorePutsEveryPostBackOnce) {
    // Builds one post of each kind, failed, in flight, waiting and hidden, one second apart so
    // that the restored order can be told from their times.
    server.failNext("status/set", Fault::error(40001, "失败"));
    status("先失败的");
    waitUntilIdle();
    clock().advance(1);
    server.failNext("status/set", Fault::Stall);
    status("发送中的");
    ASSERT_TRUE(server.waitForStalled(1));
    clock().advance(1);
    status("等待中的");
    clock().advance(1);
    status("后台的", KCPostState::kItemHidden);

    window->clearCalls();
    // Freezing writes the posts and then empties the queue in memory, the post in flight included.
    queue()->saveSendQueue();
    EXPECT_FALSE(queue()->isCurrentSending());
    EXPECT_TRUE(queue()->singleDispatch().empty());
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_EQ(window->calls(), (std::vector<Call>{{"sendStop", std::nullopt}}));
    const auto files = archivedFiles();
    ASSERT_EQ(files.size(), 4u);
    // The post in flight is marked by the ending of its file name, which is how a restore can tell
    // it from the others.
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& name) { return name.ends_with(".currentTemp"); }),
              1);
    // The old request is answered before the restart, so its reply cannot fall into the new queue.
    server.releaseStalled();
    settle();

    // A new process: the post that was in flight first, then the others oldest first.
    testsupport::restart<KCMainSendQueue>();
    server.clearFaults();
    // Without a network no restored post can reach the server while the list is examined.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    // "先失败的" is older, yet the post that was in flight comes ahead of it; the other three follow
    // by time.
    EXPECT_EQ(texts(queue()->frequentRequest()), (Strings{"发送中的", "先失败的", "等待中的", "后台的"}));
    for (const auto& post : queue()->frequentRequest()) {
        // A restored post waits for a retry whatever it was doing before; even the one in flight
        // is not marked as trying.
        EXPECT_EQ(post->postState()->ePostState(), KCPostState::kStateWaiting);
        EXPECT_FALSE(post->postState()->isTryingSend());
    }
    // The server's error text is kept in the file and comes back with the post.
    EXPECT_EQ(queue()->frequentRequest()[1]->postState()->error(), "失败");
    // Signing in again finds nothing new.
    queue()->restoreFrozenQueueIfNeed();
    EXPECT_EQ(queue()->frequentRequest().size(), 4u);
    EXPECT_EQ(archivedFiles().size(), 4u);

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    // The hidden post is not on the screen list, so retrying the listed posts would leave it
    // behind.
    queue()->addHiddenFromErrorQueueToDispath();
    retryEveryListedPost();
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_TRUE(archivedFiles().empty());
}

TEST_F(KCMainSendQueueTest, FreezingAnEmptyQueueWritesNothing) {
    queue()->saveSendQueue();
    // The window is told to stop even when there was nothing to save.
    EXPECT_EQ(window->calls(), (std::vector<Call>{{"sendStop", std::nullopt}}));
    EXPECT_TRUE(archivedFiles().empty());
}

TEST_F(KCMainSendQueueTest, UnreadableFilesAreDroppedAtRestore) {
    server.failNext("status/set", Fault::error(40001, "失败"));
    status("好的");
    waitUntilIdle();
    const auto folder = archiveFolder();
    // Three strays: a queue file with unreadable content, a half-written temporary file, and a
    // file with a foreign name. Only the first two may be deleted.
    ASSERT_TRUE(base::AtomicFile::write(folder / "broken.SingleSend", std::string_view("not an archive")));
    ASSERT_TRUE(base::AtomicFile::write(folder / ".x.SingleSend.tmp-abcdef", std::string_view("half")));
    ASSERT_TRUE(base::AtomicFile::write(folder / "notes.txt", std::string_view("kept")));

    testsupport::restart<KCMainSendQueue>();
    // One bad file must not keep the readable post from being restored.
    EXPECT_EQ(texts(queue()->frequentRequest()), Strings{"好的"});
    EXPECT_EQ(archivedFiles().size(), 2u); // the post's file and the one that is not the queue's
}

TEST_F(KCMainSendQueueTest, FolderIsTheSignedInMembersAtEveryWrite) {
    // Made while nobody is signed in: nothing is written or read.
    auto user = KCMainUser::sharedInstance();
    // Without a member there is no folder name, and the empty name has to stop every write.
    user->setUserId(std::nullopt);
    EXPECT_TRUE(queue()->cacheSendQueueDirectoryName().empty());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    status("无人登录时");
    advanceBy(0.5);
    ASSERT_EQ(queue()->frequentRequest().size(), 1u);
    queue()->saveSendQueue();
    std::vector<std::filesystem::path> written;
    // Searches the whole documents folder, because a file written under an empty folder name would
    // land outside the usual archive folder.
    base::FileManager::walk(base::FileLocations::sharedInstance().documents(),
                            [&written](const std::filesystem::directory_entry& entry) {
                                if (entry.is_regular_file()) {
                                    written.push_back(entry.path());
                                }
                                return true;
                            });
    EXPECT_TRUE(written.empty());

    // A member who signs in later gets their folder, and again after it went away.
    user->setUserId(static_cast<int64_t>(kMember));
    status("登录以后");
    advanceBy(0.5);
    EXPECT_EQ(archivedFiles().size(), 1u);
    // Deleting the folder checks that a save makes it again and writes the post from memory, not
    // from the old file.
    ASSERT_TRUE(base::FileManager::remove(archiveFolder()));
    queue()->saveSendQueue();
    EXPECT_EQ(archivedFiles().size(), 1u);
}

} // namespace
