#pragma once
// The send queue against the stand-in server: the API fixture (server, manual clock, Wi-Fi, a member signed
// in on the server and in KCMainUser), an active application, a fresh queue per test, a notice window that
// records the queue's calls, a photo upload manager that records what it is told, and every
// "MainSendQueueStatusChanged" count and photo progress notice.

#include "tests/KCCommon/ApiFixture.h"
#include "tests/KCCommon/SendQueueTestPost.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCPhotosUploadManager.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sendqueuetest {

// Stands for the status-bar strip: notes every call of the queue.
class RecordingNotifyWindow final : public KCSendQueueNotifyWindow {
public:
    struct Call {
        std::string operation; // "sendExcute", "sendSuccess", "sendError", "sendQueueHasMore", "sendAuto", "sendStop"
        std::optional<int> count;
        bool operator==(const Call&) const = default;
    };

    void sendExcute(int count) override { calls_.push_back({"sendExcute", count}); }
    void sendSuccess() override { calls_.push_back({"sendSuccess", std::nullopt}); }
    void sendError() override { calls_.push_back({"sendError", std::nullopt}); }
    void sendQueueHasMore(int count) override { calls_.push_back({"sendQueueHasMore", count}); }
    void sendAuto(int count) override { calls_.push_back({"sendAuto", count}); }
    void sendStop() override { calls_.push_back({"sendStop", std::nullopt}); }

    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    std::vector<Call> calls_;
};

class RecordingPhotosUploadManager final : public KCPhotosUploadManager {
public:
    void excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override {
        calls.push_back("excuting " + ids(queueId, photoId));
    }
    void notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) override {
        calls.push_back("notReachable " + ids(queueId, photoId));
    }
    void logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) override {
        calls.push_back("logout " + ids(queueId, afterPhotoId));
    }
    void successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override {
        calls.push_back("success " + ids(queueId, photoId));
    }
    void failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) override {
        calls.push_back("serverError " + std::to_string(queueId) + " " + message);
    }
    void failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error&) override {
        calls.push_back("failed " + ids(queueId, photoId));
    }
    void sendFeedSuccess(int64_t queueId) override { calls.push_back("feedSuccess " + std::to_string(queueId)); }
    void sendFeedFailed(int64_t queueId) override { calls.push_back("feedFailed " + std::to_string(queueId)); }

    std::vector<std::string> calls;

private:
    static std::string ids(int64_t queueId, int32_t photoId) {
        return std::to_string(queueId) + "/" + std::to_string(photoId);
    }
};

class SendQueueFixture : public apitest::ApiFixture {
protected:
    using Call = RecordingNotifyWindow::Call;

    SendQueueFixture() {
        KCSendQueueNotifyWindow::install(window);
        KCPhotosUploadManager::install(photos);
        base::Lifecycle::sharedInstance().becomeActive();
        statusObserver = base::NotificationCenter::defaultCenter().addObserver(
            kMainSendQueueStatusChanged, [this](const base::Notification& notice) {
                counts.push_back(static_cast<int>(notice.userInfo()["count"].asInt64().value_or(-1)));
            });
        progressObserver = base::NotificationCenter::defaultCenter().addObserver(
            kMainSendQueuePhotoProgressChanged, [this](const base::Notification&) {
                progress.push_back(queue()->fCurrentProgress());
                progressIds.push_back(queue()->uidPhoto());
            });
    }
    ~SendQueueFixture() override {
        KCSendQueueNotifyWindow::install(nullptr);
        KCPhotosUploadManager::install(nullptr);
    }

    static std::shared_ptr<KCMainSendQueue> queue() { return KCMainSendQueue::sharedMainQueue(); }

    // A status of the member, queued.
    static std::shared_ptr<SendQueueTestPost> status(const std::string& text,
                                                     int32_t itemType = KCPostState::kItemText) {
        return SendQueueTestPost::queue("status/set", {{"status", base::Value(text)}}, text, itemType);
    }
    // A status with a picture: a photo post.
    static std::shared_ptr<SendQueueTestPost> photo(const std::string& text, size_t bytes = 1024) {
        return SendQueueTestPost::queue("status/set", {{"status", base::Value(text)}}, text, KCPostState::kItemPhoto,
                                        base::Bytes(bytes, 0x5a));
    }

    // Runs until nothing is in flight or waiting, and every result has been handled.
    void waitUntilIdle() {
        EXPECT_TRUE(runUntil([] { return !queue()->isCurrentSending() && queue()->singleDispatch().empty(); }));
        settle();
    }

    // The user taps retry on every row of the send-queue screen; runs until they are done.
    void retryEveryListedPost() {
        for (const auto& state : queue()->listAllPostOperations()) {
            queue()->retrySend(state->uniqueID());
        }
        waitUntilIdle();
    }

    // The texts of the statuses the server received, in order.
    std::vector<std::string> receivedStatuses() {
        std::vector<std::string> texts;
        for (const auto& request : server.log().forMethod("status/set")) {
            texts.push_back(request.params.value("status"));
        }
        return texts;
    }

    // The texts of the statuses the server published, in order: each post once, however often it was sent.
    std::vector<std::string> publishedStatuses() {
        std::vector<std::string> texts;
        for (const auto& post : server.posts().posts("status/set")) {
            texts.push_back(post.fields.value("status"));
        }
        return texts;
    }

    // The status went to the server twice, the second time as the same request (call_id and sig), which the
    // server answered with its first reply.
    void expectSentAgainUnchanged(const std::string& text) {
        std::vector<server::ReceivedRequest> copies;
        for (const auto& request : server.log().forMethod("status/set")) {
            if (request.params.value("status") == text) {
                copies.push_back(request);
            }
        }
        ASSERT_EQ(copies.size(), 2u) << text;
        EXPECT_FALSE(copies[0].params.value("call_id").empty());
        EXPECT_EQ(copies[1].params.value("call_id"), copies[0].params.value("call_id"));
        EXPECT_EQ(copies[1].params.value("sig"), copies[0].params.value("sig"));
        EXPECT_EQ(copies[0].replayed + copies[1].replayed, 1) << text;
    }

    static std::vector<std::string> texts(const std::vector<std::shared_ptr<KCBasePost>>& posts) {
        std::vector<std::string> result;
        for (const auto& post : posts) {
            result.push_back(std::static_pointer_cast<SendQueueTestPost>(post)->text());
        }
        return result;
    }

    // Named without making the queue, which would restore (and tidy) the files a child process is writing.
    std::filesystem::path archiveFolder() const {
        return KCMainUser::sharedInstance()->userDocumentPath() / KCMainSendQueue::kArchiveDirectoryName;
    }
    // The names of the queue's files.
    std::vector<std::string> archivedFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(archiveFolder(), error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<RecordingNotifyWindow> window = std::make_shared<RecordingNotifyWindow>();
    std::shared_ptr<RecordingPhotosUploadManager> photos = std::make_shared<RecordingPhotosUploadManager>();
    std::vector<int> counts;
    std::vector<double> progress;
    std::vector<std::string> progressIds;
    base::ObserverToken statusObserver;
    base::ObserverToken progressObserver;
};

} // namespace sendqueuetest
