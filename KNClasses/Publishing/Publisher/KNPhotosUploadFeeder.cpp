/*
 * Uploads queued photos one at a time and, once all photos of a queue are sent, sends the request
 * for its feed. startNextUpload picks the next request; the reports of success and failure at the
 * end of the file update the states, clear isUploadingPhoto_ and look for the next one. Each queue
 * here is paired by id with a record in KNPhotosUploadManager, and a queue whose record is gone is
 * dropped. The list is saved to the member's own file, from which restoreQueues rebuilds it
 * without sending anything.
 */
#include "KNClasses/Publishing/Publisher/KNPhotosUploadFeeder.h"

#include "KNClasses/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Photos/Shared/KNPhotosUploadManager.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCPublishPost.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "KCCommon/KCClientLoginRequest.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"
#include "platform/base/MainThread.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cstdio>

namespace {

base::Value knFeederTexts(const std::vector<std::string>& texts) {
    base::Array array;
    for (const auto& text : texts) {
        array.push_back(base::Value(text));
    }
    return base::Value(std::move(array));
}

// An element that is not text becomes empty text, so the later ones keep their positions. Anything
// but an array gives an empty list.
std::vector<std::string> knFeederTextsOf(const base::Value& value) {
    std::vector<std::string> texts;
    for (size_t i = 0; value.isArray() && i < value.size(); ++i) {
        texts.emplace_back(value[i].asString().value_or(""));
    }
    return texts;
}

std::string knFeederText(const base::Value& value, std::string_view key) {
    return std::string(value.find(key).asString().value_or(""));
}

// The clock's seconds as text with six decimals: 1700000000.25 becomes 1700000000.250000.
std::string knFeederTime() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", base::Clock::currentNow());
    return text;
}

} // namespace

std::shared_ptr<KNPhotosUploadFeeder> KNPhotosUploadFeeder::getInstance() {
    return base::SharedInstance<KNPhotosUploadFeeder>::get([] { return std::make_shared<KNPhotosUploadFeeder>(); });
}

// The installed manager is removed only if it is this feeder, so one that something else installed
// stays in place.
void KNPhotosUploadFeeder::resetForTesting() {
    const auto feeder = base::SharedInstance<KNPhotosUploadFeeder>::take();
    if (feeder && KCPhotosUploadManager::current() == feeder) {
        KCPhotosUploadManager::install(nullptr);
    }
}

// An empty path means there is nowhere to store the queues, because nobody is signed in or the
// user has no document folder. Callers must test for it.
std::filesystem::path KNPhotosUploadFeeder::queuesFile() {
    const auto user = KCMainUser::getInstance();
    if (!user->checkLoginInfo()) {
        return {};
    }
    const auto folder = user->userDocumentPath();
    return folder.empty() ? folder : folder / kQueuesFileName;
}

void KNPhotosUploadFeeder::saveQueues() const {
    const auto file = queuesFile();
    // The list must belong to the signed-in member. After a change of member and before
    // restoreQueues has run, memberId_ still names the earlier one, and writing would put that
    // member's queues into the new member's file.
    if (file.empty() || memberId_ != KCMainUser::getInstance()->userId()) {
        return;
    }
    // With no queue left the file has to go, or the next restore would bring back queues that are
    // already finished.
    if (queues_.empty()) {
        (void)base::FileManager::remove(file);
        return;
    }
    const auto manager = KNPhotosUploadManager::getInstance();
    base::Array stored;
    for (const Queue& queue : queues_) {
        base::Array photos;
        for (const Photo& photo : queue.photos) {
            photos.push_back(
                base::Value(base::Dictionary{{"photoName", base::Value(photo.photoName)},
                                             {"info", base::Value(photo.info)},
                                             {"caption", base::Value(photo.caption)},
                                             {"placeData", base::Value(photo.placeData)},
                                             {"albumIdStr", base::Value(photo.albumIdStr)},
                                             {"tagList", base::Value(photo.tagList)},
                                             {"waterMarkWords", base::Value(photo.waterMarkWords)},
                                             {"waterMarkTypeLogString", base::Value(photo.waterMarkTypeLogString)},
                                             {"state", base::Value(int64_t{photo.state})}}));
        }
        // The send time is taken from the manager's record. If the member deleted the queue while
        // an upload was under way, the record is gone and the time is stored empty.
        const auto record = manager->getQueueWithQueueId(queue.queueId);
        stored.push_back(
            base::Value(base::Dictionary{{"queueId", base::Value(queue.queueId)},
                                         {"folder", base::Value(queue.folder.string())},
                                         {"queueSendTime", base::Value(record ? record->queueSendTime : std::string())},
                                         {"feedFailed", base::Value(queue.feedFailed)},
                                         {"allImageLengthArray", knFeederTexts(queue.allImageLengthArray)},
                                         {"allFilterEffectArray", knFeederTexts(queue.allFilterEffectArray)},
                                         {"isHighQuality", base::Value(queue.isHighQuality)},
                                         {"networkState", base::Value(queue.networkState)},
                                         {"photos", base::Value(std::move(photos))}}));
    }
    (void)base::AtomicFile::write(file, base::Json::write(base::Value(std::move(stored))));
}

void KNPhotosUploadFeeder::destory() {
    // Still signed in: the file is the leaving member's, written with the list as it stands now.
    saveQueues();
    // Clearing has to follow the save: with an empty list saveQueues would remove the file, and
    // with memberId_ reset it would write nothing.
    queues_.clear();
    currentSendQueueId_ = 0;
    isUploadingPhoto_ = false;
    memberId_.reset();
    KNPhotosUploadManager::getInstance()->destory();
}

// Rebuilds the list and the manager's records from the member's file. Photos come back only as
// sent or failed, so nothing goes up until retrySendQueue makes some ready. It may run repeatedly,
// as it does at each sign-in, because ids already in the list are skipped.
void KNPhotosUploadFeeder::restoreQueues() {
    base::assertMainThread();
    // Registered on the first call only, whether or not a member is signed in yet; the handler
    // runs this same method after a sign-in.
    if (!loginObserver_) {
        std::weak_ptr<KNPhotosUploadFeeder> weak = weak_from_this();
        loginObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationUserLoginSuccess,
            base::bindWeak(weak, [](KNPhotosUploadFeeder& self, const base::Notification&) { self.restoreQueues(); }));
    }
    const auto member = KCMainUser::getInstance()->userId();
    if (member != memberId_) {
        // Another member's queues were kept in that member's file as they changed.
        queues_.clear();
        currentSendQueueId_ = 0;
        isUploadingPhoto_ = false;
        memberId_ = member;
    }
    const auto file = queuesFile();
    const auto bytes = file.empty() ? std::nullopt : base::AtomicFile::read(file);
    const auto parsed = bytes ? base::Json::read(*bytes) : base::JsonResult{};
    if (!parsed.ok() || !parsed.value.isArray()) {
        return;
    }
    // Reached only when a stored list could be read. Without one, the hooks are set by
    // addPhotosToUpload.
    hookIn();
    const auto manager = KNPhotosUploadManager::getInstance();
    for (size_t i = 0; i < parsed.value.size(); ++i) {
        const base::Value& stored = parsed.value[i];
        const int64_t queueId = stored.find("queueId").asInt64().value_or(0);
        const base::Value& photos = stored.find("photos");
        // Besides entries without an id and ids already listed, a queue without photos must be
        // skipped: the code below reads the first photo and divides by their number.
        if (queueId == 0 || getQueueWithQueueId(queueId) || !photos.isArray() || photos.size() == 0) {
            continue;
        }
        Queue queue;
        queue.queueId = queueId;
        queue.folder = knFeederText(stored, "folder");
        queue.feedFailed = stored.find("feedFailed").asBool().value_or(false);
        queue.allImageLengthArray = knFeederTextsOf(stored.find("allImageLengthArray"));
        queue.allFilterEffectArray = knFeederTextsOf(stored.find("allFilterEffectArray"));
        queue.isHighQuality = knFeederText(stored, "isHighQuality");
        queue.networkState = knFeederText(stored, "networkState");
        int32_t sent = 0;
        for (size_t j = 0; j < photos.size(); ++j) {
            const base::Value& one = photos[j];
            Photo photo;
            photo.photoName = knFeederText(one, "photoName");
            photo.info = one.find("info").isDictionary() ? one.find("info").asDictionary() : base::Dictionary();
            photo.caption = knFeederText(one, "caption");
            photo.placeData = knFeederText(one, "placeData");
            photo.albumIdStr = knFeederText(one, "albumIdStr");
            photo.tagList = one.find("tagList").isArray() ? one.find("tagList").asArray() : base::Array();
            photo.waterMarkWords = knFeederText(one, "waterMarkWords");
            photo.waterMarkTypeLogString = knFeederText(one, "waterMarkTypeLogString");
            // What was under way when the client stopped goes again only when the member says so.
            photo.state = one.find("state").asInt64().value_or(kReady) == kSent ? kSent : kFailed;
            sent += photo.state == kSent ? 1 : 0;
            queue.photos.push_back(std::move(photo));
        }
        // A queue whose feed succeeded is removed by sendFeedSuccess, so one stored with all
        // photos sent still lacks its feed. Marked this way, a retry sends the feed alone.
        if (allSent(queue)) {
            queue.feedFailed = true;
        }
        // The manager may still hold a record for this id although the list here was cleared; that
        // record is then kept as it is.
        if (!manager->getQueueWithQueueId(queueId)) {
            auto record = std::make_shared<KNPhotoQueueItem>();
            record->queueId = queueId;
            record->queueSendTime = knFeederText(stored, "queueSendTime");
            record->allPhotosCount = static_cast<int32_t>(queue.photos.size());
            record->sendSuccessCount = sent;
            // Nothing sent yet is a failed queue, retried whole; a part sent goes on from where it stopped.
            record->queueSendState =
                sent > 0 || queue.feedFailed ? KNPhotoQueueItem::kStateInterrupted : KNPhotoQueueItem::kStateFailed;
            record->onlyFeedFailed = queue.feedFailed;
            // With 2 of 4 photos sent this is 0.5 and the queue counts as interrupted; with 0 of 4
            // it is 0 and the queue counts as failed.
            record->currentProgress = static_cast<double>(sent) / static_cast<double>(queue.photos.size());
            // The first photo stands for the whole queue. If its file cannot be read, the record
            // simply gets no thumbnail.
            if (const auto first = KNImagePickerCachManager::readData(queue.folder, queue.photos.front().photoName)) {
                record->thumbnailImg = gfx::ImageDecoder::thumbnail(*first, 70);
            }
            manager->addQueue(record);
        }
        queues_.push_back(std::move(queue));
    }
}

// May be called any number of times: the feeder is installed only if it is not the current one,
// and the retry handler is set anew. The handler holds the feeder weakly, so the manager does not
// keep it alive.
void KNPhotosUploadFeeder::hookIn() {
    const auto manager = KNPhotosUploadManager::getInstance();
    if (KCPhotosUploadManager::current() != shared_from_this()) {
        KCPhotosUploadManager::install(shared_from_this());
    }
    std::weak_ptr<KNPhotosUploadFeeder> weak = weak_from_this();
    manager->setRetryHandler([weak](const KNPhotoQueueItemPtr& queue) {
        if (const auto self = weak.lock(); self && queue) {
            self->retrySendQueue(queue->queueId);
        }
    });
}

int64_t KNPhotosUploadFeeder::addPhotosToUpload(const std::filesystem::path& folder,
                                                const std::vector<std::string>& names, const std::string& caption,
                                                const std::optional<std::string>& albumId,
                                                const std::vector<base::Dictionary>& photoExifs,
                                                const std::vector<std::string>& waterMarkWords,
                                                const std::vector<std::string>& waterMarkTypeLogs,
                                                const std::vector<base::Array>& tags) {
    base::assertMainThread();
    if (names.empty()) {
        return 0;
    }
    // Brings in the signed-in member's stored queues first and sets memberId_; without that,
    // saveQueues would refuse to write the new queue.
    if (memberId_ != KCMainUser::getInstance()->userId()) {
        restoreQueues();
    }
    hookIn();
    const auto manager = KNPhotosUploadManager::getInstance();
    // Ids are whole seconds: a second queue within the same second takes the next free one.
    auto queueId = static_cast<int64_t>(base::Clock::currentNow());
    while (getQueueWithQueueId(queueId) || manager->getQueueWithQueueId(queueId)) {
        ++queueId;
    }
    Queue queue;
    queue.queueId = queueId;
    queue.folder = folder;
    // The names decide how many photos there are. The other lists are matched by position and may
    // be shorter: with three names and one exif dictionary, the second and third photo get an
    // empty one.
    for (size_t i = 0; i < names.size(); ++i) {
        Photo photo;
        photo.photoName = names[i];
        photo.info = i < photoExifs.size() ? photoExifs[i] : base::Dictionary();
        // Only the first photo carries the caption and the place. The others send a single space
        // for both: the place is filled in below, the caption in startNextUpload.
        if (i == 0) {
            photo.caption = caption;
            photo.placeData = std::string(photo.info.find("place_data").asString().value_or(""));
        }
        photo.albumIdStr = albumId.value_or(" ");
        if (photo.placeData.empty()) {
            photo.placeData = " ";
        }
        photo.tagList = i < tags.size() ? tags[i] : base::Array();
        photo.waterMarkWords = i < waterMarkWords.size() ? waterMarkWords[i] : std::string();
        if (i < waterMarkTypeLogs.size() && !waterMarkTypeLogs[i].empty()) {
            photo.waterMarkTypeLogString = base::Json::write(base::Value(
                base::Dictionary{{"source", base::Value("vu-ri")}, {"other", base::Value(waterMarkTypeLogs[i])}}));
        }
        queue.photos.push_back(std::move(photo));
    }

    auto record = std::make_shared<KNPhotoQueueItem>();
    record->queueId = queueId;
    record->queueSendTime = knFeederTime();
    record->allPhotosCount = static_cast<int32_t>(names.size());
    if (const auto first = KNImagePickerCachManager::readData(folder, names.front())) {
        record->thumbnailImg = gfx::ImageDecoder::thumbnail(*first, 70);
    }
    queues_.push_back(std::move(queue));
    // The record must be in the manager before addPhotoToSendQueue runs, because startNextUpload
    // drops queues whose id the manager does not know.
    manager->addQueue(record);
    addPhotoToSendQueue();
    return queueId;
}

// The pointer leads into queues_, so do not use what it points to after a call that can add or
// drop queues, such as addPhotoToSendQueue.
KNPhotosUploadFeeder::Queue* KNPhotosUploadFeeder::getQueueWithQueueId(int64_t queueId) {
    const auto found = std::find_if(queues_.begin(), queues_.end(),
                                    [queueId](const Queue& queue) { return queue.queueId == queueId; });
    return found == queues_.end() ? nullptr : &*found;
}

// The photo id is the index in the queue, counted from 0. A negative id is refused before the
// cast, which would turn it into a huge index.
KNPhotosUploadFeeder::Photo* KNPhotosUploadFeeder::photoOf(int64_t queueId, int32_t photoId) {
    Queue* queue = getQueueWithQueueId(queueId);
    if (!queue || photoId < 0 || static_cast<size_t>(photoId) >= queue->photos.size()) {
        return nullptr;
    }
    return &queue->photos[static_cast<size_t>(photoId)];
}

// all_of is true for an empty list, so the first test is what keeps a queue without photos from
// counting as sent; sendFeed reads the first photo.
bool KNPhotosUploadFeeder::allSent(const Queue& queue) {
    return !queue.photos.empty() && std::all_of(queue.photos.begin(), queue.photos.end(),
                                                [](const Photo& photo) { return photo.state == kSent; });
}

// Saves even when no upload starts, so that the state changes made by the caller just before reach
// the file.
void KNPhotosUploadFeeder::addPhotoToSendQueue() {
    startNextUpload();
    saveQueues();
}

// Starts at most one request: the feed of the current queue if all its photos are sent, otherwise
// the first ready photo in list order. Once a request is out, isUploadingPhoto_ stays set until a
// report clears it, and calls in between return at once.
void KNPhotosUploadFeeder::startNextUpload() {
    if (isUploadingPhoto_) {
        return;
    }
    // Queues the member deleted on the send-queue screen are dropped here.
    const auto manager = KNPhotosUploadManager::getInstance();
    std::erase_if(queues_, [&manager](const Queue& queue) { return !manager->getQueueWithQueueId(queue.queueId); });
    // Set before anything is published, so that a report arriving during the publish call could
    // clear it without being overwritten afterwards.
    isUploadingPhoto_ = true;
    if (Queue* current = getQueueWithQueueId(currentSendQueueId_); current && allSent(*current)) {
        sendFeed(*current);
        return;
    }
    for (Queue& queue : queues_) {
        for (size_t i = 0; i < queue.photos.size(); ++i) {
            Photo& photo = queue.photos[i];
            // Sent photos are done and failed ones wait for retrySendQueue, so neither holds up
            // the photos behind them.
            if (photo.state != kReady) {
                continue;
            }
            const auto data = KNImagePickerCachManager::readData(queue.folder, photo.photoName);
            // An unreadable file fails that photo alone and the search goes on. Its queue then
            // cannot count as all sent, so its feed waits for a retry.
            if (!data) {
                photo.state = kFailed;
                continue;
            }
            // Remembered for the next pass, which checks this queue first and sends its feed if
            // this was the last photo missing.
            currentSendQueueId_ = queue.queueId;
            base::Dictionary params;
            if (!photo.tagList.empty()) {
                params.set("has_tag", base::Value(int64_t{1}));
                params.set("tag_list", base::Value(base::Json::write(base::Value(photo.tagList))));
            }
            params.set("session_key", base::Value(KCMainUser::getInstance()->sessionKey()));
            params.set("aid", base::Value(photo.albumIdStr));
            params.set("caption", base::Value(photo.caption.empty() ? std::string(" ") : photo.caption));
            if (!photo.waterMarkWords.empty()) {
                params.set("watermarkinfo", base::Value(photo.waterMarkWords));
            }
            if (!photo.waterMarkTypeLogString.empty()) {
                params.set("log_info", base::Value(photo.waterMarkTypeLogString));
            }
            params.set("place_data", base::Value(photo.placeData));
            params.set("upload_type", base::Value(" "));
            // Counted from 0 while the total is a plain count: the third of five photos goes out
            // with photo_id 2 and photo_total 5.
            params.set("photo_id", base::Value(std::to_string(i)));
            params.set("photo_total", base::Value(std::to_string(queue.photos.size())));
            params.set("qid", base::Value(std::to_string(queue.queueId)));

            auto post = std::make_shared<KCPublishPost>();
            KCPostState& state = *post->postState();
            state.setIsMultiPhotosPost(true);
            state.setItemType(KCPostState::kItemPhoto);
            // Queue id and index together are the key by which photoOf finds the photo when a
            // report comes in.
            state.setQueueId(queue.queueId);
            state.setPhotoId(static_cast<int32_t>(i));
            post->setIsSendFeed(false);
            base::Dictionary exif;
            // Only these three groups are handed on; other entries of the info, such as
            // place_data, are left out.
            for (const char* key : {"{Exif}", "{TIFF}", "{GPS}"}) {
                if (photo.info.contains(key)) {
                    exif.set(key, photo.info.find(key));
                }
            }
            post->setImageExifInfo(std::move(exif));
            post->publishPostWithPhotoData(*data, params, "photos/uploadbin");
            return;
        }
    }
    // Nothing was ready, so the flag is given back; otherwise a queue added or retried later could
    // never start.
    isUploadingPhoto_ = false;
}

// Needs at least one photo, since the album id comes from the first; addPhotosToUpload gives all
// photos of a queue the same one. sendFeedSuccess or sendFeedFailed ends the request.
void KNPhotosUploadFeeder::sendFeed(const Queue& queue) {
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                            {"aid", base::Value(queue.photos.front().albumIdStr)},
                            {"qid", base::Value(std::to_string(queue.queueId))},
                            {"send_feed", base::Value("1")}};
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setItemType(KCPostState::kItemHidden);
    post->postState()->setQueueId(queue.queueId);
    post->setIsSendFeed(true);
    post->publishPostWith(nullptr, params, "photos/sendFeed");
}

// If only the feed failed, the photos stay sent and the queue is made current, because
// startNextUpload looks for a finished queue only there. Otherwise just the failed photos become
// ready: of one sent and two failed, two go up again. An unknown id does nothing.
void KNPhotosUploadFeeder::retrySendQueue(int64_t queueId) {
    Queue* queue = getQueueWithQueueId(queueId);
    if (!queue) {
        return;
    }
    if (queue->feedFailed) {
        queue->feedFailed = false;
        currentSendQueueId_ = queueId;
    } else {
        for (Photo& photo : queue->photos) {
            if (photo.state == kFailed) {
                photo.state = kReady;
            }
        }
    }
    addPhotoToSendQueue();
}

// Code 0 shows progress, 1 success, 2 and 3 an error, and 4 stops the strip; other codes do
// nothing. The strip is left alone while the application is not active or nobody is signed in.
void KNPhotosUploadFeeder::postStatusToStatusBar(int code) {
    if (ui::Application::shared().applicationState() != base::ApplicationState::Active ||
        !KCMainUser::getInstance()->checkLoginInfo()) {
        return;
    }
    const auto strip = KCSendQueueNotifyWindow::current();
    if (!strip) {
        return;
    }
    switch (code) {
    case 0: {
        int count = 0;
        if (const Queue* queue = getQueueWithQueueId(currentSendQueueId_)) {
            // The photo under way counts as well: two sent and one sending give 3. Without a
            // current queue the count is 0.
            count = static_cast<int>(std::count_if(queue->photos.begin(), queue->photos.end(), [](const Photo& p) {
                return p.state == kSent || p.state == kSending;
            }));
        }
        strip->sendExcute(count);
        break;
    }
    case 1:
        strip->sendSuccess();
        break;
    case 2:
    case 3:
        strip->sendError();
        break;
    case 4:
        strip->sendStop();
        break;
    default:
        break;
    }
}

// --- The send queue's reports

void KNPhotosUploadFeeder::excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) {
    // The state changes before the strip is told, because the strip's count includes photos that
    // are sending.
    if (Photo* photo = photoOf(queueId, photoId)) {
        photo->state = kSending;
        saveQueues();
    }
    KNPhotosUploadManager::getInstance()->excutingSendOnePhotoInQueue(queueId, photoId);
    postStatusToStatusBar(0);
}

void KNPhotosUploadFeeder::successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) {
    KNPhotosUploadManager::getInstance()->successSendOnePhotoInQueue(queueId, photoId);
    // Has to be cleared before addPhotoToSendQueue, or startNextUpload would return at once and
    // the queue would stand still. The photo must be marked sent by then too, as that pass decides
    // whether the feed is due.
    isUploadingPhoto_ = false;
    Photo* photo = photoOf(queueId, photoId);
    if (photo) {
        photo->state = kSent;
    }
    addPhotoToSendQueue();
    // The call above may have dropped the queue, so the pointer serves here only to tell whether
    // the photo was found, not to read it.
    postStatusToStatusBar(photo ? 0 : 3);
}

void KNPhotosUploadFeeder::failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) {
    KNPhotosUploadManager::getInstance()->failedSendPhotoBecauseServerErrorInQueue(queueId, message);
    Queue* queue = getQueueWithQueueId(queueId);
    if (queue) {
        // Photos already sent are marked failed too, so a retry uploads the whole queue again.
        for (Photo& photo : queue->photos) {
            photo.state = kFailed;
        }
    }
    isUploadingPhoto_ = false;
    addPhotoToSendQueue();
    postStatusToStatusBar(queue ? 2 : 3);
}

// Fails this photo alone. The queue's other ready photos still go up, but its feed has to wait
// until the photo has been retried and sent.
void KNPhotosUploadFeeder::failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error& error) {
    KNPhotosUploadManager::getInstance()->failedSendOnePhotoInQueue(queueId, photoId, error);
    Photo* photo = photoOf(queueId, photoId);
    if (photo) {
        photo->state = kFailed;
    }
    isUploadingPhoto_ = false;
    addPhotoToSendQueue();
    postStatusToStatusBar(photo ? 2 : 3);
}

void KNPhotosUploadFeeder::notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) {
    KNPhotosUploadManager::getInstance()->notReachableTheNetworkInQueue(queueId, photoId);
    if (Queue* queue = getQueueWithQueueId(queueId)) {
        // The rest of the queue fails together with this photo: with five photos and photoId 2,
        // the photos 2, 3 and 4 fail while 0 and 1 keep their state. A negative id fails them all.
        for (size_t i = static_cast<size_t>(std::max(photoId, 0)); i < queue->photos.size(); ++i) {
            queue->photos[i].state = kFailed;
        }
    }
    isUploadingPhoto_ = false;
    addPhotoToSendQueue();
}

void KNPhotosUploadFeeder::logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) {
    KNPhotosUploadManager::getInstance()->logoutWhenSendingQueue(queueId, afterPhotoId);
    postStatusToStatusBar(4);
    for (Queue& queue : queues_) {
        for (size_t i = 0; i < queue.photos.size(); ++i) {
            // In the reported queue only photos from afterPhotoId on are touched, in the others
            // all of them. Sent photos keep their state, so a later retry does not upload them
            // again.
            if (queue.queueId != queueId || static_cast<int32_t>(i) >= afterPhotoId) {
                if (queue.photos[i].state != kSent) {
                    queue.photos[i].state = kFailed;
                }
            }
        }
    }
    isUploadingPhoto_ = false;
    // Saves without looking for a next photo, so this report starts no further upload.
    saveQueues();
}

void KNPhotosUploadFeeder::sendFeedSuccess(int64_t queueId) {
    KNPhotosUploadManager::getInstance()->sendFeedSuccess(queueId);
    isUploadingPhoto_ = false;
    // Removed before addPhotoToSendQueue saves, so the file no longer holds the finished queue and
    // a restore does not bring it back.
    std::erase_if(queues_, [queueId](const Queue& queue) { return queue.queueId == queueId; });
    postStatusToStatusBar(1);
    addPhotoToSendQueue();
}

void KNPhotosUploadFeeder::sendFeedFailed(int64_t queueId) {
    KNPhotosUploadManager::getInstance()->sendFeedFailed(queueId);
    isUploadingPhoto_ = false;
    Queue* queue = getQueueWithQueueId(queueId);
    if (queue) {
        queue->feedFailed = true;
    }
    postStatusToStatusBar(queue ? 2 : 3);
    // Matches no queue made by addPhotosToUpload. If this queue stayed current, the next call
    // would find all its photos sent and send the failed feed again at once; now other queues go
    // on, and retrySendQueue makes this one current again.
    currentSendQueueId_ = -1;
    addPhotoToSendQueue();
}
