/*
 * Moves voice files from a waiting list to the network engine and reports how each one ended.
 * downloadAudioFile puts an element into msgMap_, which covers it until it ends, and into its
 * sender's list in userMap_, which covers it only while it waits. download then empties userMap_
 * through fetchNextMsg and starts an operation for each element it can fetch; the engine's
 * callbacks lead to finish, which removes the record and posts the notification. The callbacks
 * find the queue through sharedInstance, not through a captured pointer.
 */
#include "KCCommon/SocketCenter/KSAudioDownloadQueue.h"

#include "KCCommon/Netvane/NetvaneOperation.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedInstance.h"
#include "platform/net/Reachability.h"

#include <algorithm>

std::shared_ptr<KSAudioDownloadQueue> KSAudioDownloadQueue::sharedInstance() {
    return base::SharedInstance<KSAudioDownloadQueue>::get([] { return std::make_shared<KSAudioDownloadQueue>(); });
}

void KSAudioDownloadQueue::resetForTesting() {
    base::SharedInstance<KSAudioDownloadQueue>::take();
}

KSAudioDownloadQueue::KSAudioDownloadQueue()
    : networkEngine_(std::make_shared<NetvaneEngine>(std::nullopt, std::nullopt,
                                                     base::Dictionary{{"x-Power", base::Value("NetvaneKit")}})) {}

void KSAudioDownloadQueue::downloadAudioFile(std::string_view url, std::string_view savePath,
                                             std::string_view elementId, int64_t fromUser) {
    sequence_.check();
    // The record stays until finish, so a repeated request is dropped while the file is waiting
    // and while it is being fetched, even if its url or path differs.
    if (msgMap_.contains(elementId)) {
        return;
    }
    msgMap_.emplace(std::string(elementId), Record{std::string(url), std::string(savePath), fromUser, 0});
    auto sender =
        std::find_if(userMap_.begin(), userMap_.end(), [&](const auto& entry) { return entry.first == fromUser; });
    if (sender == userMap_.end()) {
        userMap_.emplace_back(fromUser, std::vector<std::string>{});
        sender = std::prev(userMap_.end());
    }
    sender->second.emplace_back(elementId);
    download();
}

bool KSAudioDownloadQueue::downloadingMsg(std::string_view elementId) const {
    return msgMap_.contains(elementId);
}

void KSAudioDownloadQueue::cancelAll() {
    sequence_.check();
    msgMap_.clear();
    userMap_.clear();
}

// Takes the next waiting id out of userMap_ and leaves its msgMap_ record alone. With sender 7
// waiting for a and b, sender 9 for c, and priority 9, successive calls give c, a, b and then
// nothing.
std::optional<std::string> KSAudioDownloadQueue::fetchNextMsg() {
    sequence_.check();
    if (userMap_.empty()) {
        return std::nullopt;
    }
    auto sender = userMap_.begin();
    if (priorityUserId_ > 0) {
        const auto priority = std::find_if(userMap_.begin(), userMap_.end(),
                                           [&](const auto& entry) { return entry.first == priorityUserId_; });
        if (priority != userMap_.end()) {
            sender = priority;
        }
    }
    // front() is valid because a sender whose list runs empty is removed below, so no empty list
    // stays in userMap_.
    std::string elementId = sender->second.front();
    sender->second.erase(sender->second.begin());
    if (sender->second.empty()) {
        userMap_.erase(sender);
    }
    return elementId;
}

void KSAudioDownloadQueue::download() {
    sequence_.check();
    while (const auto elementId = fetchNextMsg()) {
        if (!net::Reachability::sharedInstance().isReachable()) {
            finish(*elementId, false);
            continue;
        }
        const auto record = msgMap_.find(*elementId);
        if (record == msgMap_.end()) {
            continue;
        }
        auto operation = networkEngine_->operationWithURLString(record->second.url);
        if (!operation) {
            finish(*elementId, false);
            continue;
        }
        operation->setMaxBodyBytes(net::ReplyCaps::kVoice);
        // Copied for the callback, since the record may be gone by then, for example after
        // cancelAll.
        const std::string savePath = record->second.savePath;
        operation->onCompletion(
            [id = *elementId, savePath](const std::shared_ptr<NetvaneOperation>& done) {
                const auto body = done->responseData();
                const bool ok = done->HTTPStatusCode() == 200 && body && base::AtomicFile::write(savePath, *body);
                // A failed write is a failed download: the voice queue must not play a missing file.
                KSAudioDownloadQueue::sharedInstance()->finish(id, ok);
            },
            [id = *elementId](const net::Error&) { KSAudioDownloadQueue::sharedInstance()->finish(id, false); });
        networkEngine_->enqueueOperation(operation);
    }
}

void KSAudioDownloadQueue::finish(const std::string& elementId, bool result) {
    sequence_.check();
    // Erased before the post, so an observer that asks downloadingMsg gets false and may request
    // the element again.
    msgMap_.erase(elementId);
    base::Dictionary object{{"elementId", base::Value(elementId)}, {"result", base::Value(result)}};
    base::NotificationCenter::defaultCenter().post(downloadNotificationName(elementId),
                                                   std::make_shared<const base::Value>(std::move(object)));
}
