#pragma once
// A small cache of downloaded data and images: one file per key in the "KelVorCache" folder of the caches
// directory, read with an optional expiry age, and a memory table of images bounded by their total area in
// points, oldest evicted first. A URL's key is the lowercase hex MD5 of its text; keys given directly are
// file names as they are.
//
// A memory warning empties the memory table; the files stay.
//
// Not for: feed pictures (the image cache of core/Picwell).
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KVDataCache : public std::enable_shared_from_this<KVDataCache> {
public:
    static constexpr uint32_t kDefaultMaxPixelCount = 20971520;

    // The cache over caches/KelVorCache, made on first use.
    static std::shared_ptr<KVDataCache> sharedCache();
    // A cache over the folder, made when missing.
    static std::shared_ptr<KVDataCache> create(std::filesystem::path folder);
    explicit KVDataCache(std::filesystem::path folder);

    // The caches directory joined with the name, the folder made when missing.
    static std::filesystem::path cachePathWithName(std::string_view name);
    // True when the folder exists or could be made, with the folders above it.
    static bool createPathIfNecessary(const std::filesystem::path& path);

    const std::filesystem::path& cachePath() const { return cachePath_; }
    static std::string keyForURL(std::string_view url);
    std::filesystem::path cachePathForURL(std::string_view url) const { return cachePathForKey(keyForURL(url)); }
    std::filesystem::path cachePathForKey(std::string_view key) const { return cachePath_ / std::string(key); }

    bool hasDataForURL(std::string_view url) const { return hasDataForKey(keyForURL(url)); }
    bool hasDataForKey(std::string_view key) const;
    bool hasImageForURL(std::string_view url) const { return hasDataForURL(url); }
    // The file exists and was modified at most `age` seconds ago.
    bool hasDataForKey(std::string_view key, double age) const;

    std::optional<base::Bytes> dataForURL(std::string_view url) const { return dataForKey(keyForURL(url)); }
    std::optional<base::Bytes> dataForKey(std::string_view key) const;
    std::optional<base::Bytes> dataForURL(std::string_view url, double age) const {
        return dataForKey(keyForURL(url), age);
    }
    std::optional<base::Bytes> dataForKey(std::string_view key, double age) const;

    // The memory image, else the file decoded (not kept in memory), else nothing.
    gfx::ImagePtr imageForURL(std::string_view url) const { return imageForKey(keyForURL(url)); }
    gfx::ImagePtr imageForKey(std::string_view key) const;

    void storeDataForURL(const std::optional<base::Bytes>& data, std::string_view url) {
        storeDataForKey(data, keyForURL(url));
    }
    void storeDataForKey(const std::optional<base::Bytes>& data, std::string_view key);
    void storeImageForURL(const gfx::ImagePtr& image, std::string_view url) { storeImageForKey(image, keyForURL(url)); }
    void storeImageForKey(const gfx::ImagePtr& image, std::string_view key);

    // Evicts the oldest memory images until the total area is within the bound.
    void expireImagesFromMemory();

    // Deletes the key's file; a memory image stays.
    void removeURL(std::string_view url) { removeKey(keyForURL(url)); }
    void removeKey(std::string_view key);
    // Empties the memory table; with `fromDisk` the folder too, made again empty.
    void removeAll(bool fromDisk);

    uint32_t maxPixelCount() const { return maxPixelCount_; }
    void setMaxPixelCount(uint32_t count) { maxPixelCount_ = count; }
    uint32_t totalPixelCount() const { return totalPixelCount_; }
    // Memory keys from the oldest store to the newest.
    const std::deque<std::string>& sortedList() const { return sortedList_; }
    bool hasMemoryImageForKey(std::string_view key) const { return imageCache_.contains(std::string(key)); }

private:
    static uint32_t areaOf(const gfx::Image& image);
    void listenForMemoryWarnings();

    std::filesystem::path cachePath_;
    std::map<std::string, gfx::ImagePtr, std::less<>> imageCache_;
    std::deque<std::string> sortedList_;
    uint32_t totalPixelCount_ = 0;
    uint32_t maxPixelCount_ = kDefaultMaxPixelCount;
    base::ObserverToken memoryWarning_;
    base::SequenceChecker sequence_;
};
