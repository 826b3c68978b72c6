#pragma once
// The voice files of the client on disk, kept under keys (a voice's URL or the local key of a recording) in
// three folders of the caches directory chosen by a cache type: 0 "UgcAudioCache" (feed voices; any other
// number too), 1 "CommentUgcAudioCache" (comment voices), 2 "downloadUgcAudioCache" (a stream download in
// progress). A key's file is the lower-case hex MD5 of the key followed by ".mp3", the same name in every
// folder. One cache for the process; it is also the voice file store of the publish posts (KCVoiceFileStore),
// installed when the cache is made.
//
// Any thread: every call works directly on the file system, without locks.
// Not for: the voices of chat messages (their own folders per conversation).

#include "KCCommon/KCVoiceFileStore.h"

#include "platform/base/PassKey.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KVFileDataCache final : public KCVoiceFileStore, public std::enable_shared_from_this<KVFileDataCache> {
public:
    static constexpr int kDownloadVoices = 2;

    explicit KVFileDataCache(base::PassKey<KVFileDataCache>);

    // Made on first use: the three folders are created when missing.
    static std::shared_ptr<KVFileDataCache> sharedInstance();
    // For tests: the next sharedInstance() is made anew (for another caches directory).
    static void resetForTesting();

    std::filesystem::path cachePathForKey(std::string_view key, int cacheType) const;
    bool isCacheFileExistByKey(std::string_view key, int cacheType) const;
    // The old key's file renamed to the new key's in the same folder (replacing it); nothing without the file.
    void renameCacheName(std::string_view oldKey, std::string_view newKey, int cacheType);
    // Between two types the file moves to the other folder, unless a file of the new key is already there;
    // within one type it is renamed.
    void removeCacheFile(const std::string& srcKey, int srcCacheType, const std::string& dstKey,
                         int dstCacheType) override;
    std::filesystem::path getStorePath(int cacheType) const;

    // Nothing for empty data or key; a folder at its file limit is cleaned first; an older file is replaced.
    void storeData(const std::vector<uint8_t>& data, std::string_view key, int cacheType);
    void removeFileByKey(std::string_view key, int cacheType);
    // False when no file is at the old path, else whether the rename worked.
    static bool renameFileName(const std::filesystem::path& oldPath, const std::filesystem::path& newPath);
    // The folder emptied by deleting and making it again.
    void clearDisk(int cacheType);
    // The folder's entries deleted one by one; `progress` hears the running count after each, failed or not.
    void clearDiskWithBlock(const std::function<void(int count)>& progress, int cacheType);
    // At the file limit, the oldest files by modification time go, up to the removal count.
    void cleanDisk(int cacheType);
    // Sizes and entries of everything under the folder, recursively.
    int32_t getSize(int cacheType) const;
    int32_t getDiskCount(int cacheType) const;

    static int getMaxCacheFileNum(int cacheType) { return cacheType == kCommentVoices ? 30 : 300; }
    static int getDeleteCacheFileNum(int cacheType) { return cacheType == kCommentVoices ? 1 : 200; }
    // Reported, not applied: clean-up goes by file count only.
    static int64_t getMaxCacheSpace(int cacheType) { return cacheType == kCommentVoices ? 3072000 : 20480000; }
    static int64_t getMaxCacheTime(int) { return 604800; }
    static int64_t getMinCacheTime(int) { return 86400; }

private:
    std::filesystem::path diskCachePath_;
    std::filesystem::path commentDiskCachePath_;
    std::filesystem::path downLoadingDiskCachePath_;
};
