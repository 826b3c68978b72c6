#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"

#include <mutex>

namespace {

std::mutex sharedMutex;
std::shared_ptr<TesselURLCache> sharedCache;

std::filesystem::path defaultFolder() {
    std::filesystem::path folder = base::FileLocations::shared().caches() / TesselURLCache::kDefaultFolderName;
    if (base::FileManager::fileExists(folder) && !base::FileManager::isDirectory(folder)) {
        (void)base::FileManager::remove(folder);
    }
    // A folder that cannot be made shows as failed reads and writes of the cache itself.
    (void)base::FileManager::createDirectories(folder);
    return folder;
}

} // namespace

TesselURLCache::TesselURLCache(uint64_t memoryCapacity, uint64_t diskCapacity,
                               std::optional<std::filesystem::path> diskPath)
    : tesselMemoryCapacity_(memoryCapacity), tesselDiskCapacity_(diskCapacity),
      cachePath_(diskPath ? diskPath->string() : defaultFolder().string()) {}

std::shared_ptr<TesselURLCache> TesselURLCache::sharedURLCache() {
    std::lock_guard lock(sharedMutex);
    if (!sharedCache) {
        sharedCache = std::make_shared<TesselURLCache>(kDefaultMemoryCapacity, kDefaultDiskCapacity);
    }
    return sharedCache;
}

void TesselURLCache::setSharedURLCache(std::shared_ptr<TesselURLCache> cache) {
    std::lock_guard lock(sharedMutex);
    sharedCache = std::move(cache);
}
