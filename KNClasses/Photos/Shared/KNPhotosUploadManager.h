#pragma once
// The queues of multi-photo publishes, newest last, as the send queue and the photo posts report on them. It
// keeps each queue's counts, state and error text for the send-queue screen, which lists, retries and
// deletes them. Installed as the send queue's KCPhotosUploadManager.
//
// Not for: feeding photos into the send queue (the publisher adds its queues here with addQueue).
//
// Main thread only.

#include "KCCommon/KCPhotosUploadManager.h"
#include "KNClasses/Photos/Shared/KNPhotoQueueItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KNPhotosUploadManager final : public KCPhotosUploadManager {
public:
    static std::shared_ptr<KNPhotosUploadManager> getInstance();
    static void resetForTesting();
    // Sign-out: the shared manager goes with the member's queues; the next one is made for the next member.
    void destory() override { resetForTesting(); }

    const std::vector<KNPhotoQueueItemPtr>& uploadPhotosQueues() const { return queues_; }
    KNPhotoQueueItemPtr getQueueWithQueueId(int64_t queueId) const;
    void addQueue(KNPhotoQueueItemPtr queue);

    // Empties the list of queues.
    void deleteAllQueues();
    void deleteQueueById(int64_t queueId);
    // A failed or interrupted queue waits again with its failed photos reset; what sends it is told by
    // setRetryHandler (the publisher).
    void retrySendQueue(int64_t queueId);
    void setRetryHandler(std::function<void(const KNPhotoQueueItemPtr&)> handler) { retry_ = std::move(handler); }

    // --- KCPhotosUploadManager
    void excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override;
    void notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) override;
    void logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) override;
    void successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override;
    void failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) override;
    void failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error& error) override;
    void sendFeedSuccess(int64_t queueId) override;
    void sendFeedFailed(int64_t queueId) override;

private:
    void changed();

    std::vector<KNPhotoQueueItemPtr> queues_;
    std::function<void(const KNPhotoQueueItemPtr&)> retry_;
};
