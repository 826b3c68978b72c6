#include "KCCommon/DataPersistence/KCRedDotStore.h"

#include "KCCommon/DataPersistence/KCPersistenceFiles.h"

#include "platform/base/FileManager.h"
#include "platform/base/NotificationCenter.h"

#include <algorithm>

namespace {

constexpr std::string_view kRedDotFilePrefix = "kRedDotValueData";

bool setHolds(const base::Array& values, const base::Value& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

KCRedDotStore::KCRedDotStore() : queue_(base::DispatchQueue::createSerial("KCDataPersistenceAssistant.redDots")) {}

KCRedDotStore::File KCRedDotStore::fileOf(int type) {
    return KCPersistenceFiles::userFile(std::string(kRedDotFilePrefix) + "_" + std::to_string(type));
}

base::Value KCRedDotStore::getRedDotValueArray(int type) {
    const File file = fileOf(type);
    std::lock_guard lock(mutex_);
    base::Value values = KCPersistenceFiles::readArchive(file);
    return values.isArray() ? values : base::Value();
}

int64_t KCRedDotStore::count(int type) {
    return static_cast<int64_t>(getRedDotValueArray(type).size());
}

void KCRedDotStore::addRedDotValue(const std::string& value, int type) {
    if (value.empty()) {
        return;
    }
    queue_.async([self = shared_from_this(), file = fileOf(type), value, type] { self->addQueued(file, value, type); });
}

void KCRedDotStore::addQueued(const File& file, const std::string& value, int type) {
    queueSequence_.check();
    {
        std::lock_guard lock(mutex_);
        base::Array values = KCPersistenceFiles::readArchive(file).asArray();
        if (!setHolds(values, base::Value(value))) {
            values.emplace_back(value);
            KCPersistenceFiles::writeArchive(file, base::Value(std::move(values)));
        }
    }
    postNotificationToShowRedDot(type);
}

void KCRedDotStore::addRedDotValueWithArray(const base::Array& values, int type) {
    if (values.empty()) {
        return;
    }
    const File file = fileOf(type);
    {
        std::lock_guard lock(mutex_);
        base::Array set = KCPersistenceFiles::readArchive(file).asArray();
        if (set.empty()) {
            set = values;
        } else {
            for (const auto& value : values) {
                if (!setHolds(set, value)) {
                    set.push_back(value);
                }
            }
        }
        KCPersistenceFiles::writeArchive(file, base::Value(std::move(set)));
    }
    // Outside the lock: observers read the sets again.
    postNotificationToShowRedDot(type);
}

void KCRedDotStore::removeRedDotValue(const std::string& value, int type) {
    if (value.empty()) {
        return;
    }
    queue_.async(
        [self = shared_from_this(), file = fileOf(type), value, type] { self->removeQueued(file, value, type); });
}

void KCRedDotStore::removeQueued(const File& file, const std::string& value, int type) {
    queueSequence_.check();
    {
        std::lock_guard lock(mutex_);
        base::Array values = KCPersistenceFiles::readArchive(file).asArray();
        if (!values.empty()) {
            std::erase(values, base::Value(value));
            if (values.empty()) {
                queue_.async([self = shared_from_this(), file, type] { self->removeAllQueued(file, type); });
            } else {
                KCPersistenceFiles::writeArchive(file, base::Value(std::move(values)));
            }
        }
    }
    postNotificationToShowRedDot(type);
}

void KCRedDotStore::removeAllRedDotValue(int type) {
    queue_.async([self = shared_from_this(), file = fileOf(type), type] { self->removeAllQueued(file, type); });
}

void KCRedDotStore::removeAllQueued(const File& file, int type) {
    queueSequence_.check();
    if (file) {
        std::lock_guard lock(mutex_);
        (void)base::FileManager::remove(*file);
    }
    postNotificationToShowRedDot(type);
}

void KCRedDotStore::postNotificationToShowRedDot(int type) {
    const bool messageCentre = type == kRedDotReplyMessage || type == kRedDotTips || type == kRedDotFriendRequest;
    auto object = std::make_shared<std::string>(messageCentre ? kMessageRedDot : kChatRedDot);
    base::NotificationCenter::defaultCenter().post(kNavRedDotNotification, std::move(object));
}

void KCRedDotStore::drainForTesting() {
    queue_.drain();
}
