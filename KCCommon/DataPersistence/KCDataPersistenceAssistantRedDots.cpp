// Red-dot sets per source, unread counters, the icon badge, and the small per-member lists kept in the user
// defaults.

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "KCCommon/DataPersistence/KCUserChatServices.h"

#include "platform/base/FileManager.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"

#include <algorithm>

namespace {

constexpr std::string_view kRedDotFilePrefix = "kRedDotValueData";

constexpr std::string_view kUnreadReplyMessageKey = "kUnreadReplyMessageNumber";
constexpr std::string_view kUnreadTipsKey = "kUnreadTipsNumber";
constexpr std::string_view kUnreadFriendRequestKey = "kUnreadFriendRequestNumber";
constexpr std::string_view kBirReminderTagKey = "kBirReminderTag";
constexpr std::string_view kNameDisplayListKey = "nameDisplayList";
constexpr std::string_view kForbidStrangerToastKey = "forbidStrangerToast";
constexpr std::string_view kPublicAccountActivationKey = "publicAccountActivationStatus";
constexpr std::string_view kSystemMsgKeyListKey = "systemMsgKeyList";

base::UserDefaults& defaults() {
    return base::UserDefaults::standardUserDefaults();
}

bool contains(const base::Array& list, const base::Value& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool storedListContains(const std::optional<std::string>& key, const base::Value& value) {
    if (!key) {
        return false;
    }
    const auto list = defaults().arrayForKey(*key);
    return list && contains(*list, value);
}

} // namespace

// ===== Red dots =====

std::optional<std::filesystem::path> KCDataPersistenceAssistant::redDotFile(int type) {
    return userFile(std::string(kRedDotFilePrefix) + "_" + std::to_string(type));
}

base::Value KCDataPersistenceAssistant::getRedDotValueArray(int type) {
    const auto file = redDotFile(type);
    std::lock_guard lock(redDotMutex_);
    base::Value values = readArchive(file);
    return values.isArray() ? values : base::Value();
}

void KCDataPersistenceAssistant::addRedDotValue(const std::string& value, int type) {
    if (value.empty()) {
        return;
    }
    // The file is the one of the member signed in now, whenever the queue gets to it.
    queue_.async([self = shared_from_this(), file = redDotFile(type), value, type] {
        {
            std::lock_guard lock(self->redDotMutex_);
            base::Array values = readArchive(file).asArray();
            if (!contains(values, base::Value(value))) {
                values.emplace_back(value);
                writeArchive(file, base::Value(std::move(values)));
            }
        }
        self->postNotificationToShowRedDot(type);
    });
}

void KCDataPersistenceAssistant::addRedDotValueWithArray(const base::Array& values, int type) {
    if (values.empty()) {
        return;
    }
    const auto file = redDotFile(type);
    {
        std::lock_guard lock(redDotMutex_);
        base::Array set = readArchive(file).asArray();
        if (set.empty()) {
            set = values;
        } else {
            for (const auto& value : values) {
                if (!contains(set, value)) {
                    set.push_back(value);
                }
            }
        }
        writeArchive(file, base::Value(std::move(set)));
    }
    // Outside the lock: observers read the sets again.
    postNotificationToShowRedDot(type);
}

void KCDataPersistenceAssistant::removeRedDotValue(const std::string& value, int type) {
    if (value.empty()) {
        return;
    }
    queue_.async([self = shared_from_this(), file = redDotFile(type), value, type] {
        {
            std::lock_guard lock(self->redDotMutex_);
            base::Array values = readArchive(file).asArray();
            if (!values.empty()) {
                std::erase(values, base::Value(value));
                if (values.empty()) {
                    self->queue_.async([self, file, type] { self->removeAllRedDotValueAt(file, type); });
                } else {
                    writeArchive(file, base::Value(std::move(values)));
                }
            }
        }
        self->postNotificationToShowRedDot(type);
    });
}

void KCDataPersistenceAssistant::removeAllRedDotValue(int type) {
    queue_.async(
        [self = shared_from_this(), file = redDotFile(type), type] { self->removeAllRedDotValueAt(file, type); });
}

void KCDataPersistenceAssistant::removeAllRedDotValueAt(const std::optional<std::filesystem::path>& file, int type) {
    if (file) {
        std::lock_guard lock(redDotMutex_);
        (void)base::FileManager::remove(*file);
    }
    postNotificationToShowRedDot(type);
}

void KCDataPersistenceAssistant::postNotificationToShowRedDot(int type) {
    const bool messageCentre = type == kRedDotReplyMessage || type == kRedDotTips || type == kRedDotFriendRequest;
    auto object = std::make_shared<std::string>(messageCentre ? kMessageRedDot : kChatRedDot);
    base::NotificationCenter::defaultCenter().post(kNavRedDotNotification, std::move(object));
}

int64_t KCDataPersistenceAssistant::redDotCount(int type) {
    return static_cast<int64_t>(getRedDotValueArray(type).size());
}

int64_t KCDataPersistenceAssistant::getChatRedDotNum() {
    return redDotCount(kRedDotChat);
}

int64_t KCDataPersistenceAssistant::getTipsRedDotNum() {
    return redDotCount(kRedDotTips);
}

int64_t KCDataPersistenceAssistant::getFriendRequestRedDotNum() {
    return redDotCount(kRedDotFriendRequest);
}

int64_t KCDataPersistenceAssistant::getRedDotNum() {
    return redDotCount(kRedDotChat) + redDotCount(kRedDotReplyMessage);
}

int64_t KCDataPersistenceAssistant::getMessageRedDotNum() {
    return static_cast<int64_t>(getUnreadMessageList().size());
}

// ===== Counters =====

// A count of unread things is never below 0, however many "read" events arrive for one "new" one.
void KCDataPersistenceAssistant::setCounter(std::string_view key, int64_t number, bool needAdd) {
    const auto userKeyText = userKey(key);
    if (!userKeyText) {
        return;
    }
    auto store = getInstance();
    std::lock_guard lock(store->defaultsMutex_);
    auto& settings = defaults();
    int64_t value = number;
    if (needAdd) {
        const int64_t stored = std::max<int64_t>(settings.integerForKey(*userKeyText), 0);
        value = number > 0 && stored > INT64_MAX - number ? INT64_MAX : stored + number;
    }
    settings.setInteger(std::max<int64_t>(value, 0), *userKeyText);
    (void)settings.synchronize();
}

int64_t KCDataPersistenceAssistant::getCounter(std::string_view key) {
    const auto userKeyText = userKey(key);
    return userKeyText ? std::max<int64_t>(defaults().integerForKey(*userKeyText), 0) : 0;
}

void KCDataPersistenceAssistant::setUnreadReplyMessageNumber(int64_t number, bool needAdd) {
    setCounter(kUnreadReplyMessageKey, number, needAdd);
}

void KCDataPersistenceAssistant::setUnreadTipSNumber(int64_t number, bool needAdd) {
    setCounter(kUnreadTipsKey, number, needAdd);
}

void KCDataPersistenceAssistant::setUnreadFriendRequestNumber(int64_t number, bool needAdd) {
    setCounter(kUnreadFriendRequestKey, number, needAdd);
}

int64_t KCDataPersistenceAssistant::getUnreadReplyMessageNumber() {
    return getCounter(kUnreadReplyMessageKey);
}

int64_t KCDataPersistenceAssistant::getUnreadTipsNumber() {
    return getCounter(kUnreadTipsKey);
}

int64_t KCDataPersistenceAssistant::getUnreadFriendRequestNumber() {
    return getCounter(kUnreadFriendRequestKey);
}

int64_t KCDataPersistenceAssistant::getUnreadReplyAndFriendRequestNumber() {
    return getUnreadReplyMessageNumber() + getUnreadFriendRequestNumber();
}

int64_t KCDataPersistenceAssistant::getAppIconBadgeNumber() {
    uint64_t chat = 0;
    if (auto services = KCUserChatServices::current(); services && currentUserId() != 0) {
        chat = services->totalUnreadMessageCount();
    }
    const int64_t total =
        getUnreadReplyAndFriendRequestNumber() + static_cast<int64_t>(std::min<uint64_t>(chat, kMaxBadgeNumber));
    return std::min(total, kMaxBadgeNumber);
}

void KCDataPersistenceAssistant::setBirReminderTag(bool tag) {
    if (const auto key = userKey(kBirReminderTagKey)) {
        defaults().setBool(tag, *key);
        (void)defaults().synchronize();
    }
}

bool KCDataPersistenceAssistant::getBirReminderTag() {
    const auto key = userKey(kBirReminderTagKey);
    return key && defaults().boolForKey(*key);
}

// ===== Per-member lists =====

void KCDataPersistenceAssistant::updateUserList(std::string_view key,
                                                const std::function<void(base::Value& stored)>& change) {
    const auto userKeyText = userKey(key);
    if (!userKeyText) {
        return;
    }
    auto store = getInstance();
    std::lock_guard lock(store->defaultsMutex_);
    auto& settings = defaults();
    base::Value stored = settings.objectForKey(*userKeyText);
    change(stored);
    settings.setObject(std::move(stored), *userKeyText);
    (void)settings.synchronize();
}

void KCDataPersistenceAssistant::updateOpenNameDisplay(int64_t groupId, bool isOn) {
    updateUserList(kNameDisplayListKey, [groupId, isOn](base::Value& stored) {
        base::Array list = stored.asArray();
        const base::Value id(groupId);
        if (contains(list, id) && !isOn) {
            std::erase(list, id);
        } else if (!contains(list, id) && isOn) {
            list.push_back(id);
        }
        stored = base::Value(std::move(list));
    });
}

bool KCDataPersistenceAssistant::getNameDisplayStatus(int64_t groupId) {
    return storedListContains(userKey(kNameDisplayListKey), base::Value(groupId));
}

void KCDataPersistenceAssistant::addForbidStrangerToast(int64_t userId) {
    updateUserList(kForbidStrangerToastKey, [userId](base::Value& stored) {
        base::Array list = stored.asArray();
        if (!contains(list, base::Value(userId))) {
            list.emplace_back(userId);
        }
        stored = base::Value(std::move(list));
    });
}

bool KCDataPersistenceAssistant::getForbidStrangerToastStatus(int64_t userId) {
    return storedListContains(userKey(kForbidStrangerToastKey), base::Value(userId));
}

void KCDataPersistenceAssistant::updatePublicAccountActivationStatus(const std::optional<std::string>& accountId,
                                                                     bool activated) {
    if (!accountId) {
        return;
    }
    updateUserList(kPublicAccountActivationKey, [&accountId, activated](base::Value& stored) {
        base::Dictionary statuses = stored.asDictionary();
        statuses.set(*accountId, base::Value(activated));
        stored = base::Value(std::move(statuses));
    });
}

bool KCDataPersistenceAssistant::getPublicAccountActivationStatus(const std::optional<std::string>& accountId) {
    const auto key = userKey(kPublicAccountActivationKey);
    if (!accountId || !key) {
        return false;
    }
    const auto statuses = defaults().dictionaryForKey(*key);
    return statuses && statuses->find(*accountId).asBool().value_or(false);
}

void KCDataPersistenceAssistant::addMsgKey(std::string_view key) {
    updateUserList(kSystemMsgKeyListKey, [key](base::Value& stored) {
        base::Array list = stored.asArray();
        if (!contains(list, base::Value(key))) {
            list.emplace_back(key);
        }
        stored = base::Value(std::move(list));
    });
    getInstance()->clearSystemMsgKeyListCache();
}

bool KCDataPersistenceAssistant::isNewSystemMsg(std::string_view key) {
    const base::Value list =
        readDefaultsWithCopy(getInstance()->systemMsgKeyList_, userKey(kSystemMsgKeyListKey), currentUserId(), false);
    return !contains(list.asArray(), base::Value(key));
}

void KCDataPersistenceAssistant::clearSystemMsgKeyListCache() {
    dropCopy(systemMsgKeyList_);
}
