// Arbitrary bytes as the photo upload manager's archive "KQueueItems", which a crash or another program may have
// left anything in: as a whole file, and as the payload behind a valid header (so that mutations get past the
// checksum to the decoder). Reading gives a list of queues or nothing; what it accepts works out its state,
// progress and photos without a crash, stays in range, and archives again to the same list.
#include "KNClasses/Floors/PhotosShared/KNPhotoQueueItem.h"

#include "fuzz/FramedPayload.h"
#include "platform/base/ValueCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

void readAndCheck(std::span<const uint8_t> bytes) {
    auto queues = KNPhotoQueueItem::unarchiveQueues(bytes);
    if (!queues) {
        return;
    }
    const base::Bytes again = KNPhotoQueueItem::archivedQueues(*queues);
    for (const auto& queue : *queues) {
        queue->cacheFolder = "cache";
        const int32_t state = queue->queueSendState();
        check(state >= KNPhotoQueueItem::kStateAllSent && state <= KNPhotoQueueItem::kStateWaiting);
        const double progress = queue->currentProgress();
        check(progress > 0 && progress <= 1);
        check(queue->sendSuccessCount() + queue->sendFailedCount() <= queue->allPhotosCount());
        if (const auto photo = queue->findPhotoWillBeSend()) {
            check(photo->state == KNUploadPhotoItem::kReady);
        }
        // No name read from the archive may lead out of the cache.
        for (const auto& photo : queue->uploadPhotoItems) {
            const auto path = queue->thumbnailImagePathForPhotoItem(*photo);
            check(path.empty() || path.parent_path() == "cache");
        }
    }
    const auto reread = KNPhotoQueueItem::unarchiveQueues(again);
    check(reread && reread->size() == queues->size());
    check(KNPhotoQueueItem::archivedQueues(*reread) == again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAndCheck(std::span(data, size));
    readAndCheck(fuzzsupport::framed(data, size));
    return 0;
}
