/*
 * Holds the state logic and the stored form of a multi-photo publish. Each photo moves between
 * ready, sending, sent and failed, and the queue's overall state, progress and thumbnail are
 * computed from those states on demand. Asking for the overall state can itself change the photos,
 * because a queue left half sent for too long is failed whole. For storage, the encodeWithCoder
 * methods write keyed values and the registrations rebuild the objects under the same keys, so a
 * key must change on both sides together.
 */
#include "KNClasses/Floors/PhotosShared/KNPhotoQueueItem.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"

#include "platform/base/Clock.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Six decimals, as in "1700000000.500000"; queueSendState reads such a text back in whole seconds
// to judge a queue's age.
std::string knQueueNow() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", base::Clock::currentNow());
    return text;
}

base::Value knQueueTexts(const std::vector<std::string>& texts) {
    base::Array array;
    for (const auto& text : texts) {
        array.push_back(base::Value(text));
    }
    return base::Value(std::move(array));
}

// An entry that is no text becomes empty instead of being skipped, because these lists are matched
// to the photos by position and a gap would shift the later entries.
std::vector<std::string> knQueueTextsOf(const base::Value& value) {
    std::vector<std::string> texts;
    for (const base::Value& item : value.asArray()) {
        texts.emplace_back(item.asString().value_or(""));
    }
    return texts;
}

// The name has to equal what archiveClassName returns, since that ties a stored object to this
// function. photoImage is not stored, so a photo read back has none.
const base::ArchiveRegistration knUploadPhotoRegistration("KNUploadPhotoItem", [](base::KeyedUnarchiver& coder) {
    auto photo = std::make_shared<KNUploadPhotoItem>();
    photo->photoName = coder.decodeStringForKey("photoName").value_or("");
    photo->sendTime = coder.decodeStringForKey("sendTime").value_or("");
    photo->queueId = coder.decodeInt64ForKey("queueId");
    photo->photoId = static_cast<int32_t>(coder.decodeInt64ForKey("photoId"));
    photo->state = static_cast<int32_t>(coder.decodeInt64ForKey("state"));
    photo->photoToal = static_cast<int32_t>(coder.decodeInt64ForKey("photoToal"));
    // Stays unset when the key is missing, unlike the texts around it; the encoder leaves the key
    // out for a photo without a caption.
    photo->caption = coder.decodeStringForKey("caption");
    photo->albumIdStr = coder.decodeStringForKey("albumIdStr").value_or("");
    photo->placeData = coder.decodeStringForKey("placeData").value_or("");
    photo->costTimeInterval = static_cast<float>(coder.decodeDoubleForKey("costTimeInterval"));
    photo->sendStateDescription = coder.decodeStringForKey("sendStateDescription").value_or("");
    photo->waterMarkWords = coder.decodeStringForKey("waterMarkWords").value_or("");
    photo->waterMarkTypeLogString = coder.decodeStringForKey("waterMarkTypeLogString").value_or("");
    const base::Value message = coder.decodeValueForKey("message");
    if (message.isDictionary()) {
        photo->message = message.asDictionary();
    }
    const base::Value tags = coder.decodeValueForKey("tagList");
    if (tags.isArray()) {
        photo->tagList = tags.asArray().toArray();
    }
    return photo;
});

// cacheFolder and totalUploadCount are not stored. Until the owner sets the folder again,
// clearTheQueue removes no files and thumbnailImagePathForPhotoItem gives an empty path.
const base::ArchiveRegistration knPhotoQueueRegistration("KNPhotoQueueItem", [](base::KeyedUnarchiver& coder) {
    auto queue = std::make_shared<KNPhotoQueueItem>(coder.decodeInt64ForKey("queueId"));
    queue->uploadPhotoItems = coder.decodeObjectsForKey<KNUploadPhotoItem>("uploadPhotoItems");
    queue->ServerReturnErrorMessage = coder.decodeStringForKey("ServerReturnErrorMessage").value_or("");
    queue->sendFeedState = static_cast<int32_t>(coder.decodeInt64ForKey("sendFeedState"));
    // "queueSendState" is stored for readers of old; the state is always worked out again.
    queue->allImageLengthArray = knQueueTextsOf(coder.decodeValueForKey("allImageLengthArray"));
    queue->allFilterEffectArray = knQueueTextsOf(coder.decodeValueForKey("allFilterEffectArray"));
    queue->isHighQuality = coder.decodeStringForKey("isHighQuality").value_or("");
    queue->currentSendStartIndex = static_cast<int32_t>(coder.decodeInt64ForKey("currentSendStartIndex"));
    queue->networkState = coder.decodeStringForKey("networkState").value_or("");
    queue->isFinished = coder.decodeBoolForKey("isFinished");
    return queue;
});

} // namespace

void KNUploadPhotoItem::encodeWithCoder(base::KeyedArchiver& coder) const {
    coder.encodeString(photoName, "photoName");
    coder.encodeString(sendTime, "sendTime");
    coder.encodeInt64(queueId, "queueId");
    coder.encodeInt64(photoId, "photoId");
    coder.encodeInt64(state, "state");
    coder.encodeInt64(photoToal, "photoToal");
    if (caption) {
        coder.encodeString(*caption, "caption");
    }
    coder.encodeString(albumIdStr, "albumIdStr");
    coder.encodeString(placeData, "placeData");
    coder.encodeDouble(static_cast<float>(costTimeInterval), "costTimeInterval");
    coder.encodeString(sendStateDescription, "sendStateDescription");
    coder.encodeString(waterMarkWords, "waterMarkWords");
    coder.encodeString(waterMarkTypeLogString, "waterMarkTypeLogString");
    if (!message.empty()) {
        coder.encodeValue(base::Value(message), "message");
    }
    if (!tagList.empty()) {
        coder.encodeValue(base::Value(tagList), "tagList");
    }
}

// Const by signature, yet encoding may change the photos through queueSendState. Archiving a
// shared list therefore needs the same protection as changing it; the manager does it while
// holding its list lock.
void KNPhotoQueueItem::encodeWithCoder(base::KeyedArchiver& coder) const {
    // First: working the state out may fail an old interrupted queue's photos, which the archive then keeps.
    coder.encodeInt64(const_cast<KNPhotoQueueItem*>(this)->queueSendState(), "queueSendState");
    coder.encodeObjects(uploadPhotoItems, "uploadPhotoItems");
    coder.encodeString(ServerReturnErrorMessage, "ServerReturnErrorMessage");
    coder.encodeInt64(queueId, "queueId");
    coder.encodeInt64(sendFeedState, "sendFeedState");
    if (!allImageLengthArray.empty()) {
        coder.encodeValue(knQueueTexts(allImageLengthArray), "allImageLengthArray");
    }
    if (!allFilterEffectArray.empty()) {
        coder.encodeValue(knQueueTexts(allFilterEffectArray), "allFilterEffectArray");
    }
    coder.encodeString(isHighQuality, "isHighQuality");
    coder.encodeInt64(currentSendStartIndex, "currentSendStartIndex");
    coder.encodeString(networkState, "networkState");
    if (isFinished) {
        coder.encodeBool(true, "isFinished");
    }
}

base::Bytes KNPhotoQueueItem::archivedQueues(const std::vector<KNPhotoQueueItemPtr>& queues) {
    base::Array items;
    for (const auto& queue : queues) {
        if (queue) {
            items.push_back(base::KeyedArchiver::encodedValue(*queue));
        }
    }
    return base::KeyedArchiver::archivedData(base::Value(std::move(items)));
}

base::Result<std::vector<KNPhotoQueueItemPtr>> KNPhotoQueueItem::unarchiveQueues(std::span<const uint8_t> data) {
    const auto root = base::KeyedUnarchiver::unarchiveValueWithData(data);
    if (!root) {
        return base::fail(root.error());
    }
    if (!root->isArray()) {
        return base::fail(base::kFormatDomain, 0, "photo queues: not a list");
    }
    std::vector<KNPhotoQueueItemPtr> queues;
    for (const base::Value& item : root->asArray()) {
        auto queue = std::dynamic_pointer_cast<KNPhotoQueueItem>(base::KeyedUnarchiver::decodeObject(item));
        // All or nothing: one entry of another class fails the whole list, and the queues decoded
        // before it are dropped too.
        if (!queue) {
            return base::fail(base::kFormatDomain, 0, "photo queues: an entry that is no queue");
        }
        queues.push_back(std::move(queue));
    }
    return queues;
}

// Dereferences each photo without a check, as the other loops over uploadPhotoItems do, so the
// list must hold no null pointers.
int32_t KNPhotoQueueItem::countIn(int32_t state) const {
    return static_cast<int32_t>(
        std::count_if(uploadPhotoItems.begin(), uploadPhotoItems.end(),
                      [state](const KNUploadPhotoItemPtr& photo) { return photo->state == state; }));
}

// Keeps the queue's order, on which the callers that take the first or last photo depend. The
// photos are shared, so a change made through the result shows in the queue.
std::vector<KNUploadPhotoItemPtr> KNPhotoQueueItem::photosIn(int32_t state) const {
    std::vector<KNUploadPhotoItemPtr> photos;
    std::copy_if(uploadPhotoItems.begin(), uploadPhotoItems.end(), std::back_inserter(photos),
                 [state](const KNUploadPhotoItemPtr& photo) { return photo->state == state; });
    return photos;
}

KNUploadPhotoItemPtr KNPhotoQueueItem::theExecutingPhoto() const {
    const auto photos = photosIn(KNUploadPhotoItem::kSending);
    return photos.empty() ? nullptr : photos.front();
}

std::optional<std::string> KNPhotoQueueItem::albumIdStr() const {
    return uploadPhotoItems.empty() ? std::nullopt : std::optional(uploadPhotoItems.front()->albumIdStr);
}

std::optional<std::string> KNPhotoQueueItem::queueSendTime() const {
    return uploadPhotoItems.empty() ? std::nullopt : std::optional(uploadPhotoItems.front()->sendTime);
}

// The order of the tests decides. An empty queue has 0 failed of 0 and comes out as failed before
// the all-sent test could match it. One failed, one sent and one ready photo are not interrupted
// yet, since the ready one can still go: they give waiting.
int32_t KNPhotoQueueItem::queueSendState() {
    const int32_t count = allPhotosCount();
    const int32_t sent = sendSuccessCount();
    const int32_t failed = sendFailedCount();
    const int32_t ready = countIn(KNUploadPhotoItem::kReady);
    if (failed == count) {
        return kStateFailed;
    }
    if (failed > 0 && sent > 0 && ready == 0) {
        // With a first send time of 1000000 the queue is still interrupted at 1086399 and fails at
        // 1086400, when the difference is no longer below 86400.
        const auto now = static_cast<int64_t>(base::Clock::currentNow());
        if (now - base::text::longLongValue(queueSendTime().value_or("")) < kInterruptedLifetime) {
            return kStateInterrupted;
        }
        // Too old to go on: a retry sends every photo again.
        changeAllPhotosState(KNUploadPhotoItem::kFailed);
        return kStateFailed;
    }
    if (sent == count) {
        return sendFeedState == kFeedNotSent  ? kStateSending
               : sendFeedState == kFeedFailed ? kStateInterrupted
                                              : kStateAllSent;
    }
    return countIn(KNUploadPhotoItem::kSending) > 0 ? kStateSending : kStateWaiting;
}

// One sent of four gives 0.25. The test for zero also keeps an empty queue from dividing by zero.
double KNPhotoQueueItem::currentProgress() const {
    const int32_t sent = sendSuccessCount();
    return sent == 0 ? 0.01 : static_cast<double>(sent) / allPhotosCount();
}

// The photo being sent is preferred, then one chosen by the queue's state. A queue with everything
// sent shows its last photo, even when its closing call failed and it counts as interrupted
// without having a failed photo.
gfx::ImagePtr KNPhotoQueueItem::thumbnailImg() {
    KNUploadPhotoItemPtr chosen = theExecutingPhoto();
    if (!chosen) {
        // Asked before the photo lists are gathered, because it may turn sent photos to failed and
        // earlier lists would no longer fit the state.
        const int32_t state = queueSendState();
        const auto failed = sendFaiedPhotosArry();
        if (state == kStateInterrupted && !failed.empty()) {
            chosen = failed.front();
        }
        if ((state == kStateFailed || state == kStateWaiting) && !uploadPhotoItems.empty()) {
            chosen = uploadPhotoItems.front();
        }
        const auto sent = sendSuccessPhotosArry();
        if (!sent.empty() && static_cast<int32_t>(sent.size()) == allPhotosCount()) {
            chosen = sent.back();
        }
    }
    const auto path = chosen ? thumbnailImagePathForPhotoItem(*chosen) : std::filesystem::path();
    return !path.empty() ? KNImagePickerCachManager::imageForCachedFilePath(path) : nullptr;
}

// The id is the position in the list: in a queue of three, 2 gives the last photo, while 3 and -1
// give null.
KNUploadPhotoItemPtr KNPhotoQueueItem::getPhoteItemWithPhotoId(int32_t photoId) const {
    return photoId >= 0 && photoId < allPhotosCount() ? uploadPhotoItems[static_cast<size_t>(photoId)] : nullptr;
}

KNUploadPhotoItemPtr KNPhotoQueueItem::findPhotoWillBeSend() const {
    const auto ready = theReadyPhotosArry();
    return ready.empty() ? nullptr : ready.front();
}

void KNPhotoQueueItem::changPhotoStateAtIndex(int32_t index, int32_t state) {
    if (const auto photo = getPhoteItemWithPhotoId(index)) {
        photo->state = state;
    }
}

// Starts at the index itself and overwrites sent photos too: index 2 of four changes 2 and 3. A
// negative index counts as 0, and one past the end changes nothing.
void KNPhotoQueueItem::changPhotoStateAfterIndex(int32_t index, int32_t state) {
    for (int32_t i = std::max(index, 0); i < allPhotosCount(); ++i) {
        uploadPhotoItems[static_cast<size_t>(i)]->state = state;
    }
}

void KNPhotoQueueItem::changeAllPhotosState(int32_t state) {
    changPhotoStateAfterIndex(0, state);
}

// Sent photos keep their state and time, so a retry uploads what is missing. The clock is read
// once, giving the retried photos one common time.
void KNPhotoQueueItem::retrySendTheQueue() {
    const std::string now = knQueueNow();
    for (const auto& photo : uploadPhotoItems) {
        if (photo->state == KNUploadPhotoItem::kFailed) {
            photo->state = KNUploadPhotoItem::kReady;
            photo->sendTime = now;
        }
    }
}

void KNPhotoQueueItem::stopWhatWasUnderWay() {
    for (const auto& photo : uploadPhotoItems) {
        if (photo->state != KNUploadPhotoItem::kSent) {
            photo->state = KNUploadPhotoItem::kFailed;
        }
    }
    // The count must be above zero, since 0 sent of 0 would otherwise pass as all sent and mark an
    // empty queue's closing call as failed.
    if (allPhotosCount() > 0 && sendSuccessCount() == allPhotosCount() && sendFeedState == kFeedNotSent) {
        sendFeedState = kFeedFailed;
    }
}

// Accepts "a.jpg" but not "", "..", "../a.jpg" or "/a.jpg". A slash could lead out of the folder,
// and joining a path with an absolute one drops the folder altogether; a NUL would end the name
// early in a system call.
bool KNPhotoQueueItem::isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The files go before the list is emptied because their paths are formed from the items. Without a
// cache folder the list is emptied but the files stay, so the folder must be set first.
void KNPhotoQueueItem::clearTheQueue() {
    for (const auto& photo : uploadPhotoItems) {
        // A damaged archive must not reach files outside the cache.
        if (isPlainFileName(photo->photoName) && !cacheFolder.empty()) {
            KNImagePickerCachManager::removeImageForFilePath(cacheFolder / photo->photoName);
            KNImagePickerCachManager::removeImageForFilePath(thumbnailImagePathForPhotoItem(*photo));
        }
    }
    uploadPhotoItems.clear();
}

std::filesystem::path KNPhotoQueueItem::thumbnailImagePathForPhotoItem(const KNUploadPhotoItem& photo) const {
    if (!isPlainFileName(photo.photoName) || cacheFolder.empty()) {
        return {};
    }
    return cacheFolder / (std::string(kThumbnailPrefix) + photo.photoName);
}
