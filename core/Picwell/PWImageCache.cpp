/*
 * Caches pictures in a map in memory and as files in one folder, both addressed by key. Storing
 * fills memory at once and queues the file write; a lookup tries memory first, then the file, and
 * puts what it read back into memory. The map and its byte count share one mutex, writes run on
 * one serial queue and delegate lookups on another, with their answers sent to the main queue. A
 * generation counter, raised by each clearing, makes writes queued earlier give up.
 */
#include "core/Picwell/PWImageCache.h"

#include "core/Picwell/PWScaledImageForPath.h"
#include "core/Picwell/UIImageForceDecode.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileManager.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/SharedInstance.h"
#include "platform/gfx/ImageEncoder.h"

#include <chrono>
#include <vector>

// The empty bodies let a delegate override only the answer it needs.
void PWImageCacheDelegate::imageCacheDidFindImage(PWImageCache&, const gfx::ImagePtr&, const std::string&,
                                                  const std::any&) {}
void PWImageCacheDelegate::imageCacheDidNotFindImage(PWImageCache&, const std::string&, const std::any&) {}

namespace {

double modificationDate(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    const auto written = entry.last_write_time(error);
    // An unreadable date becomes 0, the oldest time there is for cleanDisk, so such a file counts
    // as expired.
    if (error) {
        return 0;
    }
    // The file clock may count from another epoch, so the time is converted before it is compared
    // with the current time.
    const auto since1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
    return std::chrono::duration<double>(since1970).count();
}

// A disk that refuses a file costs only a later download: the memory part still answers, so the failure is
// logged and the cache goes on.
void logDiskFailure(const base::Result<void>& status, std::string_view what) {
    if (!status) {
        base::log(base::LogLevel::Warning, "image cache: " + std::string(what) + ": " + status.error().message());
    }
}

} // namespace

std::shared_ptr<PWImageCache> PWImageCache::sharedImageCache() {
    return base::SharedInstance<PWImageCache>::get(
        [] { return create(TesselURLCache::sharedURLCache()->cachePath()); });
}

void PWImageCache::setSharedImageCache(std::shared_ptr<PWImageCache> cache) {
    base::SharedInstance<PWImageCache>::replace(std::move(cache));
}

void PWImageCache::resetForTesting() {
    // The instance is taken out first, so the next use of the shared cache makes a new one while
    // the old one's queued work is finished here.
    if (const auto cache = base::SharedInstance<PWImageCache>::take()) {
        cache->drainQueues();
    }
}

// Lookups call shared_from_this and weak_from_this, which need a cache owned by a shared_ptr; the
// pass key keeps outside code from building one any other way.
std::shared_ptr<PWImageCache> PWImageCache::create(std::filesystem::path diskCachePath) {
    return std::make_shared<PWImageCache>(base::PassKey<PWImageCache>(), std::move(diskCachePath));
}

PWImageCache::PWImageCache(base::PassKey<PWImageCache>, std::filesystem::path diskCachePath)
    : diskCachePath_(std::move(diskCachePath)), cacheInQueue_(base::DispatchQueue::createSerial("cacheInQueue")),
      cacheOutQueue_(base::DispatchQueue::createSerial("cacheOutQueue")),
      writeGeneration_(std::make_shared<std::atomic<uint64_t>>(0)) {
    logDiskFailure(base::FileManager::createDirectories(diskCachePath_), "no cache folder");
    auto& center = base::NotificationCenter::defaultCenter();
    // The callbacks hold a bare this, so what addObserver returns is kept in members beside the
    // cache's other state.
    memoryWarning_ = center.addObserver(base::kApplicationDidReceiveMemoryWarningNotification,
                                        [this](const base::Notification&) { clearMemory(); });
    background_ = center.addObserver(base::kApplicationDidEnterBackgroundNotification,
                                     [this](const base::Notification&) { clearMemory(); });
    termination_ = center.addObserver(base::kApplicationWillTerminateNotification,
                                      [this](const base::Notification&) { cleanDisk(); });
}

PWImageCache::~PWImageCache() = default;

// --- Memory ---------------------------------------------------------------------------------------------------

int64_t PWImageCache::sizeWithImage(const gfx::ImagePtr& image) {
    return image ? static_cast<int64_t>(image->byteCount()) : 0;
}

void PWImageCache::memoryStore(const std::string& key, const gfx::ImagePtr& image) {
    std::lock_guard lock(mutex_);
    // The check looks at the total before this image is added, so the total may pass the budget by
    // one image. With a budget of 100, storing 30 on top of 90 leaves 120; the next store empties
    // the map first and counts only its own image.
    if (cacheMemSize_ > kMemoryBudget) {
        memCache_.clear();
        cacheMemSize_ = 0;
    }
    memCache_[key] = image;
    cacheMemSize_ += sizeWithImage(image); // a replaced image's bytes stay counted until the next flush
}

gfx::ImagePtr PWImageCache::memoryImage(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = memCache_.find(std::string(key));
    return found == memCache_.end() ? nullptr : found->second;
}

int64_t PWImageCache::cacheMemSize() const {
    std::lock_guard lock(mutex_);
    return cacheMemSize_;
}

// Changes the figure alone and drops no picture; a size above the budget makes the next store
// empty the map.
void PWImageCache::setCacheMemSize(int64_t size) {
    std::lock_guard lock(mutex_);
    cacheMemSize_ = size;
}

size_t PWImageCache::getMemoryCount() const {
    std::lock_guard lock(mutex_);
    return memCache_.size();
}

uint64_t PWImageCache::getMemorySize() const {
    // Only the pointers are copied under the lock. Encoding is slow, and the copies keep the
    // images alive while others use the map.
    std::vector<gfx::ImagePtr> images;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, image] : memCache_) {
            images.push_back(image);
        }
    }
    uint64_t total = 0;
    for (const auto& image : images) {
        // The result adds up JPEG sizes at the lowest quality, so it is a different measure from
        // cacheMemSize, which counts the images' own bytes. An image that cannot be encoded adds
        // nothing.
        if (auto jpeg = gfx::ImageEncoder::jpeg(*image, 0.0)) {
            total += jpeg->size();
        }
    }
    return total;
}

// --- Storing --------------------------------------------------------------------------------------------------

void PWImageCache::storeImage(const gfx::ImagePtr& image, base::Bytes data, std::string_view key, bool toDisk) {
    base::assertMainThread();
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0 || key.empty()) {
        return;
    }
    const std::string name(key);
    // Memory is filled before the write is queued, so a lookup right after this call is answered
    // without waiting for the disk.
    memoryStore(name, image);
    if (!toDisk) {
        return;
    }
    // The image travels with the write, so the queue never reads the memory part.
    cacheInQueue_.async([path = cachePathForKey(name), image, data = std::move(data), generation = writeGeneration_,
                         queuedAt = writeGeneration_->load()] {
        // A clearing since this write was queued has raised the counter, and writing now would
        // bring the picture back. A file already there is kept, so a second store under one key
        // changes only memory. The job holds the counter itself, not the cache, and can therefore
        // outlive it.
        if (generation->load() != queuedAt || base::FileManager::fileExists(path)) {
            return;
        }
        // Bytes as they came are written unchanged, which avoids a second lossy encoding; only an
        // image without them is encoded, at full quality.
        if (!data.empty()) {
            logDiskFailure(base::AtomicFile::write(path, std::span<const uint8_t>(data)), "not stored");
        } else if (auto jpeg = gfx::ImageEncoder::jpeg(*image, 1.0)) {
            logDiskFailure(base::AtomicFile::write(path, std::span<const uint8_t>(*jpeg)), "not stored");
        }
    });
}

void PWImageCache::modifyImage(const gfx::ImagePtr& image, std::string_view key) {
    std::lock_guard lock(mutex_);
    // Replaces a picture that is already in memory; a key not found there is not added.
    if (auto found = memCache_.find(std::string(key)); found != memCache_.end()) {
        found->second = image;
    }
}

// --- Looking up -----------------------------------------------------------------------------------------------

gfx::ImagePtr PWImageCache::imageFromKey(std::string_view key, bool fromDisk) {
    if (key.empty()) {
        return nullptr;
    }
    if (auto image = memoryImage(key)) {
        return image;
    }
    if (!fromDisk) {
        return nullptr;
    }
    // Read on the calling thread, so the caller waits for the disk here, unlike in
    // queryDiskCacheForKey.
    const auto data = base::AtomicFile::read(cachePathForKey(key));
    if (!data) {
        return nullptr;
    }
    gfx::ImagePtr image = PWScaledImageForPath(key, *data);
    if (image) {
        // The picture enters memory only when the main queue gets to it, so a second call before
        // then reads the file again. The weak reference lets the cache go in the meantime.
        base::mainQueue().async([weak = weak_from_this(), name = std::string(key), image] {
            if (auto cache = weak.lock()) {
                cache->memoryStore(name, image);
            }
        });
    }
    return image;
}

// An empty key and a usable picture in memory are answered before this call returns; otherwise the
// answer comes later on the main queue. Callers must be ready for both.
void PWImageCache::queryDiskCacheForKey(std::string_view key, std::shared_ptr<PWImageCacheDelegate> delegate,
                                        std::any userInfo) {
    base::assertMainThread();
    if (!delegate) {
        return;
    }
    const std::string name(key);
    if (name.empty()) {
        delegate->imageCacheDidNotFindImage(*this, name, userInfo);
        return;
    }
    // memoryImage has released the mutex by the time it returns, so the delegate may call the
    // cache again from its answer without a deadlock.
    if (auto image = memoryImage(name)) {
        if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
            delegate->imageCacheDidFindImage(*this, image, name, userInfo);
            return;
        }
        // A picture without width or height is no answer: it is dropped, and the lookup goes on to
        // the disk.
        removeImageForKey(name);
    }
    // The job owns the cache and the delegate, so both live until the answer has been given.
    cacheOutQueue_.async(
        [self = shared_from_this(), name, delegate = std::move(delegate), userInfo = std::move(userInfo)]() mutable {
            gfx::ImagePtr image;
            if (const auto data = base::AtomicFile::read(self->cachePathForKey(name))) {
                image = PWScaledImageForPath(name, *data);
                // Decoding here spares the main thread that work at the first drawing. If the
                // decoder returns nothing, the image as read is used.
                if (auto decoded = UIImageForceDecode::decodedImageWithImage(image)) {
                    image = std::move(decoded);
                }
            }
            // Everything is moved on, so the finished job on this queue holds no last reference to
            // the cache or the delegate.
            base::mainQueue().async([self = std::move(self), name = std::move(name), delegate = std::move(delegate),
                                     userInfo = std::move(userInfo), image = std::move(image)] {
                if (image) {
                    self->memoryStore(name, image);
                    delegate->imageCacheDidFindImage(*self, image, name, userInfo);
                } else {
                    delegate->imageCacheDidNotFindImage(*self, name, userInfo);
                }
            });
        });
}

// --- Removing -------------------------------------------------------------------------------------------------

void PWImageCache::removeImageForKey(std::string_view key, bool fromDisk) {
    base::assertMainThread();
    if (key.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (auto found = memCache_.find(std::string(key)); found != memCache_.end()) {
            // The count can be lower than this image's size, as setCacheMemSize may set any
            // figure; 50 less 80 gives 0 here, not -30.
            cacheMemSize_ = std::max<int64_t>(0, cacheMemSize_ - sizeWithImage(found->second));
            memCache_.erase(found);
        }
    }
    if (fromDisk) {
        logDiskFailure(base::FileManager::remove(cachePathForKey(key)), "not removed");
    }
}

void PWImageCache::clearMemory() {
    // Raised without the mutex, as the counter is atomic. Writes still waiting in the queue are
    // dropped as well, so a picture cleared before its write has run is on neither side.
    ++*writeGeneration_;
    std::lock_guard lock(mutex_);
    memCache_.clear();
    cacheMemSize_ = 0;
}

void PWImageCache::clearDisk() {
    base::assertMainThread();
    // Raised before the folder goes, so that waiting writes do not refill it. Memory is left
    // alone.
    ++*writeGeneration_;
    logDiskFailure(base::FileManager::remove(diskCachePath_), "not cleared");
    // The folder itself was removed with its files, and later writes need it again.
    logDiskFailure(base::FileManager::createDirectories(diskCachePath_), "no cache folder");
}

void PWImageCache::cleanDisk() {
    // Age matters only once the folder is larger than the limit; up to and including it, even old
    // files stay.
    if (getSize() <= kDiskCleanSize) {
        return;
    }
    const double expiry = base::Clock::currentNow() - kMaxFileAgeSeconds;
    std::vector<std::filesystem::path> expired;
    base::FileManager::walk(diskCachePath_, [&](const std::filesystem::directory_entry& entry) {
        // With a maximum age of 100 and the time at 1000, the limit is 900: a file from 900 goes,
        // one from 901 stays. Nothing younger is removed, so the folder may still be over its size
        // limit afterwards.
        if (modificationDate(entry) <= expiry) {
            expired.push_back(entry.path());
        }
        return true;
    });
    // Removal waits until the walk is over, so the folder does not change while it is being read.
    for (const auto& path : expired) {
        logDiskFailure(base::FileManager::remove(path), "expired file not removed");
    }
}

// --- Figures --------------------------------------------------------------------------------------------------

uint64_t PWImageCache::getSize() const {
    return base::FileManager::totalSize(diskCachePath_);
}

int64_t PWImageCache::getDiskCount() const {
    int64_t count = 0;
    base::FileManager::walk(diskCachePath_, [&count](const std::filesystem::directory_entry&) {
        ++count;
        return true;
    });
    return count;
}

std::filesystem::path PWImageCache::cachePathForKey(std::string_view key) const {
    if (key.empty()) {
        return {};
    }
    const auto digest = NSStringEx::md5(key);
    // The digest is the file name, so a key with slashes, such as a URL, still gives one file
    // directly in the folder. Without a digest the path is empty, which fileExists checks for.
    return digest ? diskCachePath_ / *digest : std::filesystem::path();
}

bool PWImageCache::fileExists(std::string_view key) const {
    const auto path = cachePathForKey(key);
    return !path.empty() && base::FileManager::fileExists(path);
}

// Covers the two queues only: answers that a lookup has passed to the main queue may still be
// waiting there.
void PWImageCache::drainQueues() const {
    cacheInQueue_.drain();
    cacheOutQueue_.drain();
}
