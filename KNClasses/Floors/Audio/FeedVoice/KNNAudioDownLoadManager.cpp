/*
 * Fetches feed voices over HTTP, stores the replies in the voice cache and announces each end by
 * notification. A request is recorded by URL in audioMap_ and queued under its owner in ownerMap_;
 * download() then hands the waiting URLs to the engine, and finished() stores the body, drops the
 * record and posts. The record decides whether a URL still counts: cancelling removes it, and a
 * reply that finds none is cached but not announced.
 */
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioDownLoadManager.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"

#include "KCCommon/Netvane/NetvaneOperation.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedInstance.h"

#include <algorithm>

namespace {

void post(std::string name, base::Value object) {
    base::NotificationCenter::defaultCenter().post(name, std::make_shared<const base::Value>(std::move(object)));
}

} // namespace

std::shared_ptr<KNNAudioDownLoadManager> KNNAudioDownLoadManager::sharedInstance() {
    return base::SharedInstance<KNNAudioDownLoadManager>::get(
        [] { return std::make_shared<KNNAudioDownLoadManager>(); });
}

void KNNAudioDownLoadManager::resetForTesting() {
    base::SharedInstance<KNNAudioDownLoadManager>::take();
}

KNNAudioDownLoadManager::KNNAudioDownLoadManager()
    : engine_(std::make_shared<NetvaneEngine>(std::nullopt, std::nullopt,
                                              base::Dictionary{{"x-Power", base::Value("NetvaneKit")}})) {}

KNNAudioDownLoadManager::~KNNAudioDownLoadManager() {
    cancelAll();
}

void KNNAudioDownLoadManager::downloadAudioFile(const std::string& url, const std::string& savePath, int64_t ownerId,
                                                int64_t userId, int64_t audioId, int type) {
    sequence_.check();
    // The check is by URL alone, so a second owner asking for the same voice is ignored and the
    // notices carry the first owner's ids. Once the URL has finished or been cancelled it can be
    // asked for again.
    if (audioMap_.contains(url)) {
        return;
    }
    base::Value record;
    record.set("url", base::Value(url));
    record.set("savePath", base::Value(savePath));
    record.set("ownerId", base::Value(ownerId));
    record.set("audioId", base::Value(audioId));
    record.set("userId", base::Value(userId));
    record.set("sourcetype", base::Value(type));
    record.set("retryCount", base::Value(0));
    audioMap_.emplace(url, std::move(record));
    auto owner = std::find_if(ownerMap_.begin(), ownerMap_.end(), [&](const auto& e) { return e.first == ownerId; });
    if (owner == ownerMap_.end()) {
        ownerMap_.emplace_back(ownerId, std::vector<std::string>{});
        // emplace_back may move the vector's storage, so the iterator has to be taken afresh.
        owner = std::prev(ownerMap_.end());
    }
    owner->second.push_back(url);
    download();
}

bool KNNAudioDownLoadManager::isDownloadingAudioFile(std::string_view url) const {
    sequence_.check();
    return audioMap_.contains(url);
}

// The record goes whichever owner is named; ownerId only picks the waiting list to clear. An owner
// with nothing waiting is normal here, since queued URLs are handed to the engine straight away.
void KNNAudioDownLoadManager::cancel(int64_t ownerId, const std::string& url) {
    sequence_.check();
    audioMap_.erase(url);
    auto owner = std::find_if(ownerMap_.begin(), ownerMap_.end(), [&](const auto& e) { return e.first == ownerId; });
    if (owner == ownerMap_.end()) {
        return;
    }
    std::erase(owner->second, url);
    // An owner whose list is empty must not stay, because fetchNextAudio takes front() without
    // checking.
    if (owner->second.empty()) {
        ownerMap_.erase(owner);
    }
}

void KNNAudioDownLoadManager::cancelAll() {
    sequence_.check();
    audioMap_.clear();
    ownerMap_.clear();
}

// Takes the next URL off the queue. With owner 7 waiting for a and b, owner 9 for c, and 9
// preferred, the order is c, a, b. A preferred owner with nothing waiting falls back to the first
// in line.
std::optional<std::string> KNNAudioDownLoadManager::fetchNextAudio() {
    if (ownerMap_.empty()) {
        return std::nullopt;
    }
    auto owner = ownerMap_.begin();
    if (priorityOwnerId_ > 0) {
        const auto priority = std::find_if(ownerMap_.begin(), ownerMap_.end(),
                                           [&](const auto& e) { return e.first == priorityOwnerId_; });
        if (priority != ownerMap_.end()) {
            owner = priority;
        }
    }
    // Copied out first, since the erase below destroys the string in the list.
    std::string url = owner->second.front();
    owner->second.erase(owner->second.begin());
    if (owner->second.empty()) {
        ownerMap_.erase(owner);
    }
    return url;
}

void KNNAudioDownLoadManager::download() {
    // Runs until the queue is empty, with no limit of its own on how many requests are handed
    // over. No iterator is held across a pass, so the queue may change meanwhile.
    while (const auto url = fetchNextAudio()) {
        if (!audioMap_.contains(*url)) {
            continue;
        }
        auto operation = engine_->operationWithURLString(*url);
        if (!operation) {
            // Reported as a failure so that the record is removed; left in place, it would block
            // later requests for this URL.
            finished(*url, std::nullopt);
            continue;
        }
        operation->setMaxBodyBytes(net::ReplyCaps::kVoice);
        operation->onCompletion(
            [url = *url](const std::shared_ptr<NetvaneOperation>& done) {
                const bool ok = done->HTTPStatusCode() == 200;
                sharedInstance()->finished(url, ok ? done->responseData() : std::nullopt);
            },
            [url = *url](const net::Error&) { sharedInstance()->finished(url, std::nullopt); });
        engine_->enqueueOperation(operation);
    }
}

void KNNAudioDownLoadManager::finished(const std::string& url, const std::optional<base::Bytes>& body) {
    // An empty body counts as a failure even when the status was 200.
    const bool ok = body && !body->empty();
    if (ok) {
        auto cache = KVFileDataCache::sharedInstance();
        if (!cache->isCacheFileExistByKey(url, KCVoiceFileStore::kFeedVoices)) {
            cache->storeData(*body, url, KCVoiceFileStore::kFeedVoices);
        }
    }
    const auto it = audioMap_.find(url);
    if (it == audioMap_.end()) {
        return;
    }
    // The record is copied and erased before anything is posted, so an observer already sees the
    // URL as not downloading and can request it again.
    const base::Value record = it->second;
    audioMap_.erase(it);
    base::Value result;
    result.set("url", base::Value(url));
    result.set("audioId", record["audioId"]);
    result.set("ownerId", record["ownerId"]);
    result.set("result", base::Value(ok));
    post(std::string(kDownLoadSuccessPrefix) + NSStringEx::md5(url).value_or(""), std::move(result));
    if (ok) {
        base::Value begin;
        for (const auto* key : {"url", "ownerId", "audioId", "userId", "sourcetype"}) {
            begin.set(key, record[key]);
        }
        post(std::string(KNNAudioPlayListManager::kBeginDownLoadingNotification), std::move(begin));
    }
}
