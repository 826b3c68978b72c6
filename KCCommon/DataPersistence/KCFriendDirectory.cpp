#include "KCCommon/DataPersistence/KCFriendDirectory.h"

#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/DataPersistence/KCPersistenceFiles.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

namespace {

// The head picture a friend record names: `user_urls`.`main_url`, else `user_urls`.`head_url`, else the
// record's own `head_url`.
std::optional<std::string> headUrlOfFriend(const base::Value& record) {
    const base::Value& urls = record["user_urls"];
    const base::Value* url = &urls["main_url"];
    if (url->isNull()) {
        url = &urls["head_url"];
    }
    if (url->isNull()) {
        url = &record["head_url"];
    }
    auto text = url->asString();
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return std::string(*text);
}

// Ids are compared as 64-bit values: a 32-bit comparison would take a friend 4294967397 for a friend 101.
const base::Value* findFriend(const base::Value& list, int64_t userId) {
    for (const auto& record : list.asArray()) {
        if (KCNoticeRecord::idValue(record["user_id"]) == userId) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

KCFriendDirectory::KCFriendDirectory(std::shared_ptr<KCCacheStore> caches)
    : caches_(std::move(caches)), queue_(base::DispatchQueue::createSerial("KCDataPersistenceAssistant.headUrls")) {}

bool KCFriendDirectory::isStranger(std::string_view userId) {
    const base::Value list = caches_->getFriendList();
    for (const auto& record : list.asArray()) {
        const base::Value& id = record["user_id"];
        if (!id.isNull() && NSObjectKNAdditions::description(id) == userId) {
            return false;
        }
    }
    return true;
}

base::Value KCFriendDirectory::getOneFriendInfo(int64_t userId) {
    const base::Value list = caches_->getFriendList();
    const base::Value* record = findFriend(list, userId);
    return record ? *record : base::Value();
}

bool KCFriendDirectory::isFocusFriend(int64_t userId) {
    return findFriend(caches_->getFocusFriendsList(), userId) != nullptr;
}

bool KCFriendDirectory::isFoucsFriendOverLimit() {
    const base::Value list = caches_->getFocusFriendsList();
    return list.isArray() && list.size() >= kFocusFriendLimit;
}

void KCFriendDirectory::bulidfriendsHeadUrls(const base::Value& friends) {
    base::Value list = friends.isArray() && friends.size() > 0 ? friends : caches_->getFriendList();
    if (!list.isArray() || list.size() == 0) {
        return;
    }
    queue_.async([self = shared_from_this(), list = std::move(list), owner = KCPersistenceFiles::currentUserId()] {
        self->installHeadUrls(list, owner);
    });
}

void KCFriendDirectory::installHeadUrls(const base::Value& friends, int64_t owner) {
    queueSequence_.check();
    std::map<int64_t, std::string> urls;
    for (const auto& record : friends.asArray()) {
        const auto id = KCNoticeRecord::idValue(record["user_id"]);
        auto url = headUrlOfFriend(record);
        if (id && url) {
            urls[*id] = std::move(*url);
        }
    }
    std::lock_guard lock(mutex_);
    headUrls_ = std::move(urls);
    owner_ = owner;
}

std::optional<std::string> KCFriendDirectory::loadFriendHeadUrlsWithID(int64_t userId) {
    const int64_t owner = KCPersistenceFiles::currentUserId();
    {
        std::lock_guard lock(mutex_);
        if (headUrls_ && owner_ == owner) {
            auto found = headUrls_->find(userId);
            if (found == headUrls_->end()) {
                return std::nullopt;
            }
            return found->second;
        }
    }
    const base::Value list = caches_->getFriendList();
    const base::Value* record = findFriend(list, userId);
    if (!record) {
        return std::nullopt;
    }
    auto url = (*record)["user_urls"]["main_url"].asString();
    return url ? std::optional<std::string>(*url) : std::nullopt;
}

void KCFriendDirectory::removeFriendHeadUrls() {
    std::lock_guard lock(mutex_);
    headUrls_.reset();
}

void KCFriendDirectory::drainForTesting() {
    queue_.drain();
}
