#pragma once
// What the send queue and the queued posts tell the background photo upload manager about the photos of a
// multi-photo publish, which it feeds into the queue one at a time. The manager (KNPhotosUploadManager, in
// the photos feature above this layer) installs itself with install() when it is made; while none is
// installed nothing is told. Queue ids are 64-bit, photo ids 32-bit.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include "platform/net/Error.h"

#include <cstdint>
#include <memory>
#include <string>

class KCPhotosUploadManager : public KCHookSlot<KCPhotosUploadManager> {
public:
    virtual ~KCPhotosUploadManager() = default;

    // --- From the send queue
    // The photo's post is now in flight.
    virtual void excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) = 0;
    // The photo could not start for want of a network; the photos from this one on fail.
    virtual void notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) = 0;
    // The queue is frozen (sign-out, background expiry, termination) while the photo is in flight or waits.
    virtual void logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) = 0;

    // --- From the photo's publish post
    virtual void successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) = 0;
    virtual void failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) = 0;
    virtual void failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error& error) = 0;
    // The closing "photos/sendFeed" of a queue.
    virtual void sendFeedSuccess(int64_t queueId) = 0;
    virtual void sendFeedFailed(int64_t queueId) = 0;

    // --- From sign-out, right after the send queue was saved: the member's queues are saved and let go; the
    // next member's come from that member's own file.
    virtual void destory() {}
};
