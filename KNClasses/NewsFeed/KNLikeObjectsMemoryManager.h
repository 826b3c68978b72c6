#pragma once
// A process-wide registry of like objects by gid (at most one per gid), and KNLikeObjectObserver, a handle
// through which a view follows the like flag of one gid and likes or withdraws the like. Entries stay until
// removed or replaced by a later registration of the same gid; a handle that goes away leaves its entry.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include "KNClasses/NewsFeed/KNLikeObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class KNLikeObjectsMemoryManager {
public:
    static KNLikeObjectsMemoryManager& sharedInstance();

    // Stores a new like object under the dictionary's "gid" as text; nothing without one.
    void addLikeObjectByDic(const base::Value& dataDic);
    // Replaces any object stored under the gid; nothing when either is missing.
    void addLikeObject(const std::shared_ptr<KNLikeObject>& likeObject, std::string_view gid);
    void removeLikeObjectForGid(std::string_view gid);
    std::shared_ptr<KNLikeObject> likeObjectForGid(std::string_view gid) const;

    void resetForTesting() { likeObjectsDic_.clear(); }

private:
    std::map<std::string, std::shared_ptr<KNLikeObject>, std::less<>> likeObjectsDic_;
    base::SequenceChecker sequence_;
};

class KNLikeObjectObserver : public KSKeyValueObserver, public std::enable_shared_from_this<KNLikeObjectObserver> {
public:
    using ObserverBlock = std::function<void(KNLikeObject& likeObject)>;

    // Registers a new like object made from the dictionary under its "gid" and follows it.
    static std::shared_ptr<KNLikeObjectObserver> withDataDic(const base::Value& dataDic, ObserverBlock block);
    // Follows the object the registry holds for the gid; inert (counts and flag 0, likes send nothing) without.
    static std::shared_ptr<KNLikeObjectObserver> withGid(std::string_view gid, ObserverBlock block);
    ~KNLikeObjectObserver() override;

    uint32_t likeCounts() const { return likeObject_ ? likeObject_->likeCounts() : 0; }
    int64_t isLike() const { return likeObject_ ? likeObject_->isLike() : 0; }
    const std::shared_ptr<KNLikeObject>& likeObject() const { return likeObject_; }
    const std::string& gid() const { return gid_; }

    // The flag first (observers run at once), then the count, then the request; neither checks the flag.
    void likeFeed();
    void dislikeFeed();

    void observeValueForKeyPath(std::string_view keyPath, KSTableObject& object) override;

private:
    void follow(ObserverBlock block);

    std::string gid_;
    std::shared_ptr<KNLikeObject> likeObject_;
    ObserverBlock block_;
};
