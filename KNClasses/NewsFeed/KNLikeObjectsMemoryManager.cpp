/*
 * Shares like objects by gid, so that places showing the same item react to each other's toggles.
 * An observer handle either registers a new object through withDataDic or joins a registered one
 * through withGid. Its likeFeed and dislikeFeed change that object, whose flag setter leads back
 * to the block of each handle following it, and then send the request. Destroying a handle ends
 * its observation but leaves the object in the map.
 */
#include "KNClasses/NewsFeed/KNLikeObjectsMemoryManager.h"

#include "KNClasses/Floors/NewsFeedCell/KNLikeRequest.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

KNLikeObjectsMemoryManager& KNLikeObjectsMemoryManager::sharedInstance() {
    static base::NoDestructor<KNLikeObjectsMemoryManager> manager;
    static base::ResetRegistry::Registration reset("KNLikeObjectsMemoryManager", [] { manager->resetForTesting(); });
    return *manager;
}

// A gid already present gets the new object; handles made earlier keep following the one they
// hold.
void KNLikeObjectsMemoryManager::addLikeObjectByDic(const base::Value& dataDic) {
    sequence_.check();
    if (!dataDic.isDictionary() || !dataDic.contains("gid")) {
        return;
    }
    auto likeObject = KNLikeObject::create(dataDic);
    likeObjectsDic_[KNLikeObject::stringForKey("gid", dataDic)] = likeObject;
}

void KNLikeObjectsMemoryManager::addLikeObject(const std::shared_ptr<KNLikeObject>& likeObject, std::string_view gid) {
    sequence_.check();
    if (!likeObject || gid.empty()) {
        return;
    }
    likeObjectsDic_[std::string(gid)] = likeObject;
}

void KNLikeObjectsMemoryManager::removeLikeObjectForGid(std::string_view gid) {
    sequence_.check();
    if (const auto it = likeObjectsDic_.find(gid); it != likeObjectsDic_.end()) {
        likeObjectsDic_.erase(it);
    }
}

std::shared_ptr<KNLikeObject> KNLikeObjectsMemoryManager::likeObjectForGid(std::string_view gid) const {
    sequence_.check();
    const auto it = likeObjectsDic_.find(gid);
    return it == likeObjectsDic_.end() ? nullptr : it->second;
}

// The handle gets a like object in either case, but that object is registered and followed only
// when there is both a block and a non-empty gid.
std::shared_ptr<KNLikeObjectObserver> KNLikeObjectObserver::withDataDic(const base::Value& dataDic,
                                                                        ObserverBlock block) {
    auto handle = std::make_shared<KNLikeObjectObserver>();
    handle->likeObject_ = KNLikeObject::create(dataDic);
    if (dataDic.contains("gid")) {
        handle->gid_ = KNLikeObject::stringForKey("gid", dataDic);
    }
    if (block && !handle->gid_.empty()) {
        KNLikeObjectsMemoryManager::sharedInstance().addLikeObject(handle->likeObject_, handle->gid_);
        handle->follow(std::move(block));
    }
    return handle;
}

// With an unregistered gid the handle stays without an object, and its likeFeed and dislikeFeed do
// nothing. Without a block it can still toggle, but hears no changes.
std::shared_ptr<KNLikeObjectObserver> KNLikeObjectObserver::withGid(std::string_view gid, ObserverBlock block) {
    auto handle = std::make_shared<KNLikeObjectObserver>();
    handle->likeObject_ = KNLikeObjectsMemoryManager::sharedInstance().likeObjectForGid(gid);
    if (handle->likeObject_) {
        handle->gid_ = std::string(gid);
    }
    if (handle->likeObject_ && block && !gid.empty()) {
        handle->follow(std::move(block));
    }
    return handle;
}

KNLikeObjectObserver::~KNLikeObjectObserver() {
    if (likeObject_) {
        likeObject_->removeObserver(this);
    }
}

// weak_from_this works only once a shared_ptr owns the handle, so the factories call this after
// make_shared. Only the flag's key is followed; a change of count alone does not run the block.
void KNLikeObjectObserver::follow(ObserverBlock block) {
    block_ = std::move(block);
    likeObject_->addObserver(weak_from_this(), std::string(KNLikeObject::kIsLikeKey));
}

void KNLikeObjectObserver::observeValueForKeyPath(std::string_view keyPath, KSTableObject& object) {
    (void)object;
    if (keyPath == KNLikeObject::kIsLikeKey && block_ && likeObject_) {
        block_(*likeObject_);
    }
}

// The local state changes before the request goes out, so followers react without waiting for the
// server.
void KNLikeObjectObserver::likeFeed() {
    if (!likeObject_) {
        return;
    }
    likeObject_->setIsLike(1);
    likeObject_->setLikeCounts(likeObject_->likeCounts() + 1);
    KNLikeRequest::create()->addLike(gid_);
}

void KNLikeObjectObserver::dislikeFeed() {
    if (!likeObject_) {
        return;
    }
    likeObject_->setIsLike(0);
    // The count is unsigned: taking 1 from 0 would wrap to 4294967295, so 0 stays 0.
    if (likeObject_->likeCounts() != 0) {
        likeObject_->setLikeCounts(likeObject_->likeCounts() - 1);
    }
    KNLikeRequest::create()->removeLike(gid_);
}
