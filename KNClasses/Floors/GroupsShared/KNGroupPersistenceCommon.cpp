/*
 * Keeps a group's profile and member list on disk and in one shared memory entry. The public save
 * and get methods are thin: they hand a member pointer, the expected shape and a file name to
 * saveGroupCache() or readGroupCache(), which hold the logic once for both kinds. A save fills
 * memory first and writes the file after; a read tries memory, then the file, and refills memory
 * from it. Both go through isCurrentId(), which moves the entry to the member and group asked for.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupPersistenceCommon.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>
#include <system_error>

namespace {

// The copies belong to userId and groupId together, so a change of either id must empty both. The
// lock guards all the other fields.
struct GroupCacheKey {
    std::mutex lock;
    int64_t userId = 0;
    int64_t groupId = 0;
    std::optional<base::Value> profile;
    std::optional<base::Value> members;
    int64_t fileReads = 0;
};

GroupCacheKey& groupCache() {
    static base::NoDestructor<GroupCacheKey> cache;
    static const base::ResetRegistry::Registration reset("KNGroupPersistenceCommon",
                                                         [] { KNGroupPersistenceCommon::resetForTesting(); });
    return *cache;
}

using Copy = std::optional<base::Value> GroupCacheKey::*;

bool saveGroupCache(int64_t groupId, const base::Value& value, bool isArray, Copy copy, std::string_view fileName) {
    if (isArray ? !value.isArray() : !value.isDictionary()) {
        return false;
    }
    {
        auto& cache = groupCache();
        // Called for its effect: it moves the entry to this group and drops another group's
        // copies. It must run before the guard below, because it takes the same mutex, which is
        // not recursive.
        KNGroupPersistenceCommon::isCurrentId(groupId);
        const std::lock_guard guard(cache.lock);
        // Set before the folder is made, so memory can answer even when the save returns false for
        // want of a folder.
        cache.*copy = value;
    }
    const auto folder = KNGroupPersistenceCommon::KNGroupPersistencePath(groupId);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        return false;
    }
    (void)base::KeyedArchiver::archiveRootObject(value, folder / fileName);
    return true;
}

std::optional<base::Value> readGroupCache(int64_t groupId, bool isArray, Copy copy, std::string_view fileName) {
    auto& cache = groupCache();
    if (KNGroupPersistenceCommon::isCurrentId(groupId)) {
        const std::lock_guard guard(cache.lock);
        if (cache.*copy) {
            return cache.*copy;
        }
    }
    {
        const std::lock_guard guard(cache.lock);
        // Counts the attempt before its outcome is known, so a missing file counts too.
        ++cache.fileReads;
    }
    auto read = base::KeyedUnarchiver::unarchiveValueWithFile(
        KNGroupPersistenceCommon::KNGroupPersistencePath(groupId) / fileName);
    // A file of the wrong shape is treated like no file, and memory stays as it is.
    if (!read || (isArray ? !read->isArray() : !read->isDictionary())) {
        return std::nullopt;
    }
    const std::lock_guard guard(cache.lock);
    // Kept only while the key is still this member and group.
    if (cache.userId == KCMainUser::sharedInstance()->userId().value_or(0) && cache.groupId == groupId) {
        cache.*copy = *read;
    }
    return std::move(*read);
}

} // namespace

// With nobody signed in the member id is 0, so group 7 lies under "lbsgroup/0/7".
std::filesystem::path KNGroupPersistenceCommon::KNGroupPersistencePath(int64_t groupId) {
    return KCMainUser::documentPath() / kFolderName /
           std::to_string(KCMainUser::sharedInstance()->userId().value_or(0)) / std::to_string(groupId);
}

bool KNGroupPersistenceCommon::isCurrentId(int64_t groupId) {
    auto& cache = groupCache();
    const int64_t userId = KCMainUser::sharedInstance()->userId().value_or(0);
    const std::lock_guard guard(cache.lock);
    if (cache.userId == userId && cache.groupId == groupId) {
        return true;
    }
    cache.userId = userId;
    cache.groupId = groupId;
    cache.profile.reset();
    cache.members.reset();
    return false;
}

// Drops both copies but leaves the key, so the next read for the same group goes to its file and
// fills memory again.
void KNGroupPersistenceCommon::updateCatch() {
    auto& cache = groupCache();
    const std::lock_guard guard(cache.lock);
    cache.profile.reset();
    cache.members.reset();
}

bool KNGroupPersistenceCommon::KNGroupPersistenceSaveGroupProfileInfo(int64_t groupId, const base::Value& profile) {
    return saveGroupCache(groupId, profile, false, &GroupCacheKey::profile, kProfileFileName);
}

std::optional<base::Value> KNGroupPersistenceCommon::KNGroupPersistenceGetGroupProfileInfo(int64_t groupId) {
    return readGroupCache(groupId, false, &GroupCacheKey::profile, kProfileFileName);
}

bool KNGroupPersistenceCommon::KNGroupPersistenceSaveGroupMembers(int64_t groupId, const base::Value& members) {
    return saveGroupCache(groupId, members, true, &GroupCacheKey::members, kMembersFileName);
}

std::optional<base::Value> KNGroupPersistenceCommon::KNGroupPersistenceGetGroupMembers(int64_t groupId) {
    return readGroupCache(groupId, true, &GroupCacheKey::members, kMembersFileName);
}

int64_t KNGroupPersistenceCommon::fileReadsForTesting() {
    auto& cache = groupCache();
    const std::lock_guard guard(cache.lock);
    return cache.fileReads;
}

// The count of file reads runs on, so a test has to compare it before and after.
void KNGroupPersistenceCommon::resetForTesting() {
    auto& cache = groupCache();
    const std::lock_guard guard(cache.lock);
    cache.userId = 0;
    cache.groupId = 0;
    cache.profile.reset();
    cache.members.reset();
}
