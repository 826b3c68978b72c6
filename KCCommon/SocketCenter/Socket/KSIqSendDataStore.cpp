/*
 * Matches replies on the chat connection to the queries waiting for them. A cache call hands the
 * query to the module queue, where it enters both the map of pending queries and the id tracker; a
 * reply is routed through the tracker on that same queue and ends in process(), which removes the
 * query and runs its blocks. Queries for latest messages are also indexed by conversation under a
 * separate lock, so that other threads can look them up directly.
 */
#include "KCCommon/SocketCenter/Socket/KSIqSendDataStore.h"

#include "platform/base/WeakCallback.h"

KSIqSendDataStore::KSIqSendDataStore()
    : XMPPModule("KSIqSendDataStore"), responseTracker_(std::make_unique<XMPPIDTracker>(moduleQueue())) {}

KSIqSendDataStore::~KSIqSendDataStore() {
    // The tracker belongs to the module queue: it goes there, after whatever is queued.
    if (isInModuleQueue()) {
        // Already on the queue: a sync from here would wait for itself.
        responseTracker_.reset();
    } else {
        moduleQueue().sync([this] { responseTracker_.reset(); });
    }
}

void KSIqSendDataStore::cacheIq(const std::shared_ptr<KSBaseIq>& query) {
    // Read now, not on the queue, so the id must be set before the query is cached.
    const std::string id = query->iqid();
    // The store must be owned by a shared_ptr; otherwise this weak pointer is empty and the query
    // is never registered.
    onModuleQueue([weak = weak_from_this(), id, query] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->iqProcessing_[id] = query;
        // The tracker belongs to the store, so its callback holds the store weakly; a strong
        // pointer would keep both alive for good.
        self->responseTracker_->addID(
            id,
            [weak](const base::Value& reply, const XMPPBasicTrackingInfo& info) {
                if (auto store = weak.lock()) {
                    store->process(info, reply);
                }
            },
            kQueryTimeout);
    });
}

void KSIqSendDataStore::process(const XMPPBasicTrackingInfo& info, const base::Value& reply) {
    // The id the tracker called for: a reply can only settle the query it was routed to.
    const std::string id = info.elementID();
    auto it = iqProcessing_.find(id);
    // No entry means the query was settled before, so a second answer for the id does nothing.
    if (it == iqProcessing_.end()) {
        return;
    }
    auto query = it->second;
    iqProcessing_.erase(it);
    // The conversation is released before the blocks run, so they no longer find this query as
    // pending. The targets lock ends with this scope, which lets a block call the lookups without
    // deadlock.
    if (auto latest = std::dynamic_pointer_cast<KSLatestMsgs>(query); latest && !latest->uidorroomid.empty()) {
        std::lock_guard lock(targetsMutex_);
        latestMsgTargetId_.erase(latest->uidorroomid);
    }
    query->runBlock(reply);
    responseTracker_->removeID(id);
}

void KSIqSendDataStore::cacheIqLatesMsgs(const std::shared_ptr<KSLatestMsgs>& query) {
    if (!query->uidorroomid.empty()) {
        std::lock_guard lock(targetsMutex_);
        // Indexed on the caller's thread, ahead of the queued registration, so that a lookup right
        // after this call already finds the query.
        latestMsgTargetId_[query->uidorroomid] = query;
    }
    cacheIq(query);
}

void KSIqSendDataStore::cacheIqHistoryMsgs(const std::shared_ptr<KSHistoryMsgs>& query) {
    cacheIq(query);
}

void KSIqSendDataStore::cacheLatestUserMessagesIq(const std::shared_ptr<KSLatestUserMessagesIq>& query) {
    cacheIq(query);
}

void KSIqSendDataStore::cachePublicAccountCommandIq(const std::shared_ptr<KSChatPublicAccountCommandIq>& query) {
    cacheIq(query);
}

void KSIqSendDataStore::cacheGetBlockStranger(const std::shared_ptr<KSGetBlockStranger>& query) {
    cacheIq(query);
}

void KSIqSendDataStore::cacheSetBlockStranger(const std::shared_ptr<KSSetBlockStranger>& query) {
    cacheIq(query);
}

void KSIqSendDataStore::dispatchIq(const base::Value& iqDictionary) {
    const auto id = iqDictionary["iq"]["id"].asString();
    if (!id) {
        return;
    }
    // The id is copied into a string of its own because the work runs after this call has
    // returned.
    base::runWeakOn(moduleQueue(), this, [id = std::string(*id), iqDictionary](KSIqSendDataStore& self) {
        self.responseTracker_->invokeForID(id, iqDictionary);
    });
}

void KSIqSendDataStore::processCachedIqWithParsedResult(const std::string& iqid, const base::Value& result) {
    base::runWeakOn(moduleQueue(), this,
                    [iqid, result](KSIqSendDataStore& self) { self.responseTracker_->invokeForID(iqid, result); });
}

bool KSIqSendDataStore::isCachedIqLatesMsgs(const std::string& targetId) const {
    return getCachedIqLatestMsgsByTargetId(targetId) != nullptr;
}

std::shared_ptr<KSLatestMsgs> KSIqSendDataStore::getCachedIqLatestMsgsByTargetId(const std::string& targetId) const {
    std::lock_guard lock(targetsMutex_);
    auto it = latestMsgTargetId_.find(targetId);
    return it == latestMsgTargetId_.end() ? nullptr : it->second;
}

std::shared_ptr<KSLatestMsgs> KSIqSendDataStore::getCachedIqLatestMsgsByIqId(const std::string& iqid) const {
    std::lock_guard lock(targetsMutex_);
    // The index is keyed by conversation, so an id needs a walk through it. Queries cached without
    // a target are not found here.
    for (const auto& [target, query] : latestMsgTargetId_) {
        if (query->iqid() == iqid) {
            return query;
        }
    }
    return nullptr;
}
