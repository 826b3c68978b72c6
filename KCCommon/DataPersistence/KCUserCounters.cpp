#include "KCCommon/DataPersistence/KCUserCounters.h"

#include "KCCommon/DataPersistence/KCPersistenceFiles.h"
#include "KCCommon/DataPersistence/KCUserChatServices.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::string_view kUnreadReplyMessageKey = "kUnreadReplyMessageNumber";
constexpr std::string_view kUnreadTipsKey = "kUnreadTipsNumber";
constexpr std::string_view kUnreadFriendRequestKey = "kUnreadFriendRequestNumber";
constexpr std::string_view kBirReminderTagKey = "kBirReminderTag";
constexpr std::string_view kNameDisplayListKey = "nameDisplayList";
constexpr std::string_view kForbidStrangerToastKey = "forbidStrangerToast";
constexpr std::string_view kPublicAccountActivationKey = "publicAccountActivationStatus";
constexpr std::string_view kSystemMsgKeyListKey = "systemMsgKeyList";

bool listHolds(base::ArrayView list, const base::Value& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool storedListHolds(std::string_view key, const base::Value& value) {
    const auto userKey = KCPersistenceFiles::userKey(key);
    if (!userKey) {
        return false;
    }
    const auto list = KCPersistenceFiles::defaults().arrayForKey(*userKey);
    return list && listHolds(*list, value);
}

// Appends the value to the stored array unless it is there.
void appendOnce(base::Value& stored, const base::Value& value) {
    base::Array list = stored.asArray().toArray();
    if (!listHolds(list, value)) {
        list.push_back(value);
    }
    stored = base::Value(std::move(list));
}

} // namespace

// ===== Counters =====

// A count of unread things is never below 0, however many "read" events arrive for one "new" one.
void KCUserCounters::setCounters(std::span<const CounterChange> changes, bool needAdd) {
    std::lock_guard lock(mutex_);
    auto& settings = KCPersistenceFiles::defaults();
    bool changed = false;
    for (const CounterChange& change : changes) {
        const auto userKey = KCPersistenceFiles::userKey(change.key);
        if (!userKey) {
            return;
        }
        int64_t value = change.number;
        if (needAdd) {
            const int64_t stored = std::max<int64_t>(settings.integerForKey(*userKey), 0);
            value = change.number > 0 && stored > INT64_MAX - change.number ? INT64_MAX : stored + change.number;
        }
        settings.setInteger(std::max<int64_t>(value, 0), *userKey);
        changed = true;
    }
    if (changed) {
        (void)settings.synchronize();
    }
}

int64_t KCUserCounters::getCounter(std::string_view key) {
    const auto userKey = KCPersistenceFiles::userKey(key);
    return userKey ? std::max<int64_t>(KCPersistenceFiles::defaults().integerForKey(*userKey), 0) : 0;
}

void KCUserCounters::setUnreadReplyMessageNumber(int64_t number, bool needAdd) {
    const CounterChange change{kUnreadReplyMessageKey, number};
    setCounters({&change, 1}, needAdd);
}

void KCUserCounters::setUnreadTipSNumber(int64_t number, bool needAdd) {
    const CounterChange change{kUnreadTipsKey, number};
    setCounters({&change, 1}, needAdd);
}

void KCUserCounters::setUnreadFriendRequestNumber(int64_t number, bool needAdd) {
    const CounterChange change{kUnreadFriendRequestKey, number};
    setCounters({&change, 1}, needAdd);
}

void KCUserCounters::addUnreadNotices(int64_t replies, int64_t tips, int64_t friendRequests) {
    CounterChange changes[3];
    size_t count = 0;
    for (const CounterChange change :
         {CounterChange{kUnreadReplyMessageKey, replies}, CounterChange{kUnreadTipsKey, tips},
          CounterChange{kUnreadFriendRequestKey, friendRequests}}) {
        if (change.number != 0) {
            changes[count++] = change;
        }
    }
    setCounters({changes, count}, true);
}

int64_t KCUserCounters::getUnreadReplyMessageNumber() {
    return getCounter(kUnreadReplyMessageKey);
}

int64_t KCUserCounters::getUnreadTipsNumber() {
    return getCounter(kUnreadTipsKey);
}

int64_t KCUserCounters::getUnreadFriendRequestNumber() {
    return getCounter(kUnreadFriendRequestKey);
}

int64_t KCUserCounters::getUnreadReplyAndFriendRequestNumber() {
    return getUnreadReplyMessageNumber() + getUnreadFriendRequestNumber();
}

int64_t KCUserCounters::getAppIconBadgeNumber() {
    uint64_t chat = 0;
    if (auto services = KCUserChatServices::current(); services && KCPersistenceFiles::currentUserId() != 0) {
        chat = services->totalUnreadMessageCount();
    }
    const int64_t total =
        getUnreadReplyAndFriendRequestNumber() + static_cast<int64_t>(std::min<uint64_t>(chat, kMaxBadgeNumber));
    return std::min(total, kMaxBadgeNumber);
}

void KCUserCounters::setBirReminderTag(bool tag) {
    if (const auto key = KCPersistenceFiles::userKey(kBirReminderTagKey)) {
        KCPersistenceFiles::defaults().setBool(tag, *key);
        (void)KCPersistenceFiles::defaults().synchronize();
    }
}

bool KCUserCounters::getBirReminderTag() {
    const auto key = KCPersistenceFiles::userKey(kBirReminderTagKey);
    return key && KCPersistenceFiles::defaults().boolForKey(*key);
}

// ===== Per-member lists =====

void KCUserCounters::updateUserEntry(std::string_view key, const std::function<void(base::Value& stored)>& change) {
    const auto userKey = KCPersistenceFiles::userKey(key);
    if (!userKey) {
        return;
    }
    std::lock_guard lock(mutex_);
    auto& settings = KCPersistenceFiles::defaults();
    base::Value stored = settings.objectForKey(*userKey);
    change(stored);
    settings.setObject(std::move(stored), *userKey);
    (void)settings.synchronize();
}

void KCUserCounters::updateOpenNameDisplay(int64_t groupId, bool isOn) {
    updateUserEntry(kNameDisplayListKey, [groupId, isOn](base::Value& stored) {
        base::Array list = stored.asArray().toArray();
        const base::Value id(groupId);
        if (listHolds(list, id) && !isOn) {
            std::erase(list, id);
        } else if (!listHolds(list, id) && isOn) {
            list.push_back(id);
        }
        stored = base::Value(std::move(list));
    });
}

bool KCUserCounters::getNameDisplayStatus(int64_t groupId) {
    return storedListHolds(kNameDisplayListKey, base::Value(groupId));
}

void KCUserCounters::addForbidStrangerToast(int64_t userId) {
    updateUserEntry(kForbidStrangerToastKey,
                    [userId](base::Value& stored) { appendOnce(stored, base::Value(userId)); });
}

bool KCUserCounters::getForbidStrangerToastStatus(int64_t userId) {
    return storedListHolds(kForbidStrangerToastKey, base::Value(userId));
}

void KCUserCounters::updatePublicAccountActivationStatus(const std::optional<std::string>& accountId, bool activated) {
    if (!accountId) {
        return;
    }
    updateUserEntry(kPublicAccountActivationKey, [&accountId, activated](base::Value& stored) {
        base::Dictionary statuses = stored.asDictionary();
        statuses.set(*accountId, base::Value(activated));
        stored = base::Value(std::move(statuses));
    });
}

bool KCUserCounters::getPublicAccountActivationStatus(const std::optional<std::string>& accountId) {
    const auto key = KCPersistenceFiles::userKey(kPublicAccountActivationKey);
    if (!accountId || !key) {
        return false;
    }
    const auto statuses = KCPersistenceFiles::defaults().dictionaryForKey(*key);
    return statuses && statuses->find(*accountId).asBool().value_or(false);
}

void KCUserCounters::addMsgKey(std::string_view key) {
    updateUserEntry(kSystemMsgKeyListKey, [key](base::Value& stored) { appendOnce(stored, base::Value(key)); });
    clearSystemMsgKeyListCache();
}

bool KCUserCounters::isNewSystemMsg(std::string_view key) {
    const base::Value list = systemMsgKeyList_.readDefaults(KCPersistenceFiles::userKey(kSystemMsgKeyListKey),
                                                            KCPersistenceFiles::currentUserId(), false);
    const base::ArrayView keys = list.asArray();
    return !listHolds(keys, base::Value(key));
}

void KCUserCounters::clearSystemMsgKeyListCache() {
    systemMsgKeyList_.drop();
}
