#pragma once
// One multi-photo publish as the photo upload manager keeps it (KNPhotoQueueItem) and each of its photos
// (KNUploadPhotoItem): what resumes, retries and reports an upload after a restart. The queue's state, counts,
// progress and thumbnail are worked out from its photos' states on every read. Both are archived under
// "KQueueItems" by the manager.
//
// Both are records with no lock of their own: the manager adds and removes queues under its list lock; photo
// states change on the main thread, or on the publisher's thread before the queue is listed.

#include "platform/base/KeyedArchiver.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class KNUploadPhotoItem final : public base::Archivable {
public:
    // state
    static constexpr int32_t kReady = 1;
    static constexpr int32_t kSending = 2;
    static constexpr int32_t kSent = 3;
    static constexpr int32_t kFailed = 4;

    // The prepared JPEG in the member's picked-image cache; its thumbnail's name is formed from it.
    std::string photoName;
    int64_t queueId = 0;
    // Seconds since 1970 as the text of a double: at creation, at the upload's start and at a retry.
    std::string sendTime;
    int32_t state = kReady;
    gfx::ImagePtr photoImage;
    int32_t photoToal = 0;
    // The first photo only (empty when the publisher gave none).
    std::optional<std::string> caption;
    // " " without an album.
    std::string albumIdStr;
    // "{Exif}", "{TIFF}", "{GPS}" and, on the first photo, "place_data". Kept in the archive too, so that a
    // photo uploaded again after a restart still carries its metadata.
    base::Dictionary message;
    // The first photo's "place_data"; " " on the others.
    std::string placeData;
    // "1" sent, "2" no network, "3:<code>" failed upload; for the statistics record.
    std::string sendStateDescription;
    std::string waterMarkWords;
    // While sending the start (seconds since 1970), after success the upload's duration.
    double costTimeInterval = 0;
    // {"source":"vu-ri","other":<the publisher's log>}
    std::string waterMarkTypeLogString;
    // Position in the queue.
    int32_t photoId = 0;
    // People tags; archived too, so that a retry after a restart tags the photo again.
    base::Array tagList;

    std::string archiveClassName() const override { return "KNUploadPhotoItem"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
};

using KNUploadPhotoItemPtr = std::shared_ptr<KNUploadPhotoItem>;

class KNPhotoQueueItem final : public base::Archivable {
public:
    // queueSendState values.
    static constexpr int32_t kStateAllSent = 1;
    static constexpr int32_t kStateInterrupted = 2; // partly failed, or the closing feed call failed
    static constexpr int32_t kStateFailed = 3;
    static constexpr int32_t kStateSending = 4;
    static constexpr int32_t kStateWaiting = 5;
    // sendFeedState values.
    static constexpr int32_t kFeedPublished = 1;
    static constexpr int32_t kFeedFailed = 2;
    static constexpr int32_t kFeedNotSent = 3;
    // An interrupted queue older than this (from its first photo's send time) fails whole.
    static constexpr int64_t kInterruptedLifetime = 86400;
    static constexpr std::string_view kThumbnailPrefix = "kFilterThumbnailImageNamePrefix";

    KNPhotoQueueItem() = default;
    explicit KNPhotoQueueItem(int64_t queueId) : queueId(queueId) {}

    // Per photo "%.2fM"; statistics only.
    std::vector<std::string> allImageLengthArray;
    int64_t queueId = 0;
    int32_t totalUploadCount = 0;
    // "1" high, "2" normal.
    std::string isHighQuality;
    // Per photo the filter index as text.
    std::vector<std::string> allFilterEffectArray;
    int32_t currentSendStartIndex = 0;
    // "1" Wi-Fi when made, "2" otherwise.
    std::string networkState;
    std::string ServerReturnErrorMessage;
    std::vector<KNUploadPhotoItemPtr> uploadPhotoItems;
    int32_t sendFeedState = kFeedNotSent;
    // Published or deleted, and so archived before its files go: a start that finds it so removes the files
    // and forgets the queue.
    bool isFinished = false;
    // The member's picked-image cache the photo files are in; set by the manager, not archived.
    std::filesystem::path cacheFolder;

    // --- Worked out from the photos
    int32_t allPhotosCount() const { return static_cast<int32_t>(uploadPhotoItems.size()); }
    int32_t sendSuccessCount() const { return countIn(KNUploadPhotoItem::kSent); }
    int32_t sendFailedCount() const { return countIn(KNUploadPhotoItem::kFailed); }
    int32_t excutingCount() const { return countIn(KNUploadPhotoItem::kSending) > 0 ? 1 : 0; }
    std::vector<KNUploadPhotoItemPtr> sendSuccessPhotosArry() const { return photosIn(KNUploadPhotoItem::kSent); }
    std::vector<KNUploadPhotoItemPtr> sendFaiedPhotosArry() const { return photosIn(KNUploadPhotoItem::kFailed); }
    std::vector<KNUploadPhotoItemPtr> theReadyPhotosArry() const { return photosIn(KNUploadPhotoItem::kReady); }
    KNUploadPhotoItemPtr theExecutingPhoto() const;
    std::optional<std::string> albumIdStr() const;
    std::optional<std::string> queueSendTime() const;
    // An interrupted queue past its lifetime fails whole here, the sent photos too, and stays so.
    int32_t queueSendState();
    // 0.01 until a photo is sent, then sent / count.
    double currentProgress() const;
    gfx::ImagePtr thumbnailImg();

    KNUploadPhotoItemPtr getPhoteItemWithPhotoId(int32_t photoId) const;
    KNUploadPhotoItemPtr findPhotoWillBeSend() const;
    void changPhotoStateAtIndex(int32_t index, int32_t state);
    void changPhotoStateAfterIndex(int32_t index, int32_t state);
    void changeAllPhotosState(int32_t state);
    // Failed photos are ready again, with a new send time.
    void retrySendTheQueue();
    // Read back after the client stopped while the queue was under way: what arrived stays sent, the rest
    // fails, and a closing call whose answer never came counts as failed, so that a retry sends only what the
    // server has not acknowledged.
    void stopWhatWasUnderWay();
    // Removes the photos' files and thumbnails and empties the queue.
    void clearTheQueue();
    // Empty for a name that is not a plain file name of the cache.
    std::filesystem::path thumbnailImagePathForPhotoItem(const KNUploadPhotoItem& photo) const;
    static bool isPlainFileName(std::string_view name);

    std::string archiveClassName() const override { return "KNPhotoQueueItem"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;

    // The list of queues as the manager stores it, and back: fails when the data is no such list.
    static base::Bytes archivedQueues(const std::vector<std::shared_ptr<KNPhotoQueueItem>>& queues);
    static base::Result<std::vector<std::shared_ptr<KNPhotoQueueItem>>> unarchiveQueues(std::span<const uint8_t> data);

private:
    int32_t countIn(int32_t state) const;
    std::vector<KNUploadPhotoItemPtr> photosIn(int32_t state) const;
};

using KNPhotoQueueItemPtr = std::shared_ptr<KNPhotoQueueItem>;
