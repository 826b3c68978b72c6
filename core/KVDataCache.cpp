/*
 * Keeps data as one file per key and, beside it, a memory table of images limited by total area.
 * Storing an image updates the table, the age-ordered key list and the running area together, then
 * writes a PNG through the same path as plain data. Reading an image tries memory first and then
 * decodes the file. Eviction and memory warnings touch only the memory side, so an evicted image
 * can still be read from its file if one was written.
 */
#include "core/KVDataCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/MainThread.h"
#include "platform/base/SharedInstance.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// The file's modification date in seconds since 1970, or nothing when it cannot be read.
std::optional<double> modificationDate(const std::filesystem::path& file) {
    // The error_code overload reports a missing file as an error instead of throwing, so absence
    // is an ordinary result.
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    // The file clock's epoch is not fixed by the standard; converting to the system clock makes
    // the value comparable with the current time.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

} // namespace

std::shared_ptr<KVDataCache> KVDataCache::sharedCache() {
    return base::SharedInstance<KVDataCache>::get([] { return create(cachePathWithName("KelVorCache")); });
}

std::shared_ptr<KVDataCache> KVDataCache::create(std::filesystem::path folder) {
    auto cache = std::make_shared<KVDataCache>(std::move(folder));
    // Has to follow make_shared: inside the constructor weak_from_this() would still be empty. A
    // cache built directly with the constructor therefore does not listen for memory warnings.
    cache->listenForMemoryWarnings();
    return cache;
}

KVDataCache::KVDataCache(std::filesystem::path folder) : cachePath_(std::move(folder)) {
    createPathIfNecessary(cachePath_);
}

void KVDataCache::listenForMemoryWarnings() {
    sequence_.check();
    // Images are cheap to read again from their files; the files stay for the next launch.
    memoryWarning_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationDidReceiveMemoryWarningNotification, base::mainQueue(),
        [weak = weak_from_this()](const base::Notification&) {
            // The observer holds only a weak pointer, so the subscription does not keep the cache
            // alive.
            if (const auto cache = weak.lock()) {
                cache->removeAll(false);
            }
        });
}

std::filesystem::path KVDataCache::cachePathWithName(std::string_view name) {
    auto path = base::FileLocations::sharedInstance().caches() / std::string(name);
    createPathIfNecessary(path);
    return path;
}

bool KVDataCache::createPathIfNecessary(const std::filesystem::path& path) {
    if (base::FileManager::isDirectory(path)) {
        return true;
    }
    return static_cast<bool>(base::FileManager::createDirectories(path));
}

std::string KVDataCache::keyForURL(std::string_view url) {
    // Hashing turns a URL, slashes and query included, into one flat file name.
    return NSStringEx::md5(url).value_or("");
}

bool KVDataCache::hasDataForKey(std::string_view key) const {
    // Looks only at the disk; an image held in memory alone does not count.
    return base::FileManager::fileExists(cachePathForKey(key));
}

bool KVDataCache::hasDataForKey(std::string_view key, double age) const {
    // With an age of 60, a file written 30 seconds ago gives -30 >= -60 and counts; one written 90
    // seconds ago does not. A date in the future counts as fresh.
    const auto modified = modificationDate(cachePathForKey(key));
    // A file exactly `age` seconds old still counts.
    return modified && *modified - base::Clock::currentNow() >= -age;
}

std::optional<base::Bytes> KVDataCache::dataForKey(std::string_view key) const {
    return base::optionalOf(base::AtomicFile::read(cachePathForKey(key)));
}

std::optional<base::Bytes> KVDataCache::dataForKey(std::string_view key, double age) const {
    if (!hasDataForKey(key, age)) {
        return std::nullopt;
    }
    return dataForKey(key);
}

gfx::ImagePtr KVDataCache::imageForKey(std::string_view key) const {
    base::assertMainThread();
    // The map's transparent comparison lets a string_view be looked up without building a string.
    if (const auto found = imageCache_.find(key); found != imageCache_.end()) {
        return found->second;
    }
    const auto bytes = dataForKey(key);
    if (!bytes) {
        return nullptr;
    }
    return gfx::ImageDecoder::decode(*bytes);
}

void KVDataCache::storeDataForKey(const std::optional<base::Bytes>& data, std::string_view key) {
    sequence_.check();
    // No data means no change: a file already stored under the key stays as it is.
    if (!data) {
        return;
    }
    // The folder may have been deleted since construction, so it is made again before each write.
    createPathIfNecessary(cachePath_);
    (void)base::AtomicFile::write(cachePathForKey(key), std::span<const uint8_t>(*data));
}

uint32_t KVDataCache::areaOf(const gfx::Image& image) {
    const gfx::Size size = image.size();
    // In points: 320 by 480 counts 153600, so the default bound holds 136 such images.
    return static_cast<uint32_t>(size.width * size.height);
}

void KVDataCache::storeImageForKey(const gfx::ImagePtr& image, std::string_view key) {
    sequence_.check();
    base::assertMainThread();
    if (!image) {
        return;
    }
    const uint32_t area = areaOf(*image);
    // The replaced image's area and list entry go first, so that a key is counted and listed once
    // and moves to the newest place.
    if (const auto found = imageCache_.find(key); found != imageCache_.end()) {
        totalPixelCount_ -= found->second ? areaOf(*found->second) : 0;
        std::erase(sortedList_, key);
    }
    totalPixelCount_ += area;
    // Runs before the new key is listed, so an image cannot evict itself; one larger than the
    // whole bound empties the rest and stays. With a bound of 100, a total of 80 and a new area of
    // 50, evicting an oldest image of 30 brings 130 down to 100 and stops.
    if (maxPixelCount_ < totalPixelCount_) {
        expireImagesFromMemory();
    }
    sortedList_.emplace_back(key);
    imageCache_.insert_or_assign(std::string(key), image);
    // The memory entry is already in place, so a failed encoding costs only the file.
    if (const auto png = gfx::ImageEncoder::png(*image)) {
        storeDataForKey(*png, key);
    }
}

void KVDataCache::expireImagesFromMemory() {
    sequence_.check();
    while (!sortedList_.empty()) {
        // Moved out before pop_front() destroys the element, as the key is still needed for the
        // lookup.
        const std::string key = std::move(sortedList_.front());
        sortedList_.pop_front();
        if (const auto found = imageCache_.find(key); found != imageCache_.end()) {
            totalPixelCount_ -= found->second ? areaOf(*found->second) : 0;
            imageCache_.erase(found);
        }
        // Tested after each eviction, so a call on a non-empty list drops at least its oldest key;
        // storeImageForKey() calls only when over the bound.
        if (totalPixelCount_ <= maxPixelCount_) {
            break;
        }
    }
}

void KVDataCache::removeKey(std::string_view key) {
    sequence_.check();
    const auto file = cachePathForKey(key);
    // Afterwards hasDataForKey() is false, yet imageForKey() can still answer from memory.
    if (base::FileManager::fileExists(file)) {
        (void)base::FileManager::remove(file);
    }
}

void KVDataCache::removeAll(bool fromDisk) {
    sequence_.check();
    // Table, list and total describe the same images and must be reset together, or later
    // evictions would count wrongly.
    imageCache_.clear();
    sortedList_.clear();
    totalPixelCount_ = 0;
    if (fromDisk) {
        (void)base::FileManager::remove(cachePath_);
        createPathIfNecessary(cachePath_);
    }
}
