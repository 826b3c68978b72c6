/*
 * Maps a key and a cache type to one file path and works on the disk directly. No index is kept in
 * memory: the files themselves are the state, and counts, sizes and ages are read from the folder
 * on each call. Storing counts the folder first and, at the limit, trims it by age before the new
 * file is written. File system errors are caught in error codes and dropped, except in
 * renameFileName, so a caller that must know whether a store or move worked checks for the file
 * afterwards.
 */
#include "KNClasses/Floors/Audio/KVFileDataCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/SharedInstance.h"

#include "platform/base/AtomicFile.h"

#include <algorithm>
#include <system_error>

KVFileDataCache::KVFileDataCache(base::PassKey<KVFileDataCache>) {
    const auto caches = base::FileLocations::sharedInstance().caches();
    diskCachePath_ = caches / "UgcAudioCache";
    commentDiskCachePath_ = caches / "CommentUgcAudioCache";
    downLoadingDiskCachePath_ = caches / "downloadUgcAudioCache";
    // A folder that cannot be made does not stop construction; the result is dropped and later
    // calls on that folder find no files.
    for (const auto& folder : {diskCachePath_, commentDiskCachePath_, downLoadingDiskCachePath_}) {
        if (!base::FileManager::isDirectory(folder)) {
            (void)base::FileManager::createDirectories(folder);
        }
    }
}

std::shared_ptr<KVFileDataCache> KVFileDataCache::sharedInstance() {
    return base::SharedInstance<KVFileDataCache>::get([] {
        auto cache = std::make_shared<KVFileDataCache>(base::PassKey<KVFileDataCache>());
        // Installed inside the factory, so this happens once for each instance made, and again for
        // the one made after resetForTesting().
        KCVoiceFileStore::install(cache);
        return cache;
    });
}

void KVFileDataCache::resetForTesting() {
    const auto old = base::SharedInstance<KVFileDataCache>::take();
    // The store is cleared only if it is still this cache; one that a test has installed in its
    // place stays.
    if (old && KCVoiceFileStore::current() == old) {
        KCVoiceFileStore::install(nullptr);
    }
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
    // The hash gives a name of fixed length without slashes, so a whole URL can serve as a key.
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
    // With an error code the rename does not throw; if it fails, the file stays under the old key.
    std::error_code error;
    std::filesystem::rename(from, cachePathForKey(newKey, cacheType), error);
}

void KVFileDataCache::removeCacheFile(const std::string& srcKey, int srcCacheType, const std::string& dstKey,
                                      int dstCacheType) {
    if (srcCacheType == dstCacheType) {
        renameCacheName(srcKey, dstKey, srcCacheType);
        return;
    }
    const auto from = cachePathForKey(srcKey, srcCacheType);
    const auto to = cachePathForKey(dstKey, dstCacheType);
    if (!base::FileManager::fileExists(from) || base::FileManager::fileExists(to)) {
        return; // a move never replaces what is there
    }
    // Both folders lie under the same caches directory, so a rename can move the file without
    // copying its bytes.
    std::error_code error;
    std::filesystem::rename(from, to, error);
}

void KVFileDataCache::storeData(const std::vector<uint8_t>& data, std::string_view key, int cacheType) {
    if (data.empty() || key.empty()) {
        return;
    }
    // Trimming comes before the write. At 300 feed files up to 200 go, which leaves 101 with the
    // new one; at 30 comment files one goes, which leaves 30 again. Replacing the file of a key
    // already stored triggers this too, since only the count is looked at.
    if (getDiskCount(cacheType) >= getMaxCacheFileNum(cacheType)) {
        cleanDisk(cacheType);
    }
    (void)base::AtomicFile::write(cachePathForKey(key, cacheType), std::span<const uint8_t>(data));
}

void KVFileDataCache::removeFileByKey(std::string_view key, int cacheType) {
    std::error_code error;
    std::filesystem::remove(cachePathForKey(key, cacheType), error);
}

bool KVFileDataCache::renameFileName(const std::filesystem::path& oldPath, const std::filesystem::path& newPath) {
    if (!base::FileManager::fileExists(oldPath)) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(oldPath, newPath, error);
    return !error;
}

void KVFileDataCache::clearDisk(int cacheType) {
    const auto folder = getStorePath(cacheType);
    std::error_code error;
    // This takes the folder itself as well, so it has to be made again here: the constructor,
    // which made it first, does not run a second time.
    std::filesystem::remove_all(folder, error);
    (void)base::FileManager::createDirectories(folder);
}

void KVFileDataCache::clearDiskWithBlock(const std::function<void(int count)>& progress, int cacheType) {
    std::error_code error;
    // Paths are collected before anything is deleted, because a directory iterator gives no
    // guarantee about entries removed while it walks.
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(getStorePath(cacheType), error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back(it->path());
    }
    int count = 0;
    for (const auto& entry : entries) {
        std::error_code ignored;
        std::filesystem::remove_all(entry, ignored);
        if (progress) {
            progress(++count);
        }
    }
}

void KVFileDataCache::cleanDisk(int cacheType) {
    if (getDiskCount(cacheType) < getMaxCacheFileNum(cacheType)) {
        return;
    }
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(getStorePath(cacheType), error), end; !error && it != end;
         it.increment(error)) {
        // Names starting with a dot are not candidates for removal, although getDiskCount() counts
        // them.
        if (it->path().filename().string().starts_with(".")) {
            continue;
        }
        std::error_code ignored;
        entries.emplace_back(std::filesystem::last_write_time(it->path(), ignored), it->path());
    }
    // Pairs compare by time and then by path, so the oldest come first. A file whose time could
    // not be read has the smallest possible time and goes before the others.
    std::sort(entries.begin(), entries.end());
    int removed = 0;
    for (const auto& [time, path] : entries) {
        if (removed >= getDeleteCacheFileNum(cacheType)) {
            break;
        }
        if (path.empty()) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        // Counted even if the removal failed, so one clean-up tries no more than the set number of
        // entries.
        ++removed;
    }
}

int32_t KVFileDataCache::getSize(int cacheType) const {
    int64_t total = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(getStorePath(cacheType), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored)) {
            total += static_cast<int64_t>(it->file_size(ignored));
        }
    }
    return static_cast<int32_t>(total);
}

int32_t KVFileDataCache::getDiskCount(int cacheType) const {
    int32_t count = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(getStorePath(cacheType), error), end; !error && it != end;
         it.increment(error)) {
        // Folders count as well as files: a subfolder holding two files adds three.
        ++count;
    }
    return count;
}
