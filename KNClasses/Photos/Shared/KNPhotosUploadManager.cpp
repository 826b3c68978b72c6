/*
 * Tracks the progress of multi-photo publishes in a list of shared queue items. A queue enters
 * through addQueue; the sender's reports then find it by id, update its counts and state, and
 * mostly post kMainSendQueueStatusChanged so that observers can read the list again. Reports for
 * an unknown id change no queue, so a late report after a deletion does no harm to the others.
 */
#include "KNClasses/Photos/Shared/KNPhotosUploadManager.h"

#include "KCCommon/KCMainSendQueue.h"

#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedInstance.h"

#include <algorithm>

std::shared_ptr<KNPhotosUploadManager> KNPhotosUploadManager::getInstance() {
    return base::SharedInstance<KNPhotosUploadManager>::get([] { return std::make_shared<KNPhotosUploadManager>(); });
}

void KNPhotosUploadManager::resetForTesting() {
    // The retry handler goes with the instance, so setRetryHandler has to be called again on the
    // next one.
    base::SharedInstance<KNPhotosUploadManager>::take();
}

KNPhotoQueueItemPtr KNPhotosUploadManager::getQueueWithQueueId(int64_t queueId) const {
    const auto found = std::find_if(queues_.begin(), queues_.end(),
                                    [queueId](const KNPhotoQueueItemPtr& queue) { return queue->queueId == queueId; });
    return found == queues_.end() ? nullptr : *found;
}

void KNPhotosUploadManager::addQueue(KNPhotoQueueItemPtr queue) {
    base::assertMainThread();
    if (queue) {
        queues_.push_back(std::move(queue));
        changed();
    }
}

void KNPhotosUploadManager::changed() {
    base::NotificationCenter::defaultCenter().post(kMainSendQueueStatusChanged);
}

void KNPhotosUploadManager::deleteAllQueues() {
    base::assertMainThread();
    queues_.clear();
}

// Posts no notification itself; sendFeedSuccess does so after calling it.
void KNPhotosUploadManager::deleteQueueById(int64_t queueId) {
    base::assertMainThread();
    std::erase_if(queues_, [queueId](const KNPhotoQueueItemPtr& queue) { return queue->queueId == queueId; });
}

void KNPhotosUploadManager::retrySendQueue(int64_t queueId) {
    const auto queue = getQueueWithQueueId(queueId);
    if (!queue) {
        return;
    }
    // State and error text are reset before the handler runs, so that a state the handler sets is
    // not overwritten. The sent count and onlyFeedFailed stay for the handler to read.
    queue->queueSendState = KNPhotoQueueItem::kStateWaiting;
    queue->ServerReturnErrorMessage.clear();
    if (retry_) {
        retry_(queue);
    }
    changed();
}

void KNPhotosUploadManager::excutingSendOnePhotoInQueue(int64_t queueId, int32_t) {
    if (const auto queue = getQueueWithQueueId(queueId)) {
        queue->queueSendState = KNPhotoQueueItem::kStateSending;
    }
}

void KNPhotosUploadManager::notReachableTheNetworkInQueue(int64_t queueId, int32_t) {
    if (const auto queue = getQueueWithQueueId(queueId)) {
        // With 3 of 5 photos sent the queue counts as interrupted, with none sent as failed.
        queue->queueSendState =
            queue->sendSuccessCount > 0 ? KNPhotoQueueItem::kStateInterrupted : KNPhotoQueueItem::kStateFailed;
        changed();
    }
}

void KNPhotosUploadManager::logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) {
    // The current queue is settled first: if it is still waiting but has photos sent, it becomes
    // interrupted, and the loop then no longer marks it as failed.
    notReachableTheNetworkInQueue(queueId, afterPhotoId);
    for (const auto& queue : queues_) {
        if (queue->queueSendState == KNPhotoQueueItem::kStateWaiting) {
            queue->queueSendState = KNPhotoQueueItem::kStateFailed;
        }
    }
}

void KNPhotosUploadManager::successSendOnePhotoInQueue(int64_t queueId, int32_t) {
    if (const auto queue = getQueueWithQueueId(queueId)) {
        // Capped at the total, so a repeated report cannot push the progress above 1. The third of
        // 4 photos gives 0.75. The state does not change even at 4 of 4, since the feed call still
        // has to succeed.
        queue->sendSuccessCount = std::min(queue->sendSuccessCount + 1, queue->allPhotosCount);
        queue->currentProgress =
            queue->allPhotosCount > 0 ? static_cast<double>(queue->sendSuccessCount) / queue->allPhotosCount : 0;
        changed();
    }
}

void KNPhotosUploadManager::failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) {
    if (const auto queue = getQueueWithQueueId(queueId)) {
        queue->ServerReturnErrorMessage = message;
        // Failed even when some photos were sent, unlike a lost connection.
        queue->queueSendState = KNPhotoQueueItem::kStateFailed;
        changed();
    }
}

void KNPhotosUploadManager::failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error&) {
    notReachableTheNetworkInQueue(queueId, photoId);
}

void KNPhotosUploadManager::sendFeedSuccess(int64_t queueId) {
    deleteQueueById(queueId);
    changed();
}

void KNPhotosUploadManager::sendFeedFailed(int64_t queueId) {
    if (const auto queue = getQueueWithQueueId(queueId)) {
        queue->queueSendState = KNPhotoQueueItem::kStateInterrupted;
        // Tells a retry that the photos themselves are done.
        queue->onlyFeedFailed = true;
        changed();
    }
}
