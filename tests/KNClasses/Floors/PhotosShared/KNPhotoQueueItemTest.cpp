// The records of a multi-photo upload: the queue's state, progress and thumbnail worked out from its photos,
// the archive the manager keeps them in, and the photo files a cleared queue removes.

#include "KNClasses/Floors/PhotosShared/KNPhotoQueueItem.h"

#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include "platform/base/AtomicFile.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds upload queues from short lists of photo states and checks what the queue works out from
// them. queueOf() makes the queue in a temporary folder with the fixture's clock as send time, and
// writeThumbnail() puts pictures where the queue looks for them. State, progress and thumbnail are
// asked for after the photos have been set, so a test steers a queue by its photos, the state of
// the closing call and the clock. The last tests take queues through the archive and back, and
// clear one from disk.
class PhotoQueueItemTest : public testsupport::RunLoopFixture {
protected:
    // A queue of the photo states, every photo sent (or reset) at the clock's time.
    KNPhotoQueueItemPtr queueOf(const std::vector<int32_t>& states, int32_t feedState = KNPhotoQueueItem::kFeedNotSent) {
        auto queue = std::make_shared<KNPhotoQueueItem>(1400000000);
        queue->cacheFolder = dir.path();
        queue->sendFeedState = feedState;
        for (size_t i = 0; i < states.size(); ++i) {
            auto photo = std::make_shared<KNUploadPhotoItem>();
            // The photo id equals the index, so a photo can be recognised by its place in the
            // list.
            photo->photoId = static_cast<int32_t>(i);
            photo->queueId = queue->queueId;
            photo->photoName = "photo" + std::to_string(i) + ".jpg";
            // Kept as text with six decimals, the form std::to_string() gives a double.
            photo->sendTime = std::to_string(clock().now());
            photo->state = states[i];
            queue->uploadPhotoItems.push_back(photo);
        }
        return queue;
    }
    // A thumbnail file of the photo, a picture of the given width so that the tests can tell which was read.
    void writeThumbnail(const KNPhotoQueueItem& queue, size_t photo, int width) {
        auto context = gfx::Context::createBitmap(width, 10, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color(0.3, 0.5, 0.7, 1));
        context->fillRect({0, 0, static_cast<double>(width), 10});
        // The path comes from the queue itself, so the file lies exactly where thumbnailImg() will
        // look.
        const auto path = queue.thumbnailImagePathForPhotoItem(*queue.uploadPhotoItems[photo]);
        ASSERT_TRUE(base::AtomicFile::write(path, *gfx::ImageEncoder::jpeg(*context->image(), 0.9)));
    }

    testsupport::TempDir dir;
};

// Single letters let a row of states read like the queue: {D, S, R} is one photo sent, one sending
// and one ready.
constexpr int32_t R = KNUploadPhotoItem::kReady;
constexpr int32_t S = KNUploadPhotoItem::kSending;
constexpr int32_t D = KNUploadPhotoItem::kSent;
constexpr int32_t F = KNUploadPhotoItem::kFailed;

// The photos decide first, and the closing call matters once all of them are sent: {D, D} is
// sending, interrupted or all sent depending on the feed state alone. One ready photo is enough to
// make a queue with failures wait instead of fail.
TEST_F(PhotoQueueItemTest, TheStateFollowsThePhotosAndTheClosingCall) {
    const struct {
        const char* name;
        std::vector<int32_t> photos;
        int32_t feed;
        int32_t state;
        // Sent photos divided by all photos, with 0.01 where none is sent. In {D, S, R} the photo
        // being sent does not count, which gives 1/3.
        double progress;
    } cases[] = {
        {"empty", {}, KNPhotoQueueItem::kFeedNotSent, KNPhotoQueueItem::kStateFailed, 0.01},
        {"all failed", {F, F}, KNPhotoQueueItem::kFeedNotSent, KNPhotoQueueItem::kStateFailed, 0.01},
        {"all sent, closing call to go", {D, D}, KNPhotoQueueItem::kFeedNotSent, KNPhotoQueueItem::kStateSending, 1},
        {"all sent, closing call failed", {D, D}, KNPhotoQueueItem::kFeedFailed, KNPhotoQueueItem::kStateInterrupted, 1},
        {"published", {D, D}, KNPhotoQueueItem::kFeedPublished, KNPhotoQueueItem::kStateAllSent, 1},
        {"part sent, rest failed", {D, F, F}, KNPhotoQueueItem::kFeedNotSent, KNPhotoQueueItem::kStateInterrupted,
         1.0 / 3},
        {"failed with others ready", {F, R}, KNPhotoQueueItem::kFeedNotSent, KNPhotoQueueItem::kStateWaiting, 0.01},
        {"one sending", {D, S, R}, KNPhotoQueueItem::kFeedNotSent, KNPhotoQueueItem::kStateSending, 1.0 / 3},
        {"all ready", {R, R}, KNPhotoQueueItem::kFeedNotSent, KNPhotoQueueItem::kStateWaiting, 0.01},
    };
    // The trace adds the row's name to a failure, since all rows share the same two checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto queue = queueOf(c.photos, c.feed);
        EXPECT_EQ(queue->queueSendState(), c.state);
        EXPECT_DOUBLE_EQ(queue->currentProgress(), c.progress);
    }
    // Without photos there is nothing to take an album, a time or a picture from, so these return
    // no value and callers must check for that.
    const auto empty = queueOf({});
    EXPECT_FALSE(empty->albumIdStr());
    EXPECT_FALSE(empty->queueSendTime());
    EXPECT_FALSE(empty->thumbnailImg());
    EXPECT_FALSE(empty->findPhotoWillBeSend());
    EXPECT_FALSE(empty->getPhoteItemWithPhotoId(0));
}

TEST_F(PhotoQueueItemTest, AnInterruptedQueueFailsWholeADayAfterItsFirstPhotoWasSent) {
    const auto queue = queueOf({D, F, F});
    // One second before the limit the queue can still be resumed; at exactly the limit it has
    // failed, so the limit itself already counts as expired.
    clock().advance(KNPhotoQueueItem::kInterruptedLifetime - 1);
    EXPECT_EQ(queue->queueSendState(), KNPhotoQueueItem::kStateInterrupted);
    clock().advance(1);
    EXPECT_EQ(queue->queueSendState(), KNPhotoQueueItem::kStateFailed);
    // Three and not two: the photo that had been sent counts as failed again.
    EXPECT_EQ(queue->sendFailedCount(), 3) << "the sent photo goes again with the others";
    // Makes all three photos ready and moves the send time to now. With the old time kept, the day
    // would already be over.
    queue->retrySendTheQueue();
    EXPECT_EQ(queue->theReadyPhotosArry().size(), 3u);
    // The time passes through text with six decimals, so it is compared with a tolerance and not
    // for equality.
    EXPECT_NEAR(std::stod(queue->queueSendTime().value()), clock().now(), 1e-5) << "the day counts from the retry";
    EXPECT_EQ(queue->queueSendState(), KNPhotoQueueItem::kStateWaiting);
}

TEST_F(PhotoQueueItemTest, StateChangesStayInsideTheQueue) {
    const auto queue = queueOf({R, R, R});
    // The change covers the given index and everything after it; index 2 of three touches one
    // photo, leaving {R, R, F}.
    queue->changPhotoStateAfterIndex(2, F);
    EXPECT_EQ(queue->sendFailedCount(), 1) << "the last photo alone";
    // 3 is the number of photos and so the first index past the end. This and the two calls below,
    // one with a negative index, must leave the list as it is.
    queue->changPhotoStateAfterIndex(3, S);
    queue->changPhotoStateAtIndex(3, S);
    queue->changPhotoStateAtIndex(-1, S);
    EXPECT_EQ(queue->excutingCount(), 0) << "indexes past the end change nothing";
    // The queue is now {R, S, F}: the photo being sent is at index 1, while the next one to send
    // is the first ready one, at index 0.
    queue->changPhotoStateAtIndex(1, S);
    EXPECT_EQ(queue->theExecutingPhoto(), queue->uploadPhotoItems[1]);
    EXPECT_EQ(queue->findPhotoWillBeSend(), queue->uploadPhotoItems[0]);
    // Applies whatever state a photo was in, so ready, sending and failed all become sent.
    queue->changeAllPhotosState(D);
    EXPECT_EQ(queue->sendSuccessPhotosArry().size(), 3u);
}

// A photo being sent comes first; without one, the state of the queue picks the photo.
TEST_F(PhotoQueueItemTest, TheThumbnailIsThePhotoSendingElseTheOneTheStateNames) {
    const struct {
        const char* name;
        std::vector<int32_t> photos;
        // Photo i has a thumbnail 20 + i wide, so 21 means the photo at index 1. Width is compared
        // because JPEG may change colours slightly but not the size.
        int width; // of the photo expected; 0 none
    } cases[] = {
        {"sending", {D, S, R}, 21},
        {"interrupted: the first failed", {D, F, F}, 21},
        {"waiting: the first", {R, R, R}, 20},
        {"failed: the first", {F, F, F}, 20},
        {"all sent: the last", {D, D, D}, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto queue = queueOf(c.photos);
        for (size_t i = 0; i < c.photos.size(); ++i) {
            writeThumbnail(*queue, i, 20 + static_cast<int>(i));
        }
        const auto image = queue->thumbnailImg();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
    }
    // The photo is there but its file is not, which has to give no picture instead of an error.
    const auto missing = queueOf({R});
    missing->cacheFolder = dir.path() / "elsewhere";
    EXPECT_FALSE(missing->thumbnailImg()) << "no file, no thumbnail";
}

// The archive is what a queue is rebuilt from after a restart, so a new field needs a line here as
// well, or its loss goes unnoticed.
TEST_F(PhotoQueueItemTest, TheArchiveKeepsEveryFieldWithTagsAndMetadataAndTimesAtSinglePrecision) {
    const auto queue = queueOf({D, F});
    queue->allImageLengthArray = {"1.20M", "0.80M"};
    queue->allFilterEffectArray = {"0", "4"};
    queue->isHighQuality = "1";
    queue->networkState = "2";
    queue->currentSendStartIndex = 1;
    queue->ServerReturnErrorMessage = "相册已满";
    // Only the first photo gets these values; the second shows that unset fields come back unset
    // and do not turn into empty text.
    auto& first = *queue->uploadPhotoItems[0];
    first.caption = "海边";
    first.albumIdStr = "3001";
    first.placeData = R"({"place_id":"p1"})";
    first.waterMarkWords = "北京 晴";
    first.waterMarkTypeLogString = R"({"other":"w3","source":"vu-ri"})";
    first.sendStateDescription = "1";
    // More digits than single precision can hold, so the loss on the way through the archive can
    // be seen.
    first.costTimeInterval = 1.123456789;
    first.photoToal = 2;
    first.tagList = base::Array{base::Value(base::Dictionary{{"target_id", base::Value(int64_t{7})}})};
    first.message = base::Dictionary{{"{GPS}", base::Value(base::Dictionary{{"Latitude", base::Value(39.9)}})}};
    // Set only to show that the picture in memory is left out of the archive.
    first.photoImage = gfx::Context::createBitmap(2, 2, true, gfx::Context::Origin::TopLeft)->image();

    // The same queue is stored twice, which shows that a list with a repeated entry still comes
    // back with two entries.
    const auto restored = KNPhotoQueueItem::unarchiveQueues(KNPhotoQueueItem::archivedQueues({queue, queue}));
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), 2u);
    const auto& back = *restored->front();
    EXPECT_EQ(back.queueId, queue->queueId);
    EXPECT_EQ(back.allImageLengthArray, queue->allImageLengthArray);
    EXPECT_EQ(back.allFilterEffectArray, queue->allFilterEffectArray);
    EXPECT_EQ(back.isHighQuality, "1");
    EXPECT_EQ(back.networkState, "2");
    EXPECT_EQ(back.currentSendStartIndex, 1);
    EXPECT_EQ(back.ServerReturnErrorMessage, "相册已满");
    EXPECT_EQ(back.sendFeedState, KNPhotoQueueItem::kFeedNotSent);
    ASSERT_EQ(back.uploadPhotoItems.size(), 2u);
    const auto& photo = *back.uploadPhotoItems[0];
    EXPECT_EQ(photo.caption, "海边");
    EXPECT_FALSE(back.uploadPhotoItems[1]->caption) << "only the first photo has a caption";
    EXPECT_EQ(photo.albumIdStr, "3001");
    EXPECT_EQ(photo.placeData, first.placeData);
    EXPECT_EQ(photo.waterMarkWords, first.waterMarkWords);
    EXPECT_EQ(photo.waterMarkTypeLogString, first.waterMarkTypeLogString);
    EXPECT_EQ(photo.sendStateDescription, "1");
    EXPECT_EQ(photo.sendTime, first.sendTime);
    EXPECT_EQ(photo.state, D);
    EXPECT_EQ(photo.photoToal, 2);
    // Equal to the value cut to a float and, by the next check, not equal to the original. Code
    // that compares the time after a restart must allow for this.
    EXPECT_EQ(photo.costTimeInterval, static_cast<double>(static_cast<float>(first.costTimeInterval)));
    EXPECT_NE(photo.costTimeInterval, first.costTimeInterval);
    EXPECT_EQ(photo.tagList, first.tagList) << "a retry after a restart tags the photo again";
    EXPECT_EQ(photo.message, first.message) << "and writes its metadata";
    EXPECT_FALSE(photo.photoImage);
    // The second photo is still second, so the order survives.
    EXPECT_EQ(back.uploadPhotoItems[1]->photoId, 1);
}

// A damaged archive gives no list at all, which differs from a list that is readable but has gaps.
TEST_F(PhotoQueueItemTest, DamagedArchivesReadAsNothing) {
    // The whole archive is read first; otherwise the failure of its first half would prove
    // nothing.
    const base::Bytes good = KNPhotoQueueItem::archivedQueues({queueOf({R})});
    EXPECT_TRUE(KNPhotoQueueItem::unarchiveQueues(good));
    EXPECT_FALSE(KNPhotoQueueItem::unarchiveQueues(base::Bytes{}));
    EXPECT_FALSE(KNPhotoQueueItem::unarchiveQueues(std::span(good).first(good.size() / 2)));
    // A root that is no list of queues.
    EXPECT_FALSE(KNPhotoQueueItem::unarchiveQueues(base::KeyedArchiver::archivedData(base::Value("x"))));
    // A queue that has only its class and id is still accepted. The missing photos read as an
    // empty list, and such a queue counts as failed.
    const auto noPhotos = KNPhotoQueueItem::unarchiveQueues(
        base::KeyedArchiver::archivedData(base::Value(base::Array{base::Value(base::Dictionary{
            {"$class", base::Value("KNPhotoQueueItem")}, {"queueId", base::Value(int64_t{5})}})})));
    ASSERT_TRUE(noPhotos);
    ASSERT_EQ(noPhotos->size(), 1u);
    EXPECT_EQ(noPhotos->front()->allPhotosCount(), 0);
    EXPECT_EQ(noPhotos->front()->queueSendState(), KNPhotoQueueItem::kStateFailed) << "a queue without photos";
}

// Clearing deletes files by names kept in the photo records, so a name must not be able to lead
// out of the cache folder.
TEST_F(PhotoQueueItemTest, ClearingRemovesThePhotoFilesAndNothingOutsideTheCache) {
    const auto queue = queueOf({D, F});
    // Each photo has two files, the thumbnail and the full picture under its own name, and both
    // have to go.
    for (size_t i = 0; i < 2; ++i) {
        writeThumbnail(*queue, i, 20);
        ASSERT_TRUE(base::AtomicFile::write(dir.path() / queue->uploadPhotoItems[i]->photoName, "jpeg"));
    }
    testsupport::TempDir outside;
    ASSERT_TRUE(base::AtomicFile::write(outside.path() / "keep", "x"));
    auto stray = std::make_shared<KNUploadPhotoItem>();
    // The name climbs out of the cache folder and into a neighbouring temporary one.
    stray->photoName = "../" + outside.path().filename().string() + "/keep";
    queue->uploadPhotoItems.push_back(stray);
    // A name that leaves the folder gets an empty path, so code using this path must treat empty
    // as no file.
    EXPECT_TRUE(queue->thumbnailImagePathForPhotoItem(*stray).empty());

    queue->clearTheQueue();
    EXPECT_EQ(queue->allPhotosCount(), 0);
    // The folder itself stays, with nothing left in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // The stray photo was removed from the queue like the others, but the file it pointed to is
    // still there.
    EXPECT_TRUE(std::filesystem::exists(outside.path() / "keep"));
}

} // namespace
