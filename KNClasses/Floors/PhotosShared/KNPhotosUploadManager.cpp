/*
 * Keeps the signed-in member's photo queues, uploads them one photo at a time and closes each
 * fully sent queue with a feed call. A new queue is stored before addPhotoToSendQueue picks the
 * next piece of work; the send queue's reports then come back by queue id and photo id, change the
 * states and call addPhotoToSendQueue again. isUploadingPhoto_ is held from that pick until a
 * report gives it back, so a path that ends an upload must clear it or nothing more goes out.
 * Stored lists are snapshots taken under listLock_ and written in order on one serial queue.
 */
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/Error.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string knUploadNow() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", base::Clock::currentNow());
    return text;
}

// One queue for the whole process, not one per manager. Being serial, it lets a later snapshot
// overwrite an earlier one and not the other way round, and lets a new manager wait for the writes
// of the one before it.
const base::DispatchQueue& knUploadSaveQueue() {
    static const base::DispatchQueue queue = base::DispatchQueue::createSerial("KNPhotosUploadManager.save");
    return queue;
}

std::string knUploadText(const base::Value& value, std::string_view key) {
    return std::string(value.find(key).asString().value_or(""));
}

std::vector<std::string> knUploadTexts(const base::Value& value) {
    std::vector<std::string> texts;
    for (const base::Value& item : value.asArray()) {
        texts.emplace_back(item.asString().value_or(""));
    }
    return texts;
}

base::ObserverToken& knUploadLoginObserver() {
    static base::NoDestructor<base::ObserverToken> token;
    static const base::ResetRegistry::Registration reset("KNPhotosUploadManager login observer",
                                                         [] { token->reset(); });
    return *token;
}

} // namespace

KNPhotosUploadManager::KNPhotosUploadManager(std::optional<int64_t> memberId, std::filesystem::path memberFolder,
                                             std::filesystem::path cacheFolder)
    : memberId_(memberId), memberFolder_(std::move(memberFolder)), cacheFolder_(std::move(cacheFolder)) {
    queues_ = readQueuesFromDisk();
    // Raises the last id to the highest stored one, so that newQueueId goes on above it even if
    // the clock has been set back since.
    for (const auto& queue : queues_) {
        lastQueueId_ = std::max(lastQueueId_, queue->queueId);
    }
}

// With nobody signed in, the manager has no member and empty folders: it reads and stores nothing.
// Once a member is known it is replaced, since an unset memberId_ differs from a set one. While
// nobody is signed in, an existing manager is left in place.
std::shared_ptr<KNPhotosUploadManager> KNPhotosUploadManager::sharedInstance() {
    const auto user = KCMainUser::sharedInstance();
    const bool signedIn = user->checkLoginInfo();
    const std::optional<int64_t> member = signedIn ? std::optional<int64_t>(user->userId()) : std::nullopt;
    // A manager made before the member was known, or for another member, gives way.
    if (const auto current = base::SharedInstance<KNPhotosUploadManager>::peek();
        current && member && current->memberId_ != member) {
        current->destory();
    }
    // Tells whether this call created the manager, so that installing it and taking over the old
    // file happen once per manager and not on each access.
    bool made = false;
    auto manager = base::SharedInstance<KNPhotosUploadManager>::get([&] {
        made = true;
        return std::make_shared<KNPhotosUploadManager>(
            member, signedIn ? user->userDocumentPath() : std::filesystem::path(),
            signedIn ? KNImagePickerCachManager::cacheFolder() : std::filesystem::path());
    });
    if (made) {
        KCPhotosUploadManager::install(manager);
        // Queues read back from the old file go into the archive at once, and the old file is gone.
        if (manager->memberId_ && std::filesystem::exists(manager->memberFolder_ / kOldQueuesFileName)) {
            manager->saveItemsToDisk();
            (void)base::FileManager::remove(manager->memberFolder_ / kOldQueuesFileName);
        }
    }
    return manager;
}

void KNPhotosUploadManager::installForMembers() {
    base::assertMainThread();
    knUploadLoginObserver() = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationUserLoginSuccess, [](const base::Notification&) { sharedInstance(); });
    // Covers a member who is signed in already, for whom no login notification may come; later
    // logins go through the observer.
    sharedInstance();
}

void KNPhotosUploadManager::resetForTesting() {
    const auto manager = base::SharedInstance<KNPhotosUploadManager>::take();
    // Uninstalls the current manager only if it is the one taken here. The wait at the end keeps a
    // pending write from landing after the reset.
    if (manager && KCPhotosUploadManager::current() == manager) {
        KCPhotosUploadManager::install(nullptr);
    }
    waitForSaves();
}

// An empty block run synchronously on the serial queue returns after the writes queued before it
// have finished. Called from a block on that same queue it would wait for itself.
void KNPhotosUploadManager::waitForSaves() {
    knUploadSaveQueue().sync([] {});
}

// The save comes first because it takes its snapshot at once; after the clearing it would store an
// empty list. The caller has to hold a reference of its own, as sharedInstance does with current,
// since the shared one is given up here.
void KNPhotosUploadManager::destory() {
    saveItemsToDisk();
    {
        std::lock_guard lock(listLock_);
        queues_.clear();
        feedCalls_.clear();
    }
    isUploadingPhoto_ = false;
    // Compared first, so that a manager which has already taken this one's place is not thrown out
    // in its stead.
    if (base::SharedInstance<KNPhotosUploadManager>::peek().get() == this) {
        base::SharedInstance<KNPhotosUploadManager>::take();
    }
    if (KCPhotosUploadManager::current().get() == this) {
        KCPhotosUploadManager::install(nullptr);
    }
}

// --- The list

std::vector<KNPhotoQueueItemPtr> KNPhotosUploadManager::uploadPhotosQueues() const {
    std::lock_guard lock(listLock_);
    // A copy of the list, which the caller can walk without the lock. The queues in it are shared,
    // so their photos still change under the caller.
    return queues_;
}

// Takes listLock_ itself and is also reached through newQueueId and ifSendFeed while
// addPhotosToUpload and addPhotoToSendQueue hold it, so the lock has to be re-entrant. The
// returned pointer keeps a queue usable after it has left the list.
KNPhotoQueueItemPtr KNPhotosUploadManager::getQueueWithQueueId(int64_t queueId) const {
    std::lock_guard lock(listLock_);
    const auto found = std::find_if(queues_.begin(), queues_.end(),
                                    [queueId](const KNPhotoQueueItemPtr& queue) { return queue->queueId == queueId; });
    return found == queues_.end() ? nullptr : *found;
}

KNUploadPhotoItemPtr KNPhotosUploadManager::photoOf(int64_t queueId, int32_t photoId) const {
    const auto queue = getQueueWithQueueId(queueId);
    return queue ? queue->getPhoteItemWithPhotoId(photoId) : nullptr;
}

void KNPhotosUploadManager::statusChanged() const {
    base::NotificationCenter::defaultCenter().post(kMainSendQueueStatusChanged);
}

// --- Storing

std::vector<KNPhotoQueueItemPtr> KNPhotosUploadManager::readQueuesFromDisk() const {
    std::vector<KNPhotoQueueItemPtr> queues;
    if (!memberId_ || memberFolder_.empty()) {
        return queues;
    }
    // The last manager of this member may still be writing; what a killed one was writing is gone for good.
    waitForSaves();
    base::AtomicFile::removeLeftovers(memberFolder_ / kArchiveName);
    // A missing file and an archive that cannot be decoded both leave the list empty; neither is
    // reported to the caller.
    if (const auto data = base::AtomicFile::read(memberFolder_ / kArchiveName)) {
        queues = KNPhotoQueueItem::unarchiveQueues(*data).value_or(std::vector<KNPhotoQueueItemPtr>());
    }
    for (auto& old : readOldQueues(memberFolder_ / kOldQueuesFileName)) {
        // The archived copy wins over an old one with the same id. Two queues under one id would
        // break the lookup by id, which returns the first it meets.
        const bool known = std::any_of(queues.begin(), queues.end(), [&old](const KNPhotoQueueItemPtr& queue) {
            return queue->queueId == old->queueId;
        });
        if (!known) {
            queues.push_back(std::move(old));
        }
    }
    for (const auto& queue : queues) {
        // Has to be set before clearTheQueue below, which leaves the files alone while the folder
        // is empty.
        queue->cacheFolder = cacheFolder_;
        if (queue->isFinished) {
            // Published or deleted, and stopped before its files went.
            queue->clearTheQueue();
            continue;
        }
        // Whatever was under way when the client stopped goes again only when the member says so, and then
        // only what the server did not acknowledge.
        const int32_t state = queue->queueSendState();
        if (state == KNPhotoQueueItem::kStateSending || state == KNPhotoQueueItem::kStateWaiting) {
            queue->stopWhatWasUnderWay();
        }
    }
    std::erase_if(queues, [](const KNPhotoQueueItemPtr& queue) { return queue->isFinished; });
    return queues;
}

// Turns the old JSON list into queues. A file that is missing or no list gives none, and an entry
// without an id or without photos is skipped while the rest still load.
std::vector<KNPhotoQueueItemPtr> KNPhotosUploadManager::readOldQueues(const std::filesystem::path& file) const {
    std::vector<KNPhotoQueueItemPtr> queues;
    const auto bytes = base::AtomicFile::read(file);
    if (!bytes) {
        return queues;
    }
    const auto parsed = base::Json::read(*bytes);
    if (!parsed || !parsed->isArray()) {
        return queues;
    }
    for (const base::Value& stored : parsed->asArray()) {
        const int64_t queueId = stored.find("queueId").asInt64().value_or(0);
        const base::Value& photos = stored.find("photos");
        if (queueId == 0 || !photos.isArray() || photos.size() == 0) {
            continue;
        }
        auto queue = std::make_shared<KNPhotoQueueItem>(queueId);
        queue->allImageLengthArray = knUploadTexts(stored.find("allImageLengthArray"));
        queue->allFilterEffectArray = knUploadTexts(stored.find("allFilterEffectArray"));
        queue->isHighQuality = knUploadText(stored, "isHighQuality");
        queue->networkState = knUploadText(stored, "networkState");
        const std::string sendTime = knUploadText(stored, "queueSendTime");
        for (const base::Value& one : photos.asArray()) {
            auto photo = std::make_shared<KNUploadPhotoItem>();
            photo->photoName = knUploadText(one, "photoName");
            photo->queueId = queueId;
            // The number of photos added so far, so ids run 0, 1, 2 and match the positions that
            // getPhoteItemWithPhotoId expects.
            photo->photoId = static_cast<int32_t>(queue->uploadPhotoItems.size());
            photo->photoToal = static_cast<int32_t>(photos.size());
            photo->sendTime = sendTime;
            if (one.find("info").isDictionary()) {
                photo->message = one.find("info").asDictionary();
            }
            if (photo->photoId == 0) {
                photo->caption = knUploadText(one, "caption");
            }
            photo->placeData = knUploadText(one, "placeData");
            photo->albumIdStr = knUploadText(one, "albumIdStr");
            if (one.find("tagList").isArray()) {
                photo->tagList = one.find("tagList").asArray().toArray();
            }
            photo->waterMarkWords = knUploadText(one, "waterMarkWords");
            photo->waterMarkTypeLogString = knUploadText(one, "waterMarkTypeLogString");
            // A stored 3 stays sent; 1, 2, 4 or no state at all become failed, so nothing from the
            // old file starts by itself.
            photo->state = one.find("state").asInt64().value_or(0) == KNUploadPhotoItem::kSent
                               ? KNUploadPhotoItem::kSent
                               : KNUploadPhotoItem::kFailed;
            queue->uploadPhotoItems.push_back(std::move(photo));
        }
        // Without this mark the feed state stays not sent. A queue whose photos all arrived then
        // counts as sending, and stopWhatWasUnderWay, called by readQueuesFromDisk, turns its
        // closing call to failed as well.
        if (stored.find("feedFailed").asBool().value_or(false)) {
            queue->sendFeedState = KNPhotoQueueItem::kFeedFailed;
        }
        queues.push_back(std::move(queue));
    }
    return queues;
}

// The callback runs later on the main queue, and it runs also when the write failed or when there
// is no member to store for. It therefore means that the attempt is over, not that the data is on
// disk.
void KNPhotosUploadManager::saveItemsToDisk(std::function<void()> written) {
    if (!memberId_ || memberFolder_.empty()) {
        if (written) {
            base::mainQueue().async(std::move(written));
        }
        return;
    }
    // The path and the list as they stand now: at sign-out the write runs after the member is gone.
    base::Bytes data;
    {
        std::lock_guard lock(listLock_);
        // Queues in finishing_ have left the list but still have files to remove. Leaving them out
        // here would let any save in between drop the record that a later start needs to clean up.
        std::vector<KNPhotoQueueItemPtr> kept = queues_;
        kept.insert(kept.end(), finishing_.begin(), finishing_.end());
        data = KNPhotoQueueItem::archivedQueues(kept);
    }
    knUploadSaveQueue().async(
        [file = memberFolder_ / kArchiveName, data = std::move(data), written = std::move(written)]() mutable {
            if (auto saved = base::AtomicFile::write(file, data); !saved) {
                base::log(base::LogLevel::Error, "photo queues: " + saved.error().toString());
            }
            if (written) {
                base::mainQueue().async(std::move(written));
            }
        });
}

// Takes the queue through three stages: in queues_, then in finishing_ and stored with isFinished
// set, then in neither. The move happens under one lock, so no snapshot misses the queue. After
// the first write its files go, a second save drops the record, and then runs once that save is
// queued, not once it is written. The callback holds the queue itself, as the list no longer does.
void KNPhotosUploadManager::forgetQueue(const KNPhotoQueueItemPtr& queue, std::function<void()> then) {
    {
        std::lock_guard lock(listLock_);
        std::erase(queues_, queue);
        queue->isFinished = true;
        finishing_.push_back(queue);
    }
    // The archive says the queue is done before its files go: a kill in between must neither bring back a
    // published queue as failed nor leave its files to nobody.
    saveItemsToDisk(base::bindWeak(this, [queue, then = std::move(then)](KNPhotosUploadManager& self) {
        queue->clearTheQueue();
        {
            std::lock_guard lock(self.listLock_);
            std::erase(self.finishing_, queue);
        }
        self.saveItemsToDisk();
        if (then) {
            then();
        }
    }));
}

int64_t KNPhotosUploadManager::newQueueId() {
    // The server takes each photo once by its queue id and position, so an id must never come back, not even
    // after its queue was published and a new start came within the same second: microseconds, always rising.
    auto id = static_cast<int64_t>(std::floor(base::Clock::currentNow() * 1e6));
    // A second call within the same microsecond gets the next number up, and so does a call after
    // the clock was set back.
    id = std::max(id, lastQueueId_ + 1);
    while (getQueueWithQueueId(id)) {
        ++id;
    }
    lastQueueId_ = id;
    return id;
}

// --- Making a queue

int64_t KNPhotosUploadManager::addPhotosToUpload(const std::vector<std::string>& photoNames,
                                                 const std::optional<std::string>& caption,
                                                 const std::optional<std::string>& albumId,
                                                 const std::vector<base::Dictionary>& photoExifs,
                                                 const std::vector<std::string>& waterMarkWords,
                                                 const std::vector<std::string>& waterMarkTypeLogs,
                                                 const std::vector<base::Array>& tagList) {
    const std::string sendTime = knUploadNow();
    int64_t queueId = 0;
    // Without names no queue is made and the id returned is 0; the save and the feeding below
    // still run.
    if (!photoNames.empty()) {
        std::lock_guard lock(listLock_);
        queueId = newQueueId();
        auto queue = std::make_shared<KNPhotoQueueItem>(queueId);
        queue->cacheFolder = cacheFolder_;
        for (size_t i = 0; i < photoNames.size(); ++i) {
            auto photo = std::make_shared<KNUploadPhotoItem>();
            photo->sendTime = sendTime;
            photo->queueId = queueId;
            photo->photoId = static_cast<int32_t>(i);
            // The lists beside photoNames may be shorter than it. With three names and one
            // dictionary, the second and third photo get an empty one instead of a read past the
            // end.
            const base::Dictionary info = i < photoExifs.size() ? photoExifs[i] : base::Dictionary();
            if (i == 0) {
                photo->caption = caption.value_or("");
                if (const auto place = info.find("place_data").asString()) {
                    photo->placeData = std::string(*place);
                }
            }
            photo->message = info;
            // A single space stands for no album and goes to the server as it is; sendFeedSuccess
            // trims it to empty and then names no album in its notification.
            photo->albumIdStr = albumId.value_or(" ");
            if (photo->placeData.empty()) {
                photo->placeData = " ";
            }
            photo->state = KNUploadPhotoItem::kReady;
            photo->photoName = photoNames[i];
            photo->photoToal = static_cast<int32_t>(photoNames.size());
            if (i < tagList.size()) {
                photo->tagList = tagList[i];
            }
            if (i < waterMarkWords.size() && !waterMarkWords[i].empty()) {
                photo->waterMarkWords = waterMarkWords[i];
            }
            if (i < waterMarkTypeLogs.size() && !waterMarkTypeLogs[i].empty()) {
                photo->waterMarkTypeLogString = base::Json::write(base::Value(
                    base::Dictionary{{"source", base::Value("vu-ri")}, {"other", base::Value(waterMarkTypeLogs[i])}}));
            }
            queue->uploadPhotoItems.push_back(std::move(photo));
        }
        queues_.push_back(std::move(queue));
    }
    // On disk before its first photo goes, so that a photo the server holds belongs to a queue the client
    // knows. The publisher calls from its own queue, which may wait for the write.
    saveItemsToDisk();
    waitForSaves();
    // Called from the publisher's thread this only posts to the main queue, so the new id is
    // usually returned before the upload starts.
    addPhotoToSendQueue();
    return queueId;
}

// --- Feeding the send queue

void KNPhotosUploadManager::addPhotoToSendQueue() {
    // Feeding runs on the main thread. The posted block holds a weak reference, so a manager
    // destroyed in the meantime is neither kept alive nor touched.
    if (!base::isMainThread()) {
        base::mainQueue().async([weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->addPhotoToSendQueue();
            }
        });
        return;
    }
    KNPhotoQueueItemPtr queue;
    KNUploadPhotoItemPtr photo;
    base::Bytes data;
    {
        std::lock_guard lock(listLock_);
        // Test and set as one step: two entries never both start an upload.
        if (isUploadingPhoto_.exchange(true)) {
            return;
        }
        // A queue whose photos all arrived is closed first.
        for (const auto& candidate : queues_) {
            // Three conditions: the queue is not closed yet, its photos have all arrived, and no
            // closing call is out. The last matters after a retry, when the earlier call may still
            // be unanswered and a second one could publish twice.
            if (candidate->sendFeedState == KNPhotoQueueItem::kFeedNotSent && ifSendFeed(candidate->queueId) &&
                !feedCalls_.contains(candidate->queueId)) {
                queue = candidate;
                break;
            }
        }
        if (queue) {
            // Leaves isUploadingPhoto_ set until the closing call is reported. Offline, sendFeed
            // goes straight to feedFailed, which clears the flag and enters this function again
            // while the lock is held; that ends because the queue is by then marked failed and is
            // passed over.
            sendFeed(queue);
            return;
        }
        for (const auto& candidate : queues_) {
            // The loop moves on because a photo that cannot be read is set to failed and so is no
            // longer found. With photos 0, 1 and 2 ready and the file of 0 missing, 0 fails and 1
            // goes out.
            while (auto next = candidate->findPhotoWillBeSend()) {
                // A photo whose file is gone would go out empty: it fails here and the next one goes.
                auto read = KNPhotoQueueItem::isPlainFileName(next->photoName)
                                ? KNImagePickerCachManager::readData(cacheFolder_, next->photoName)
                                : base::fail(base::kFileDomain, EINVAL, "not a plain file name");
                if (read && !read->empty()) {
                    queue = candidate;
                    photo = std::move(next);
                    data = std::move(*read);
                    break;
                }
                next->state = KNUploadPhotoItem::kFailed;
                next->sendStateDescription =
                    "3:" + std::to_string(static_cast<int64_t>(net::URLErrorCode::FileDoesNotExist));
            }
            if (photo) {
                break;
            }
        }
        if (!photo) {
            // Nothing to send, so the flag taken above is given back; left set, it would turn away
            // each later call.
            isUploadingPhoto_ = false;
            return;
        }
    }
    statusChanged();
    photo->sendTime = knUploadNow();
    currentSendQueueId_ = queue->queueId;

    base::Dictionary params;
    if (!photo->tagList.empty()) {
        params.set("has_tag", base::Value(int64_t{1}));
        params.set("tag_list", base::Value(base::Json::write(base::Value(photo->tagList))));
    }
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    params.set("aid", base::Value(photo->albumIdStr));
    // After the first photo the caption is unset and a single space is sent instead; an empty
    // caption on the first photo goes out empty.
    params.set("caption", base::Value(photo->caption.value_or(" ")));
    if (!photo->waterMarkWords.empty()) {
        params.set("watermarkinfo", base::Value(photo->waterMarkWords));
    }
    if (!photo->waterMarkTypeLogString.empty()) {
        params.set("log_info", base::Value(photo->waterMarkTypeLogString));
    }
    params.set("place_data", base::Value(photo->placeData));
    params.set("upload_type", base::Value(" "));
    params.set("photo_id", base::Value(std::to_string(photo->photoId)));
    params.set("photo_total", base::Value(std::to_string(queue->allPhotosCount())));
    params.set("qid", base::Value(std::to_string(queue->queueId)));

    auto post = std::make_shared<KCPublishPost>();
    KCPostState& state = *post->postState();
    state.setIsMultiPhotosPost(true);
    state.setItemType(KCPostState::kItemPhoto);
    // The reports name a photo by these two ids alone, and photoOf finds it again by them.
    state.setQueueId(queue->queueId);
    state.setPhotoId(photo->photoId);
    // A single photo publishes nothing in the feed; that is left to the closing call in sendFeed,
    // which sets this to true.
    post->setIsSendFeed(false);
    base::Dictionary exif;
    for (const char* key : {"{Exif}", "{TIFF}", "{GPS}"}) {
        if (photo->message.contains(key)) {
            exif.set(key, photo->message.find(key));
        }
    }
    if (!exif.empty()) {
        post->setImageExifInfo(std::move(exif));
    }
    post->publishPostWithPhotoData(data, params, "photos/uploadbin");
    // Holds the start time for now. successSendOnePhotoInQueue replaces it with the difference:
    // started at 100.0 and arrived at 102.5 leaves 2.5.
    photo->costTimeInterval = base::Clock::currentNow();
}

// The count must be above zero, or an empty queue with 0 sent of 0 would be closed. Whether a
// closing call was already made is not looked at here; addPhotoToSendQueue checks that.
bool KNPhotosUploadManager::ifSendFeed(int64_t queueId) const {
    const auto queue = getQueueWithQueueId(queueId);
    return queue && queue->allPhotosCount() > 0 && queue->sendSuccessCount() == queue->allPhotosCount();
}

void KNPhotosUploadManager::sendFeed(const KNPhotoQueueItemPtr& queue) {
    currentSendQueueId_ = queue->queueId;
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 0) {
        // Offline the call is not made: the queue waits interrupted for a retry, which then is the only call.
        feedFailed(queue);
        return;
    }
    {
        std::lock_guard lock(listLock_);
        // Entered before the call goes out, because a report for an id that is not in the set is
        // ignored, and the flag would then stay set.
        feedCalls_.insert(queue->queueId);
    }
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"aid", base::Value(queue->albumIdStr().value_or(" "))},
                            {"qid", base::Value(std::to_string(queue->queueId))},
                            {"send_feed", base::Value("1")}};
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setItemType(KCPostState::kItemHidden);
    // The queue id without a photo tells the send queue this is a closing call.
    post->postState()->setQueueId(queue->queueId);
    post->setIsSendFeed(true);
    post->publishPostWith(nullptr, params, "photos/sendFeed");
}

// True for the first report on a closing call, false for a repeated one or for one that destory
// has forgotten. Testing and removing are one step under the lock.
bool KNPhotosUploadManager::takeFeedCall(int64_t queueId) {
    std::lock_guard lock(listLock_);
    return feedCalls_.erase(queueId) > 0;
}

// The queue is marked failed before the feeding, or addPhotoToSendQueue would find it fully sent
// and close it again at once. The strip is told before currentSendQueueId_ is cleared, since it
// counts by that id, and the clearing comes before the feeding, which sets the id of the next
// queue. A null queue, deleted while the call was out, is accepted.
void KNPhotosUploadManager::feedFailed(const KNPhotoQueueItemPtr& queue) {
    isUploadingPhoto_ = false;
    if (queue) {
        queue->sendFeedState = KNPhotoQueueItem::kFeedFailed;
    }
    postStatusToStatusBar(queue && queue->allPhotosCount() > 0 ? kStripFailedKept : kStripFailed);
    currentSendQueueId_ = -1;
    statusChanged();
    addPhotoToSendQueue();
    saveItemsToDisk();
}

void KNPhotosUploadManager::retrySendQueue(int64_t queueId) {
    sequence_.check();
    base::assertMainThread();
    const auto queue = getQueueWithQueueId(queueId);
    if (!queue) {
        return;
    }
    queue->ServerReturnErrorMessage.clear();
    // Here the photos have arrived and the closing call alone is missing, so their states stay as
    // they are. Otherwise the failed photos become ready again.
    if (queue->sendFeedState == KNPhotoQueueItem::kFeedFailed) {
        // The closing call goes out again when its turn comes, unless one is still out.
        queue->sendFeedState = KNPhotoQueueItem::kFeedNotSent;
    } else {
        queue->retrySendTheQueue();
    }
    statusChanged();
    // Returns at once if another upload is running; the queue then waits until a report starts the
    // next piece of work.
    addPhotoToSendQueue();
    saveItemsToDisk();
}

// An upload already under way is not cancelled. Its report finds no photo for the id and just
// gives the flag back, so the next queue can go.
void KNPhotosUploadManager::deleteQueueById(int64_t queueId) {
    sequence_.check();
    if (const auto queue = getQueueWithQueueId(queueId)) {
        forgetQueue(queue, {});
    } else {
        saveItemsToDisk();
    }
}

void KNPhotosUploadManager::deleteAllQueues() {
    sequence_.check();
    // Before the list is cleared, as the record is built from the queue, which could no longer be
    // found afterwards.
    sendStatisticianWithQueueId(currentSendQueueId_);
    isUploadingPhoto_ = false;
    {
        std::lock_guard lock(listLock_);
        queues_.clear();
        finishing_.clear();
    }
    // The empty list first: a kill before the cache goes leaves files, never queues without them.
    saveItemsToDisk([cacheFolder = cacheFolder_] {
        if (!cacheFolder.empty()) {
            KNImagePickerCachManager::clearAllImage(cacheFolder);
        }
    });
}

// --- Statistics and the strip

void KNPhotosUploadManager::sendStatisticianWithQueueId(int64_t queueId) {
    const auto queue = getQueueWithQueueId(queueId);
    if (!queue) {
        // Nothing is known of a deleted queue but that it ended.
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("uploadPics", base::Array{}, std::nullopt, false);
        return;
    }
    double total = 0;
    std::vector<std::string> sizes;
    std::vector<std::string> filters;
    std::vector<std::string> outcomes;
    const int32_t count = queue->allPhotosCount();
    // Starts where the last record left off. With five photos and a failure at 2, the next record
    // covers 2, 3 and 4, and totalUploadCount is 3.
    for (int32_t i = std::max(queue->currentSendStartIndex, 0); i < count; ++i) {
        const auto& photo = queue->uploadPhotoItems[static_cast<size_t>(i)];
        if (photo->queueId == queueId) {
            total += photo->costTimeInterval;
            // Photos without an outcome add nothing, so this list can be shorter than the sizes
            // and its entries do not line up with them by position.
            if (!photo->sendStateDescription.empty()) {
                outcomes.push_back(photo->sendStateDescription);
            }
        }
        if (static_cast<size_t>(i) < queue->allImageLengthArray.size()) {
            sizes.push_back(queue->allImageLengthArray[static_cast<size_t>(i)]);
        }
        if (static_cast<size_t>(i) < queue->allFilterEffectArray.size()) {
            filters.push_back(queue->allFilterEffectArray[static_cast<size_t>(i)]);
        }
    }
    queue->totalUploadCount = count - queue->currentSendStartIndex;
    const base::Array extras{base::Value(base::text::join(sizes, ",")), base::Value(base::text::join(filters, ",")),
                             base::Value(base::text::join(outcomes, ","))};
    char expand[512];
    // Quality "1", network "2", three photos and a total of 4.5 give "1,2,3,4.500000". A longer
    // text is cut to fit the buffer.
    std::snprintf(expand, sizeof expand, "%s,%s,%d,%f", queue->isHighQuality.c_str(), queue->networkState.c_str(),
                  queue->totalUploadCount, total);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("uploadPics", extras, std::string_view(expand), false);
}

void KNPhotosUploadManager::postStatusToStatusBar(int code) {
    sequence_.check();
    if (ui::Application::sharedInstance().applicationState() != base::ApplicationState::Active ||
        !KCMainUser::sharedInstance()->checkLoginInfo()) {
        return;
    }
    // Counted now and passed by value, because the photos may have moved on when the block runs.
    // Two sent and one under way give 3, the position of the current photo; an unknown queue gives
    // 0.
    int sending = 0;
    if (const auto queue = getQueueWithQueueId(currentSendQueueId_)) {
        sending = queue->sendSuccessCount() + queue->excutingCount();
    }
    base::mainQueue().async([code, sending] {
        const auto strip = KCSendQueueNotifyWindow::current();
        if (!strip) {
            return;
        }
        switch (code) {
        case kStripSending:
            strip->sendExcute(sending);
            break;
        case kStripPublished:
            strip->sendSuccess();
            break;
        case kStripFailedKept:
            strip->sendError();
            break;
        case kStripFailed:
            strip->sendErrorWithoutShowSave();
            break;
        case kStripStop:
            strip->sendStop();
            break;
        default:
            break;
        }
    });
}

// --- The send queue's reports

void KNPhotosUploadManager::excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) {
    if (const auto photo = photoOf(queueId, photoId)) {
        // Set before the strip is told, since the number it shows includes the photo being sent.
        photo->state = KNUploadPhotoItem::kSending;
    }
    postStatusToStatusBar(kStripSending);
}

void KNPhotosUploadManager::successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) {
    const auto photo = photoOf(queueId, photoId);
    if (!photo) {
        // The upload did end, so the flag is given back and the next one started even though there
        // is no photo left to update.
        isUploadingPhoto_ = false;
        addPhotoToSendQueue();
        // The queue was deleted meanwhile: nothing failed, so the strip says nothing.
        sendStatisticianWithQueueId(queueId);
        statusChanged();
        return;
    }
    photo->costTimeInterval = base::Clock::currentNow() - photo->costTimeInterval;
    photo->sendStateDescription = "1";
    photo->state = KNUploadPhotoItem::kSent;
    // Before the next start, whose own word (a closing call failed offline) must be the last.
    postStatusToStatusBar(kStripSending);
    statusChanged();
    // The arrival is on disk before anything else starts (the flag stays set until then): after a kill the
    // photo is known as sent and is not uploaded again.
    saveItemsToDisk(base::bindWeak(this, [](KNPhotosUploadManager& self) {
        self.isUploadingPhoto_ = false;
        // After the last photo of a queue this same call finds the queue fully sent and makes its
        // closing call.
        self.addPhotoToSendQueue();
    }));
}

// Fails the photos whatever their state, the arrived ones too, so a retry uploads the whole queue
// again. This happens before addPhotoToSendQueue, or a ready photo of the same queue would go out
// next.
void KNPhotosUploadManager::failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) {
    const auto queue = getQueueWithQueueId(queueId);
    if (queue) {
        queue->ServerReturnErrorMessage = message;
        queue->changeAllPhotosState(KNUploadPhotoItem::kFailed);
    }
    isUploadingPhoto_ = false;
    addPhotoToSendQueue();
    postStatusToStatusBar(queue && queue->allPhotosCount() > 0 ? kStripFailedKept : kStripFailed);
    statusChanged();
    saveItemsToDisk();
}

// Fails this photo alone; the ready ones behind it still go out, and the queue counts as
// interrupted or failed once none is left.
void KNPhotosUploadManager::failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error& error) {
    isUploadingPhoto_ = false;
    const auto queue = getQueueWithQueueId(queueId);
    const auto photo = queue ? queue->getPhoteItemWithPhotoId(photoId) : nullptr;
    if (photo) {
        photo->state = KNUploadPhotoItem::kFailed;
    }
    addPhotoToSendQueue();
    if (queue && queue->allPhotosCount() > 0) {
        postStatusToStatusBar(kStripFailedKept);
        if (photo) {
            photo->sendStateDescription = "3:" + std::to_string(error.code());
        }
    } else {
        postStatusToStatusBar(kStripFailed);
    }
    sendStatisticianWithQueueId(queueId);
    if (queue) {
        // Moved after the record is made, so that this record still covers the photos before the
        // failure and the next one begins at this photo.
        queue->currentSendStartIndex = photoId;
    }
    addPhotoToSendQueue();
    statusChanged();
}

void KNPhotosUploadManager::notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) {
    if (const auto queue = getQueueWithQueueId(queueId)) {
        // Offline, the photos behind this one would fail too, so they are not tried. Stopped at 2
        // of four with 0 and 1 sent, the queue ends up interrupted and a retry sends 2 and 3;
        // stopped at 0, it has failed whole.
        queue->changPhotoStateAfterIndex(photoId, KNUploadPhotoItem::kFailed);
        if (const auto photo = queue->getPhoteItemWithPhotoId(photoId)) {
            photo->sendStateDescription = "2";
        }
    }
    sendStatisticianWithQueueId(queueId);
    isUploadingPhoto_ = false;
    addPhotoToSendQueue();
    statusChanged();
    saveItemsToDisk();
}

void KNPhotosUploadManager::sendFeedSuccess(int64_t queueId) {
    if (!takeFeedCall(queueId)) {
        return;
    }
    const auto queue = getQueueWithQueueId(queueId);
    if (queue) {
        queue->sendFeedState = KNPhotoQueueItem::kFeedPublished;
    }
    // Needs the queue still in the list, so it comes before forgetQueue.
    sendStatisticianWithQueueId(queueId);
    // The photos are the album's now: screens that show the member's photos load them again.
    const std::string album = base::text::trim(queue ? queue->albumIdStr().value_or("") : std::string());
    // Nothing else starts until the published queue is forgotten on disk.
    auto published = base::bindWeak(this, [album](KNPhotosUploadManager& self) {
        self.isUploadingPhoto_ = false;
        self.postStatusToStatusBar(kStripPublished);
        self.statusChanged();
        base::NotificationCenter::defaultCenter().post(
            kUploadPhotoSuccessNotification,
            album.empty() ? base::Value() : base::Value(base::Dictionary{{"aid", base::Value(album)}}));
        self.addPhotoToSendQueue();
    });
    // forgetQueue empties the queue before it runs the callback, and an empty queue has no album;
    // the album is therefore read beforehand and captured. A queue deleted meanwhile has nothing
    // to forget, but its publishing is still announced after a save.
    if (queue) {
        forgetQueue(queue, std::move(published));
    } else {
        saveItemsToDisk(std::move(published));
    }
}

void KNPhotosUploadManager::sendFeedFailed(int64_t queueId) {
    if (!takeFeedCall(queueId)) {
        return;
    }
    // The queue may have been deleted while the call was out; feedFailed then gets null and still
    // frees the flag.
    feedFailed(getQueueWithQueueId(queueId));
}

void KNPhotosUploadManager::logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) {
    postStatusToStatusBar(kStripStop);
    if (const auto queue = getQueueWithQueueId(queueId)) {
        queue->changPhotoStateAfterIndex(afterPhotoId, KNUploadPhotoItem::kFailed);
    }
    {
        std::lock_guard lock(listLock_);
        // The member's other waiting queues are failed as well, so that a later search for a ready
        // photo finds none in them.
        for (const auto& queue : queues_) {
            if (queue->queueSendState() == KNPhotoQueueItem::kStateWaiting) {
                queue->changeAllPhotosState(KNUploadPhotoItem::kFailed);
            }
        }
    }
    saveItemsToDisk();
    // Cleared without calling addPhotoToSendQueue, unlike in the other reports: nothing more is to
    // start for a member who is signing out.
    isUploadingPhoto_ = false;
}
