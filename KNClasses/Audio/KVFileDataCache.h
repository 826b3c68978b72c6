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

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

private:
    std::filesystem::path diskCachePath_;
    std::filesystem::path commentDiskCachePath_;
    std::filesystem::path downLoadingDiskCachePath_;
};
