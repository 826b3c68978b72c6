#pragma once
// The hybrid pages' URL cache: one folder of files, one per address, named by the lowercase hexadecimal MD5 of
// the address text, with its bookkeeping ("cacheMap": size, "type,encoding", last use and hits per file)
// beside them. Installed as the web views' shared cache, it answers GETs of the hosts it accepts from memory
// or disk and keeps what the network answers (page documents excepted: their pages store those themselves).
// Pages, photo viewers and the settings screens also use it directly. The image cache keeps its pictures in
// the same folder under the same naming, so that each finds what the other stored.
//
// Memory is trimmed to 70% of its limit by age when a read would reach the limit; the disk, when a save finds
// it over its limit, first by fewest hits, then by age.
//
// Thread-safe. Two re-entrant locks: the map lock (map, disk usage, files) and the memory lock (responses held
// in memory); whoever needs both takes the map lock first.

#include "platform/base/Status.h"
#include "platform/base/Value.h"
#include "platform/web/UrlCache.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Hashes file names so that the maps below are searched by a string_view without making a string.
struct TesselURLCacheNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

class TesselURLCache : public web::UrlCache, public std::enable_shared_from_this<TesselURLCache> {
public:
    static constexpr uint64_t kDefaultMemoryCapacity = 10485760; // 10 MiB
    static constexpr uint64_t kDefaultDiskCapacity = 314572800;  // 300 MiB
    static constexpr std::string_view kDefaultFolderName = "tesselCache";
    static constexpr std::string_view kCacheMapFileName = "cacheMap";

    // With no folder: "tesselCache" in the caches folder, created with its parents when missing (a file of
    // that name is replaced by the folder). A given folder is used as it is.
    TesselURLCache(uint64_t memoryCapacity, uint64_t diskCapacity,
                   std::optional<std::filesystem::path> diskPath = std::nullopt);
    ~TesselURLCache() override;

    // The process-wide cache: the one set last, else one with the default capacities and folder, made on the
    // first call. Setting the first one also installs it as the web views' cache.
    static std::shared_ptr<TesselURLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<TesselURLCache> cache);

    // --- The web views' cache
    // A hit hands out the response held in memory itself; a read from disk is held there and handed out.
    web::CachedUrlResponsePtr cachedResponseForRequest(const net::UrlRequest& request) override;
    // Keeps the offered response itself in memory, not a copy.
    void storeCachedResponse(const web::CachedUrlResponsePtr& response, const net::UrlRequest& request) override;

    // --- Hooks
    virtual bool hostNeedBeCached(std::optional<std::string_view> host) const { return host.has_value(); }
    virtual web::CachedUrlResponsePtr specialCacheResponseForURLString(std::string_view urlString) {
        (void)urlString;
        return nullptr;
    }

    // --- Direct use
    static std::string getFileNameForURLString(std::string_view urlString);
    std::filesystem::path getFilePathForFileName(std::string_view fileName) const;
    // The address text of a request: GET its address, POST its address, "?" and its body; nothing otherwise.
    static std::optional<std::string> getFullURLStringForRequest(const net::UrlRequest& request);
    bool hasCacheForURLString(std::optional<std::string_view> urlString) const;
    bool hasCache(std::string_view fileName) const;
    std::optional<base::Bytes> getCachedDataByURLString(std::string_view urlString) const;
    std::optional<base::Bytes> getCachedDataByFileName(std::string_view fileName) const;
    std::optional<std::filesystem::path> getCachedFilePathByURLString(std::string_view urlString) const;
    std::optional<std::string> mimeTypeForFileByURLString(std::string_view urlString) const;
    std::optional<std::string> mimeTypeForFileByFileName(std::string_view fileName) const;
    std::optional<std::string> textEncodingNameForFileByURLString(std::string_view urlString) const;
    std::optional<std::string> textEncodingNameForFileByFileName(std::string_view fileName) const;

    // Stores the body under the address (or file name); false when the file could not be written, which
    // leaves the map as it was.
    bool saveData(const base::Bytes& data, std::string_view urlString,
                  const std::optional<std::string>& mimeType = std::nullopt,
                  const std::optional<std::string>& encodingName = std::nullopt);
    bool saveDataWithFileName(const base::Bytes& data, std::string_view fileName,
                              const std::optional<std::string>& mimeType = std::nullopt,
                              const std::optional<std::string>& encodingName = std::nullopt);
    // Fetches the address again in the background (past this cache) and stores the answer; failures are
    // ignored.
    void refreshCacheWithURLString(const std::string& urlString);

    void removeCacheForURLString(std::string_view urlString);
    void removeCacheForFileName(std::string_view fileName);
    void removeAllCaches(const std::function<void(double fraction)>& progress = nullptr);
    void removeAllCachesWithShowingCount(const std::function<void(size_t count)>& progress = nullptr);

    size_t cachedFilesCount() const;
    // Entries in the folder, the map file included.
    size_t cachedFilesCanDeleteCount() const;
    // The bytes those entries take on disk: what emptying the folder frees, the pictures the image cache keeps
    // here included, which the map does not know.
    uint64_t cachedFilesCanDeleteSize() const;

    void clearDiskUsageToSize(uint64_t target);
    void clearMemoryUsageToSize(uint64_t target);
    // Writes the map atomically; false when it could not be written.
    bool saveCacheMap();
    void didReceiveMemoryWarning();

    const std::string& cachePath() const { return cachePath_; }
    void setCachePath(std::string path) { cachePath_ = std::move(path); }
    uint64_t tesselMemoryCapacity() const { return tesselMemoryCapacity_; }
    void setTesselMemoryCapacity(uint64_t capacity) { tesselMemoryCapacity_ = capacity; }
    uint64_t tesselDiskCapacity() const { return tesselDiskCapacity_; }
    void setTesselDiskCapacity(uint64_t capacity) { tesselDiskCapacity_ = capacity; }
    uint64_t currentDiskUsage() const;
    uint64_t currentMemoryUsage() const;
    // The map's record of one file: what the four lists of "cacheMap" hold under its name.
    struct Entry {
        std::optional<uint64_t> size;
        std::optional<std::string> mimeAndEncoding;
        std::optional<float> activeTime;
        std::optional<int64_t> hits;
    };
    Entry entryForFileName(std::string_view fileName) const;

protected:
    // Holds a response in memory under the file name, counted in the memory usage.
    void keepInMemory(std::string fileName, web::CachedUrlResponsePtr response);

private:
    void loadCacheMap();
    base::Value cacheMapValue() const;
    void removeEntryLocked(const std::string& fileName);
    void removeAll(const std::function<void(size_t handled, size_t listed)>& progress);
    // One more hit and the last use now; the record is made when the name has none.
    void touchLocked(std::string_view fileName);
    static void touch(Entry& entry);
    // GET of http or https to a host this cache takes.
    bool takesAddress(const net::UrlRequest& request) const;
    template <class T> using NameMap = std::unordered_map<std::string, T, TesselURLCacheNameHash, std::equal_to<>>;
    // The names with a recorded size, fewest (or oldest) first by one field; a name without it counts as
    // `missing`. Equal values go by name.
    template <class T> std::vector<std::string> namesOrderedBy(std::optional<T> Entry::*field, T missing) const;
    // The stored body of a file name, read from disk, or the file's errno; the recorded size, when known,
    // spares asking the file.
    base::Result<base::Bytes> readFile(std::string_view fileName,
                                       std::optional<uint64_t> recordedSize = std::nullopt) const;
    static float now();

    std::atomic<uint64_t> tesselMemoryCapacity_;
    std::atomic<uint64_t> tesselDiskCapacity_;
    std::string cachePath_;

    mutable std::recursive_mutex mapLock_;
    mutable std::recursive_mutex memoryLock_;
    NameMap<web::CachedUrlResponsePtr> cachedResponses_;
    uint64_t currentMemoryUsage_ = 0;
    // One record per name, so that an answer looks its name up once.
    NameMap<Entry> records_;
    uint64_t currentDiskUsage_ = 0;
    bool diskClearing_ = false;
};
