#include "KCCommon/DataPersistence/KCPersistenceFiles.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

int64_t KCPersistenceFiles::currentUserId() {
    return KCMainUser::sharedInstance()->identity()->userId.value_or(0);
}

std::optional<std::filesystem::path> KCPersistenceFiles::userFile(std::string_view name) {
    const int64_t userId = currentUserId();
    if (userId == 0) {
        return std::nullopt;
    }
    const auto folder = KCMainUser::documentPath() / std::to_string(userId);
    (void)base::FileManager::createDirectories(folder); // a failure shows as a failed write, which is not reported
    return folder / name;
}

std::filesystem::path KCPersistenceFiles::sharedFile(std::string_view name) {
    const auto folder = KCMainUser::documentPath();
    (void)base::FileManager::createDirectories(folder);
    return folder / name;
}

base::Value KCPersistenceFiles::readArchive(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        return base::Value();
    }
    return base::KeyedUnarchiver::unarchiveValueWithFile(*file).value_or(base::Value());
}

void KCPersistenceFiles::writeArchive(const std::optional<std::filesystem::path>& file, const base::Value& value) {
    if (file) {
        (void)base::KeyedArchiver::archiveRootObject(value, *file);
    }
}

void KCPersistenceFiles::removeFile(const std::optional<std::filesystem::path>& file) {
    if (file) {
        (void)base::FileManager::remove(*file);
    }
}

std::optional<std::string> KCPersistenceFiles::userKey(std::string_view key) {
    const int64_t userId = currentUserId();
    if (userId == 0) {
        return std::nullopt;
    }
    return std::string(key) + std::to_string(userId);
}

base::UserDefaults& KCPersistenceFiles::defaults() {
    return base::UserDefaults::standardUserDefaults();
}
