#pragma once
// Feeds the photos of multi-photo publishes into the send queue, one upload at a time across all queues:
// each photo as a "photos/uploadbin" post, then, once every photo of a queue arrived, the closing
// "photos/sendFeed". It keeps the photos' parts (file, caption, place, album, tags, watermark) and their
// states, makes the photo upload manager's queue record for the send-queue screen, and passes the send
// queue's reports on to that manager after acting on them. The send strip hears of the uploads.
//
// Not for: preparing the photos (the multi-photo panel's pipeline does that and calls addPhotosToUpload).
//
// Main thread only.

#include "KCCommon/KCPhotosUploadManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNPhotosUploadFeeder final : public KCPhotosUploadManager,
                                   public std::enable_shared_from_this<KNPhotosUploadFeeder> {
public:
    // Photo states.
    static constexpr int kReady = 1;
    static constexpr int kSending = 2;
    static constexpr int kSent = 3;
    static constexpr int kFailed = 4;

    struct Photo {
        std::string photoName;
        base::Dictionary info;
        std::string caption;
        std::string placeData;
        std::string albumIdStr;
        base::Array tagList;
        std::string waterMarkWords;
        std::string waterMarkTypeLogString;
        int state = kReady;
    };
    struct Queue {
        int64_t queueId = 0;
        std::filesystem::path folder;
        std::vector<Photo> photos;
        bool feedFailed = false;
        // Kept for the upload statistics.
        std::vector<std::string> allImageLengthArray;
        std::vector<std::string> allFilterEffectArray;
        std::string isHighQuality;
        std::string networkState;
    };

    // The signed-in member's queues are kept in this file of the member's folder from queueing until the
    // closing call succeeds or the member deletes them.
    static constexpr std::string_view kQueuesFileName = "photoUploadQueues.json";

    static std::shared_ptr<KNPhotosUploadFeeder> getInstance();
    static void resetForTesting();

    // At launch and at every sign-in: the member's kept queues come back with their unsent photos failed, as
    // interrupted when some were sent and as failed otherwise, for the member to continue or send again from
    // the send-queue screen; another member's queues leave memory.
    void restoreQueues();
    // Sign-out: saves the member's queues as they stand and forgets them, the flag and the current queue.
    void destory() override;

    // One queue of the photo files (in folder) with the lists paired by position (shorter lists leave the later
    // photos without); the caption and the first information's place_data go on the first photo. Its id, 0
    // (and no queue) without photos.
    int64_t addPhotosToUpload(const std::filesystem::path& folder, const std::vector<std::string>& names,
                              const std::string& caption, const std::optional<std::string>& albumId,
                              const std::vector<base::Dictionary>& photoExifs,
                              const std::vector<std::string>& waterMarkWords,
                              const std::vector<std::string>& waterMarkTypeLogs, const std::vector<base::Array>& tags);
    Queue* getQueueWithQueueId(int64_t queueId);
    const std::vector<Queue>& queues() const { return queues_; }
    // The strip: 0 sending, 1 sent, 2 failed and kept, 3 failed, 4 stop; only while active and signed in.
    void postStatusToStatusBar(int code);
    // From the send-queue screen: the closing call again, or the failed photos.
    void retrySendQueue(int64_t queueId);

    // --- KCPhotosUploadManager (the send queue's reports)
    void excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override;
    void notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) override;
    void logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) override;
    void successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override;
    void failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) override;
    void failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error& error) override;
    void sendFeedSuccess(int64_t queueId) override;
    void sendFeedFailed(int64_t queueId) override;

private:
    // Puts itself between the send queue and the photo upload manager.
    void hookIn();
    Photo* photoOf(int64_t queueId, int32_t photoId);
    // The next photo or closing call, then the queues kept.
    void addPhotoToSendQueue();
    void startNextUpload();
    void sendFeed(const Queue& queue);
    static bool allSent(const Queue& queue);
    void saveQueues() const;
    static std::filesystem::path queuesFile();

    std::vector<Queue> queues_;
    // Whose queues are in memory.
    std::optional<int64_t> memberId_;
    base::ObserverToken loginObserver_;
    int64_t currentSendQueueId_ = 0;
    bool isUploadingPhoto_ = false;
};
