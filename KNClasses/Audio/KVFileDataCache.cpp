/*
 * Maps a key and a cache type to one file path, and checks, renames or moves the file there.
 * cachePathForKey() underlies these operations: getStorePath() picks the folder and the key's MD5
 * gives the name. The object itself holds just the three folder paths, set in the constructor. The
 * process-wide instance sits in a slot guarded by a mutex and becomes the posts' voice store as
 * soon as it is made.
 */
#include "KNClasses/Audio/KVFileDataCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>
#include <system_error>

namespace {

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must already hold instanceMutex(). The first call also registers the reset hook, which
// takes that mutex itself when it runs.
std::shared_ptr<KVFileDataCache>& instanceSlot() {
    static base::NoDestructor<std::shared_ptr<KVFileDataCache>> instance;
    static const base::ResetRegistry::Registration reset("KVFileDataCache", [] { KVFileDataCache::resetForTesting(); });
    return *instance;
}

} // namespace

KVFileDataCache::KVFileDataCache(base::PassKey<KVFileDataCache>) {
    const auto caches = base::FileLocations::shared().caches();
    diskCachePath_ = caches / "UgcAudioCache";
    commentDiskCachePath_ = caches / "CommentUgcAudioCache";
    downLoadingDiskCachePath_ = caches / "downloadUgcAudioCache";
    for (const auto& folder : {diskCachePath_, commentDiskCachePath_, downLoadingDiskCachePath_}) {
        // A failed creation is not reported; the path members are set either way.
        if (!base::FileManager::isDirectory(folder)) {
            (void)base::FileManager::createDirectories(folder);
        }
    }
}

std::shared_ptr<KVFileDataCache> KVFileDataCache::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    auto& instance = instanceSlot();
    if (!instance) {
        instance = std::make_shared<KVFileDataCache>(base::PassKey<KVFileDataCache>());
        // Runs with the mutex held. The mutex is not recursive, so nothing called from here may
        // come back into sharedInstance().
        KCVoiceFileStore::install(instance);
    }
    return instance;
}

void KVFileDataCache::resetForTesting() {
    std::lock_guard lock(instanceMutex());
    // The posts' store is cleared only if it is still this instance; a different store installed
    // since then stays in place.
    if (instanceSlot() && KCVoiceFileStore::current() == instanceSlot()) {
        KCVoiceFileStore::install(nullptr);
    }
    instanceSlot().reset();
}

std::filesystem::path KVFileDataCache::getStorePath(int cacheType) const {
    switch (cacheType) {
    case kCommentVoices:
        return commentDiskCachePath_;
    case kDownloadVoices:
        return downLoadingDiskCachePath_;
    default:
        return diskCachePath_;
    }
}

std::filesystem::path KVFileDataCache::cachePathForKey(std::string_view key, int cacheType) const {
    return getStorePath(cacheType) / (NSStringEx::md5(key).value_or(std::string()) + ".mp3");
}

bool KVFileDataCache::isCacheFileExistByKey(std::string_view key, int cacheType) const {
    return base::FileManager::fileExists(cachePathForKey(key, cacheType));
}

void KVFileDataCache::renameCacheName(std::string_view oldKey, std::string_view newKey, int cacheType) {
    const auto from = cachePathForKey(oldKey, cacheType);
    if (!base::FileManager::fileExists(from)) {
        return;
    }
    // The error_code overload keeps a failed rename from throwing, and the error is then dropped.
    std::error_code error;
    std::filesystem::rename(from, cachePathForKey(newKey, cacheType), error);
}

void KVFileDataCache::removeCacheFile(const std::string& srcKey, int srcCacheType, const std::string& dstKey,
                                      int dstCacheType) {
    // Within one folder the rename path is taken, which replaces a file already kept under the new
    // key. Between folders the check further down leaves both files as they are.
    if (srcCacheType == dstCacheType) {
        renameCacheName(srcKey, dstKey, srcCacheType);
        return;
    }
    const auto from = cachePathForKey(srcKey, srcCacheType);
    const auto to = cachePathForKey(dstKey, dstCacheType);
    if (!base::FileManager::fileExists(from) || base::FileManager::fileExists(to)) {
        return; // a move never replaces what is there
    }
    std::error_code error;
    std::filesystem::rename(from, to, error);
}
