#pragma once
// The process-wide cache of downloaded pictures: decoded images in memory under a 12 MiB budget, and the
// encoded files on disk, one per key, named by the lowercase hexadecimal MD5 of the key. The disk folder is
// the page cache's ("tesselCache"), so that a picture a web page loaded is found here under the same URL
// text, and the reverse.
//
// The memory part is all-or-nothing: a store that finds more than the budget accounted drops every memory
// image first. Disk writes and asynchronous reads run on two serial queues of their own; a stored file is
// never rewritten. At termination, a folder above 100 MiB loses every entry 7 days old or older.
//
// Stores, removals and queries belong to the main thread; answers come back there. imageFromKey() may be
// called from any thread.
//
// Not for: downloading (PicwellManager), or files that are not pictures (the page cache).

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/PassKey.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class PWImageCache;

// The answer of an asynchronous query. `userInfo` is the asker's object, given back as it was.
class PWImageCacheDelegate {
public:
    virtual ~PWImageCacheDelegate() = default;
    virtual void imageCacheDidFindImage(PWImageCache& cache, const gfx::ImagePtr& image, const std::string& key,
                                        const std::any& userInfo);
    virtual void imageCacheDidNotFindImage(PWImageCache& cache, const std::string& key, const std::any& userInfo);
};

class PWImageCache : public std::enable_shared_from_this<PWImageCache> {
public:
    static constexpr int64_t kMemoryBudget = 12582912;    // 12 MiB
    static constexpr uint64_t kDiskCleanSize = 104857600; // 100 MiB
    static constexpr double kMaxFileAgeSeconds = 604800;  // 7 days

    // The shared cache, made on first use in the page cache's folder.
    static std::shared_ptr<PWImageCache> sharedImageCache();
    // Puts another cache in its place (a host with its own folder, a test).
    static void setSharedImageCache(std::shared_ptr<PWImageCache> cache);
    // For tests: forgets the shared cache once its queues have run what was queued, so that no disk work of one
    // test runs on into the next or into the exit of the process.
    static void resetForTesting();
    // A cache over the folder, created with its parents when missing. It answers the application's memory
    // warnings and background entry with clearMemory() and its termination with cleanDisk().
    static std::shared_ptr<PWImageCache> create(std::filesystem::path diskCachePath);

    PWImageCache(base::PassKey<PWImageCache>, std::filesystem::path diskCachePath);
    ~PWImageCache();
    PWImageCache(const PWImageCache&) = delete;
    PWImageCache& operator=(const PWImageCache&) = delete;

    // --- Storing (an empty key is no key)
    // Memory, and with toDisk a file when the key has none: the bytes as given, or without bytes the JPEG
    // (quality 1.0) of the image. Nothing for no image or no key.
    void storeImage(const gfx::ImagePtr& image, base::Bytes data, std::string_view key, bool toDisk);
    void storeImage(const gfx::ImagePtr& image, std::string_view key) { storeImage(image, {}, key, true); }
    void storeImage(const gfx::ImagePtr& image, std::string_view key, bool toDisk) {
        storeImage(image, {}, key, toDisk);
    }
    // Replaces the memory image of a key that is in memory; nothing else.
    void modifyImage(const gfx::ImagePtr& image, std::string_view key);

    // --- Looking up
    // The memory image, else with fromDisk the key's file decoded (scale from the key); a disk hit joins the
    // memory part a moment later, on the main thread.
    gfx::ImagePtr imageFromKey(std::string_view key, bool fromDisk = true);
    // A memory hit answers at once; otherwise the file is read and decoded on the reading queue and the
    // answer comes on the main thread. No delegate: nothing happens.
    void queryDiskCacheForKey(std::string_view key, std::shared_ptr<PWImageCacheDelegate> delegate,
                              std::any userInfo = {});

    // --- Removing
    void removeImageForKey(std::string_view key, bool fromDisk = true);
    // Drops the memory part and the disk writes not yet started.
    void clearMemory();
    // Drops the disk writes not yet started and empties the folder.
    void clearDisk();
    // Above 100 MiB in the folder: deletes every entry modified 7 days ago or earlier, whoever wrote it.
    void cleanDisk();

    // --- Figures
    // Bytes of every file below the folder.
    uint64_t getSize() const;
    // Entries below the folder.
    int64_t getDiskCount() const;
    // The lengths of a JPEG at quality 0.0 of every memory image, summed.
    uint64_t getMemorySize() const;
    size_t getMemoryCount() const;
    // The running byte count of the memory part (bytes per row times height of each image stored).
    int64_t cacheMemSize() const;
    void setCacheMemSize(int64_t size);

    const std::filesystem::path& diskCachePath() const { return diskCachePath_; }
    // The folder joined with the MD5 of the key; empty for no key.
    std::filesystem::path cachePathForKey(std::string_view key) const;
    bool fileExists(std::string_view key) const;
    static int64_t sizeWithImage(const gfx::ImagePtr& image);

    // For tests: waits until both queues have run what was queued.
    void drainQueues() const;

private:
    // The common step of every store: drops everything first when over budget, then adds.
    void memoryStore(const std::string& key, const gfx::ImagePtr& image);
    gfx::ImagePtr memoryImage(std::string_view key) const;

    const std::filesystem::path diskCachePath_;
    base::DispatchQueue cacheInQueue_;
    base::DispatchQueue cacheOutQueue_;
    // Writes queued under an older generation are dropped: how clearMemory() and clearDisk() cancel them.
    std::shared_ptr<std::atomic<uint64_t>> writeGeneration_;

    mutable std::mutex mutex_;
    std::unordered_map<std::string, gfx::ImagePtr> memCache_;
    int64_t cacheMemSize_ = 0;

    base::ObserverToken memoryWarning_;
    base::ObserverToken background_;
    base::ObserverToken termination_;
};
