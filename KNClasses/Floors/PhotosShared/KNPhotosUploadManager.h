#pragma once
// The one background uploader of the signed-in member's multi-photo publishes. The publisher hands it the
// prepared photo files of a post; it makes an upload queue of them, keeps its queues in the member's archive
// "KQueueItems", and feeds the photos one at a time, across all queues, into the send queue as
// "photos/uploadbin" posts; when every photo of a queue arrived it sends the closing "photos/sendFeed" and
// forgets the queue. The send queue and the posts report back through KCPhotosUploadManager, in whose slot the
// manager installs itself when it is made. The send-queue screen lists, retries and deletes its queues; after
// a restart nothing goes out until the member says so.
//
// A kill at any moment costs no photo and doubles none: each arrival is on disk before the next upload starts, a
// retry sends only what the server did not acknowledge, a queue is archived as done before its files go, and
// every call of a queue carries its id (never reused), by which the server takes each photo and the closing call
// once.
//
// Not for: preparing the photos (the multi-photo publisher renders them into the picked-image cache).
//
// Made and called on the main thread; the list is locked on every change and walk, and saves run on a
// background queue.

#include "KCCommon/KCPhotosUploadManager.h"
#include "KNClasses/Floors/PhotosShared/KNPhotoQueueItem.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class KNPhotosUploadManager final : public KCPhotosUploadManager,
                                    public std::enable_shared_from_this<KNPhotosUploadManager> {
public:
    static constexpr std::string_view kArchiveName = "KQueueItems";
    // Where earlier versions kept the queues; read once into the archive, then removed.
    static constexpr std::string_view kOldQueuesFileName = "photoUploadQueues.json";
    // Strip codes of postStatusToStatusBar.
    static constexpr int kStripSending = 0;
    static constexpr int kStripPublished = 1;
    static constexpr int kStripFailedKept = 2;
    static constexpr int kStripFailed = 3;
    static constexpr int kStripStop = 4;

    // The manager of the signed-in member, made from that member's archive on first use.
    static std::shared_ptr<KNPhotosUploadManager> sharedInstance();
    // At launch: a sign-in of another member replaces the manager with one from that member's archive.
    static void installForMembers();
    static void resetForTesting();
    // Waits until every save asked so far is on disk (a new manager reads only after them).
    static void waitForSaves();

    // Sign-out, right after the send queue was saved: the list is saved to this member's archive as it stands
    // and the manager let go.
    void destory() override;

    // A copy of the list, oldest first.
    std::vector<KNPhotoQueueItemPtr> uploadPhotosQueues() const;
    KNPhotoQueueItemPtr getQueueWithQueueId(int64_t queueId) const;

    // One queue of the cached photo files, in publishing order; the other lists pair with the photos by
    // position and may be shorter. The caption and the first information's "place_data" go with the first
    // photo. The new queue's id; 0 and no queue without photos.
    int64_t addPhotosToUpload(const std::vector<std::string>& photoNames,
                              const std::optional<std::string>& caption = std::nullopt,
                              const std::optional<std::string>& albumId = std::nullopt,
                              const std::vector<base::Dictionary>& photoExifs = {},
                              const std::vector<std::string>& waterMarkWords = {},
                              const std::vector<std::string>& waterMarkTypeLogs = {},
                              const std::vector<base::Array>& tagList = {});

    // From the send-queue screen: the closing call again, or the failed photos.
    void retrySendQueue(int64_t queueId);
    // Removes the queue with its files; an upload of it in flight finishes unheard.
    void deleteQueueById(int64_t queueId);
    // Every queue and the whole picked-image cache.
    void deleteAllQueues();

    // Only while the application is active and a member signed in: 0 sending (with the current queue's count),
    // 1 published, 2 failed and kept, 3 failed, 4 hidden.
    void postStatusToStatusBar(int code);

    // --- KCPhotosUploadManager
    void excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override;
    void notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) override;
    void logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) override;
    void successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override;
    void failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) override;
    void failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error& error) override;
    void sendFeedSuccess(int64_t queueId) override;
    void sendFeedFailed(int64_t queueId) override;

    KNPhotosUploadManager(std::optional<int64_t> memberId, std::filesystem::path memberFolder,
                          std::filesystem::path cacheFolder);

private:
    std::vector<KNPhotoQueueItemPtr> readQueuesFromDisk() const;
    // The queues a file of earlier versions kept.
    std::vector<KNPhotoQueueItemPtr> readOldQueues(const std::filesystem::path& file) const;
    // `written` runs on the main thread once the list as it stands now is on disk.
    void saveItemsToDisk(std::function<void()> written = {});
    // Out of the list at once; its files go once the archive says it is done, then `then` runs.
    void forgetQueue(const KNPhotoQueueItemPtr& queue, std::function<void()> then);
    // With the list locked.
    int64_t newQueueId();
    // The next photo upload, or the closing call of a queue whose photos all arrived; one at a time.
    void addPhotoToSendQueue();
    bool ifSendFeed(int64_t queueId) const;
    void sendFeed(const KNPhotoQueueItemPtr& queue);
    // The closing call answered: false when no call of that queue was waiting for an answer.
    bool takeFeedCall(int64_t queueId);
    void feedFailed(const KNPhotoQueueItemPtr& queue);
    void sendStatisticianWithQueueId(int64_t queueId);
    KNUploadPhotoItemPtr photoOf(int64_t queueId, int32_t photoId) const;
    void statusChanged() const;

    const std::optional<int64_t> memberId_;
    const std::filesystem::path memberFolder_;
    const std::filesystem::path cacheFolder_;
    mutable std::recursive_mutex listLock_;
    std::vector<KNPhotoQueueItemPtr> queues_;
    // Published or deleted queues whose files are still to go; archived as finished until they are gone.
    std::vector<KNPhotoQueueItemPtr> finishing_;
    int64_t lastQueueId_ = 0;
    std::atomic<int64_t> currentSendQueueId_{0};
    std::atomic<bool> isUploadingPhoto_{false};
    // Queues whose closing call is out; each call has one outcome.
    std::set<int64_t> feedCalls_;
    base::SequenceChecker sequence_;
};
