#pragma once
// One multi-photo publish as the photo upload manager keeps it: its id, when its first photo was queued, how
// many of its photos are sent, its thumbnail, its state and the server's error text.
//
// Main thread only.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>

class KNPhotoQueueItem {
public:
    // queueSendState values.
    static constexpr int32_t kStateAllSent = 1;
    static constexpr int32_t kStateInterrupted = 2; // partly failed, or the closing feed call failed
    static constexpr int32_t kStateFailed = 3;
    static constexpr int32_t kStateSending = 4;
    static constexpr int32_t kStateWaiting = 5;

    int64_t queueId = 0;
    // Seconds since 1970 of the first photo, as text.
    std::string queueSendTime;
    int32_t sendSuccessCount = 0;
    int32_t allPhotosCount = 0;
    gfx::ImagePtr thumbnailImg;
    int32_t queueSendState = kStateWaiting;
    std::string ServerReturnErrorMessage;
    // 0 to 1.
    double currentProgress = 0;
    // Only the closing "photos/sendFeed" failed; a retry sends that alone.
    bool onlyFeedFailed = false;
};

using KNPhotoQueueItemPtr = std::shared_ptr<KNPhotoQueueItem>;
