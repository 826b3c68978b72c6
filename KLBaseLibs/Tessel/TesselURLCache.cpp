#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageFormat.h"
#include "platform/web/PageLoader.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

std::mutex sharedMutex;
std::shared_ptr<TesselURLCache> sharedCache;

constexpr std::string_view kSizeList = "fileSizeList";
constexpr std::string_view kMimeList = "fileMimeTypeList";
constexpr std::string_view kTimeList = "fileActiveTimeList";
constexpr std::string_view kHitsList = "fileCacheHitsList";
// Answers with these endings are never kept: JSON calls and the client's own style sheets and script.
constexpr std::string_view kNeverStoredEndings[] = {"&_json", "min.client.kelvor.css", "qm.min.client.kelvor.js",
                                                    "min.client.skin.css", "min.client.skin.night.css"};
constexpr double kMemoryTrimShare = 0.7;
constexpr uint64_t kHitTrimThreshold = 10240;

std::filesystem::path defaultFolder() {
    std::filesystem::path folder = base::FileLocations::shared().caches() / TesselURLCache::kDefaultFolderName;
    if (base::FileManager::fileExists(folder) && !base::FileManager::isDirectory(folder)) {
        (void)base::FileManager::remove(folder);
    }
    // A folder that cannot be made shows as failed reads and writes of the cache itself.
    (void)base::FileManager::createDirectories(folder);
    return folder;
}

std::optional<std::string> schemeAndHost(std::string_view url, std::string* host) {
    const size_t separator = url.find("://");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = url.substr(separator + 3);
    *host = std::string(rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size())));
    std::string scheme(url.substr(0, separator));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

std::pair<std::string, std::string> splitMimeAndEncoding(std::string_view entry) {
    const size_t comma = entry.find(',');
    if (comma == std::string_view::npos) {
        return {std::string(entry), {}};
    }
    return {std::string(entry.substr(0, comma)), std::string(entry.substr(comma + 1))};
}

} // namespace

TesselURLCache::TesselURLCache(uint64_t memoryCapacity, uint64_t diskCapacity,
                               std::optional<std::filesystem::path> diskPath)
    : tesselMemoryCapacity_(memoryCapacity), tesselDiskCapacity_(diskCapacity),
      cachePath_(diskPath ? diskPath->string() : defaultFolder().string()) {
    loadCacheMap();
}

TesselURLCache::~TesselURLCache() = default;

std::shared_ptr<TesselURLCache> TesselURLCache::sharedURLCache() {
    std::lock_guard lock(sharedMutex);
    if (!sharedCache) {
        sharedCache = std::make_shared<TesselURLCache>(kDefaultMemoryCapacity, kDefaultDiskCapacity);
    }
    return sharedCache;
}

void TesselURLCache::setSharedURLCache(std::shared_ptr<TesselURLCache> cache) {
    std::lock_guard lock(sharedMutex);
    const bool first = sharedCache == nullptr;
    sharedCache = std::move(cache);
    if (first || !sharedCache) {
        web::UrlCache::setShared(sharedCache);
    }
}

float TesselURLCache::now() {
    return static_cast<float>(base::Clock::currentNow());
}

// --- The map

void TesselURLCache::loadCacheMap() {
    std::lock_guard mapLock(mapLock_);
    const std::filesystem::path folder(cachePath_);
    if (const auto map = KLPropertyList::readFile(folder / kCacheMapFileName); map && map->isDictionary()) {
        for (const auto& [name, size] : (*map)[kSizeList].asDictionary()) {
            fileSizes_[name] = static_cast<uint64_t>(std::max<int64_t>(0, size.asInt64().value_or(0)));
        }
        for (const auto& [name, entry] : (*map)[kMimeList].asDictionary()) {
            if (const auto text = entry.asString()) {
                fileMimeAndEncodings_[name] = std::string(*text);
            }
        }
        for (const auto& [name, time] : (*map)[kTimeList].asDictionary()) {
            fileActiveTimes_[name] = static_cast<float>(time.asDouble().value_or(0));
        }
        for (const auto& [name, hits] : (*map)[kHitsList].asDictionary()) {
            fileCacheHits_[name] = hits.asInt64().value_or(0);
        }
    }
    // The folder is the truth: sizes come from the files, a record without its file goes, and a file stored
    // after the map's last write is counted again.
    std::map<std::string, uint64_t, std::less<>> onDisk;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (name != kCacheMapFileName && item.is_regular_file(error)) {
            onDisk[name] = static_cast<uint64_t>(item.file_size(error));
        }
    }
    std::vector<std::string> gone;
    for (const auto& [name, size] : fileSizes_) {
        if (!onDisk.contains(name)) {
            gone.push_back(name);
        }
    }
    for (const std::string& name : gone) {
        fileSizes_.erase(name);
        fileMimeAndEncodings_.erase(name);
        fileActiveTimes_.erase(name);
        fileCacheHits_.erase(name);
    }
    currentDiskUsage_ = 0;
    for (const auto& [name, size] : onDisk) {
        fileSizes_[name] = size;
        currentDiskUsage_ += size;
    }
}

base::Value TesselURLCache::cacheMapValue() const {
    base::Dictionary sizes, mimes, times, hits;
    for (const auto& [name, size] : fileSizes_) {
        sizes.set(name, base::Value(static_cast<int64_t>(size)));
    }
    for (const auto& [name, entry] : fileMimeAndEncodings_) {
        mimes.set(name, base::Value(entry));
    }
    for (const auto& [name, time] : fileActiveTimes_) {
        times.set(name, base::Value(static_cast<double>(time)));
    }
    for (const auto& [name, count] : fileCacheHits_) {
        hits.set(name, base::Value(count));
    }
    return base::Value(base::Dictionary{{std::string(kSizeList), base::Value(std::move(sizes))},
                                        {std::string(kMimeList), base::Value(std::move(mimes))},
                                        {std::string(kTimeList), base::Value(std::move(times))},
                                        {std::string(kHitsList), base::Value(std::move(hits))}});
}

bool TesselURLCache::saveCacheMap() {
    std::lock_guard mapLock(mapLock_);
    const std::optional<std::string> xml = KLPropertyList::write(cacheMapValue());
    return xml && base::AtomicFile::write(std::filesystem::path(cachePath_) / kCacheMapFileName, *xml).ok();
}

TesselURLCache::Entry TesselURLCache::entryForFileName(std::string_view fileName) const {
    std::lock_guard mapLock(mapLock_);
    Entry entry;
    if (const auto it = fileSizes_.find(fileName); it != fileSizes_.end()) {
        entry.size = it->second;
    }
    if (const auto it = fileMimeAndEncodings_.find(fileName); it != fileMimeAndEncodings_.end()) {
        entry.mimeAndEncoding = it->second;
    }
    if (const auto it = fileActiveTimes_.find(fileName); it != fileActiveTimes_.end()) {
        entry.activeTime = it->second;
    }
    if (const auto it = fileCacheHits_.find(fileName); it != fileCacheHits_.end()) {
        entry.hits = it->second;
    }
    return entry;
}

uint64_t TesselURLCache::currentDiskUsage() const {
    std::lock_guard mapLock(mapLock_);
    return currentDiskUsage_;
}

uint64_t TesselURLCache::currentMemoryUsage() const {
    std::lock_guard memoryLock(memoryLock_);
    return currentMemoryUsage_;
}

// --- Names and lookups

std::string TesselURLCache::getFileNameForURLString(std::string_view urlString) {
    return NSStringEx::md5(urlString).value_or("");
}

std::filesystem::path TesselURLCache::getFilePathForFileName(std::string_view fileName) const {
    return std::filesystem::path(cachePath_) / fileName;
}

std::optional<std::string> TesselURLCache::getFullURLStringForRequest(const net::UrlRequest& request) {
    if (request.httpMethod == "GET") {
        return request.url;
    }
    if (request.httpMethod == "POST") {
        const base::Bytes body = request.body.value_or(base::Bytes{});
        return request.url + "?" + std::string(body.begin(), body.end());
    }
    return std::nullopt;
}

bool TesselURLCache::hasCacheForURLString(std::optional<std::string_view> urlString) const {
    return urlString && hasCache(getFileNameForURLString(*urlString));
}

bool TesselURLCache::hasCache(std::string_view fileName) const {
    return !fileName.empty() && base::FileManager::fileExists(getFilePathForFileName(fileName));
}

std::optional<base::Bytes> TesselURLCache::getCachedDataByURLString(std::string_view urlString) const {
    return getCachedDataByFileName(getFileNameForURLString(urlString));
}

std::optional<base::Bytes> TesselURLCache::getCachedDataByFileName(std::string_view fileName) const {
    {
        std::lock_guard memoryLock(memoryLock_);
        if (const auto it = cachedResponses_.find(fileName); it != cachedResponses_.end()) {
            return it->second.data;
        }
    }
    return readFile(fileName);
}

std::optional<base::Bytes> TesselURLCache::readFile(std::string_view fileName) const {
    // A missing file reads as nothing; asking first would only look for it twice.
    if (fileName.empty()) {
        return std::nullopt;
    }
    return base::AtomicFile::read(getFilePathForFileName(fileName));
}

std::optional<std::filesystem::path> TesselURLCache::getCachedFilePathByURLString(std::string_view urlString) const {
    const std::string name = getFileNameForURLString(urlString);
    return hasCache(name) ? std::optional(getFilePathForFileName(name)) : std::nullopt;
}

std::optional<std::string> TesselURLCache::mimeTypeForFileByURLString(std::string_view urlString) const {
    return mimeTypeForFileByFileName(getFileNameForURLString(urlString));
}

std::optional<std::string> TesselURLCache::mimeTypeForFileByFileName(std::string_view fileName) const {
    std::lock_guard mapLock(mapLock_);
    const auto it = fileMimeAndEncodings_.find(fileName);
    if (it == fileMimeAndEncodings_.end()) {
        return std::nullopt;
    }
    return splitMimeAndEncoding(it->second).first;
}

std::optional<std::string> TesselURLCache::textEncodingNameForFileByURLString(std::string_view urlString) const {
    return textEncodingNameForFileByFileName(getFileNameForURLString(urlString));
}

std::optional<std::string> TesselURLCache::textEncodingNameForFileByFileName(std::string_view fileName) const {
    std::lock_guard mapLock(mapLock_);
    const auto it = fileMimeAndEncodings_.find(fileName);
    if (it == fileMimeAndEncodings_.end() || it->second.find(',') == std::string::npos) {
        return std::nullopt;
    }
    return splitMimeAndEncoding(it->second).second;
}

// --- Saving and removing

bool TesselURLCache::saveData(const base::Bytes& data, std::string_view urlString,
                              const std::optional<std::string>& mimeType,
                              const std::optional<std::string>& encodingName) {
    return saveDataWithFileName(data, getFileNameForURLString(urlString), mimeType, encodingName);
}

bool TesselURLCache::saveDataWithFileName(const base::Bytes& data, std::string_view fileName,
                                          const std::optional<std::string>& mimeType,
                                          const std::optional<std::string>& encodingName) {
    if (fileName.empty()) {
        return false;
    }
    std::lock_guard mapLock(mapLock_);
    // A file that could not be written is not recorded: the map only names bodies that are there.
    if (!base::AtomicFile::write(getFilePathForFileName(fileName), std::span<const uint8_t>(data)).ok()) {
        return false;
    }
    if (currentDiskUsage_ > tesselDiskCapacity_) {
        clearDiskUsageToSize(tesselDiskCapacity_);
    }
    const std::string name(fileName);
    {
        // A copy held in memory would hide the new body.
        std::lock_guard memoryLock(memoryLock_);
        if (const auto it = cachedResponses_.find(name); it != cachedResponses_.end() && it->second.data != data) {
            currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second.data.size());
            cachedResponses_.erase(it);
        }
    }
    if (mimeType || encodingName) {
        fileMimeAndEncodings_[name] = mimeType.value_or("") + "," + encodingName.value_or("");
    }
    const uint64_t before = fileSizes_.contains(name) ? fileSizes_[name] : 0;
    fileSizes_[name] = data.size();
    currentDiskUsage_ = currentDiskUsage_ - before + data.size();
    touchLocked(name);
    return true;
}

void TesselURLCache::touchLocked(const std::string& fileName) {
    fileCacheHits_[fileName] += 1;
    fileActiveTimes_[fileName] = now();
}

void TesselURLCache::refreshCacheWithURLString(const std::string& urlString) {
    net::UrlRequest request;
    request.url = urlString;
    request.ignoresSharedCache = true;
    // The loader keeps itself alive until it answers.
    auto holder = std::make_shared<std::shared_ptr<web::PageLoader>>();
    *holder = web::PageLoader::start(request,
                                     {.loaded =
                                          [weak = weak_from_this(), urlString, holder](web::PageLoader::Loaded loaded) {
                                              if (const auto self = weak.lock()) {
                                                  self->removeCacheForURLString(urlString);
                                                  self->saveData(loaded.data, urlString);
                                              }
                                              holder->reset();
                                          },
                                      .failed = [holder](const net::Error&) { holder->reset(); }});
}

void TesselURLCache::removeCacheForURLString(std::string_view urlString) {
    removeCacheForFileName(getFileNameForURLString(urlString));
}

void TesselURLCache::removeCacheForFileName(std::string_view fileName) {
    std::lock_guard mapLock(mapLock_);
    removeEntryLocked(std::string(fileName));
}

void TesselURLCache::removeEntryLocked(const std::string& fileName) {
    {
        std::lock_guard memoryLock(memoryLock_);
        if (const auto it = cachedResponses_.find(fileName); it != cachedResponses_.end()) {
            currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second.data.size());
            cachedResponses_.erase(it);
        }
    }
    if (hasCache(fileName)) {
        (void)base::FileManager::remove(getFilePathForFileName(fileName));
    }
    if (const auto it = fileSizes_.find(fileName); it != fileSizes_.end()) {
        currentDiskUsage_ -= std::min(currentDiskUsage_, it->second);
        fileSizes_.erase(it);
    }
    fileMimeAndEncodings_.erase(fileName);
    fileActiveTimes_.erase(fileName);
    fileCacheHits_.erase(fileName);
}

void TesselURLCache::removeAllCaches(const std::function<void(double fraction)>& progress) {
    removeAll([&progress](size_t handled, size_t listed) {
        if (progress) {
            progress(static_cast<double>(handled) / static_cast<double>(std::max<size_t>(1, listed)));
        }
    });
}

void TesselURLCache::removeAllCachesWithShowingCount(const std::function<void(size_t count)>& progress) {
    removeAll([&progress](size_t handled, size_t) {
        if (progress) {
            progress(handled);
        }
    });
}

void TesselURLCache::removeAll(const std::function<void(size_t handled, size_t listed)>& progress) {
    std::lock_guard mapLock(mapLock_);
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(cachePath_, error)) {
        entries.push_back(item.path());
    }
    size_t handled = 0;
    for (const auto& path : entries) {
        (void)base::FileManager::remove(path);
        progress(++handled, entries.size());
    }
    {
        std::lock_guard memoryLock(memoryLock_);
        cachedResponses_.clear();
        currentMemoryUsage_ = 0;
    }
    fileSizes_.clear();
    fileMimeAndEncodings_.clear();
    fileActiveTimes_.clear();
    fileCacheHits_.clear();
    currentDiskUsage_ = 0;
    (void)saveCacheMap();
}

size_t TesselURLCache::cachedFilesCount() const {
    std::lock_guard mapLock(mapLock_);
    return fileSizes_.size();
}

size_t TesselURLCache::cachedFilesCanDeleteCount() const {
    size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(cachePath_, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

// --- Trimming

template <class T> std::vector<std::string> TesselURLCache::namesOrderedBy(const NameMap<T>& values, T missing) const {
    std::vector<std::pair<T, std::string>> keyed;
    keyed.reserve(fileSizes_.size());
    for (const auto& [name, size] : fileSizes_) {
        const auto found = values.find(name);
        keyed.emplace_back(found == values.end() ? missing : found->second, name);
    }
    // Equal values go by name, so the order does not depend on the maps' hashing.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> names;
    names.reserve(keyed.size());
    for (auto& [value, name] : keyed) {
        names.push_back(std::move(name));
    }
    return names;
}

void TesselURLCache::clearDiskUsageToSize(uint64_t target) {
    std::lock_guard mapLock(mapLock_);
    if (diskClearing_) {
        return;
    }
    diskClearing_ = true;
    const uint64_t excess = currentDiskUsage_ > target ? currentDiskUsage_ - target : 0;
    uint64_t removed = 0;
    auto sizeOf = [this](const std::string& name) {
        const auto it = fileSizes_.find(name);
        return it == fileSizes_.end() ? uint64_t{0} : it->second;
    };
    // Removes names in order until the removed total reaches the share of the excess.
    auto removeUntil = [&](const std::vector<std::string>& names, double share) {
        for (const std::string& name : names) {
            removed += sizeOf(name);
            removeEntryLocked(name);
            if (static_cast<double>(removed) >= share * static_cast<double>(excess)) {
                return;
            }
        }
    };
    if (excess > kHitTrimThreshold) {
        removeUntil(namesOrderedBy(fileCacheHits_, int64_t{0}), kMemoryTrimShare);
    }
    removeUntil(namesOrderedBy(fileActiveTimes_, 0.0f), 1.0);
    (void)saveCacheMap();
    diskClearing_ = false;
}

void TesselURLCache::clearMemoryUsageToSize(uint64_t target) {
    std::lock_guard mapLock(mapLock_);
    std::lock_guard memoryLock(memoryLock_);
    if (cachedResponses_.empty() || currentMemoryUsage_ < target) {
        return;
    }
    for (const std::string& name : namesOrderedBy(fileActiveTimes_, 0.0f)) {
        // Only names with a last use take part.
        if (!fileActiveTimes_.contains(name)) {
            continue;
        }
        if (const auto it = cachedResponses_.find(name); it != cachedResponses_.end()) {
            currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second.data.size());
            cachedResponses_.erase(it);
        }
        if (currentMemoryUsage_ <= target) {
            break;
        }
    }
}

void TesselURLCache::keepInMemory(const std::string& fileName, web::CachedUrlResponse response) {
    std::lock_guard memoryLock(memoryLock_);
    const uint64_t size = response.data.size();
    if (const auto it = cachedResponses_.find(fileName); it != cachedResponses_.end()) {
        currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second.data.size());
    }
    cachedResponses_[fileName] = std::move(response);
    currentMemoryUsage_ += size;
}

void TesselURLCache::didReceiveMemoryWarning() {
    std::lock_guard memoryLock(memoryLock_);
    cachedResponses_.clear();
    currentMemoryUsage_ = 0;
}

// --- The web views' cache

std::optional<web::CachedUrlResponse> TesselURLCache::cachedResponseForRequest(const net::UrlRequest& request) {
    std::string host;
    const auto scheme = schemeAndHost(request.url, &host);
    if (request.httpMethod != "GET" || !scheme || (*scheme != "http" && *scheme != "https") ||
        !hostNeedBeCached(host) || request.url.ends_with("&_json")) {
        return std::nullopt;
    }
    if (auto special = specialCacheResponseForURLString(request.url)) {
        return special;
    }
    const std::string name = getFileNameForURLString(request.url);
    std::lock_guard mapLock(mapLock_);
    {
        std::lock_guard memoryLock(memoryLock_);
        if (const auto it = cachedResponses_.find(name); it != cachedResponses_.end()) {
            touchLocked(name);
            return it->second;
        }
    }
    std::optional<base::Bytes> body = readFile(name);
    if (!body || body->empty()) {
        return std::nullopt;
    }
    const uint64_t size = body->size();
    web::CachedUrlResponse cached;
    cached.response.url = request.url;
    cached.response.status = 200;
    cached.response.expectedContentLength = static_cast<int64_t>(size);
    if (const auto type = fileMimeAndEncodings_.find(name); type != fileMimeAndEncodings_.end()) {
        std::tie(cached.mimeType, cached.textEncodingName) = splitMimeAndEncoding(type->second);
    }
    if (!cached.mimeType.empty()) {
        cached.response.headers.emplace_back(
            "Content-Type", cached.textEncodingName.empty() ? cached.mimeType
                                                            : cached.mimeType + "; charset=" + cached.textEncodingName);
    }
    cached.data = std::move(*body);
    if (currentMemoryUsage() + size >= tesselMemoryCapacity_) {
        clearMemoryUsageToSize(static_cast<uint64_t>(kMemoryTrimShare * static_cast<double>(tesselMemoryCapacity_)));
    }
    {
        std::lock_guard memoryLock(memoryLock_);
        cachedResponses_.insert_or_assign(name, cached);
        currentMemoryUsage_ += size;
    }
    touchLocked(name);
    if (const auto [it, added] = fileSizes_.try_emplace(name, size); added) {
        currentDiskUsage_ += size;
    }
    return cached;
}

void TesselURLCache::storeCachedResponse(const web::CachedUrlResponse& response, const net::UrlRequest& request) {
    if (response.data.empty()) {
        return;
    }
    const std::string name = getFileNameForURLString(request.url);
    std::string host;
    const auto scheme = schemeAndHost(request.url, &host);
    if (hasCache(name) || request.httpMethod != "GET" || !scheme || (*scheme != "http" && *scheme != "https") ||
        !hostNeedBeCached(host)) {
        return;
    }
    for (const std::string_view ending : kNeverStoredEndings) {
        if (request.url.ends_with(ending)) {
            return;
        }
    }
    if (response.mimeType == "text/html") {
        return;
    }
    std::lock_guard mapLock(mapLock_);
    {
        std::lock_guard memoryLock(memoryLock_);
        cachedResponses_[name] = response;
        currentMemoryUsage_ += response.data.size();
    }
    if (gfx::sniffImageFormat(response.data) == gfx::ImageFormat::WebP) {
        const gfx::ImagePtr image = gfx::ImageDecoder::decode(response.data);
        const auto jpeg = image ? gfx::ImageEncoder::jpeg(*image, 1.0) : std::nullopt;
        if (jpeg) {
            // The file holds a JPEG now, and says so.
            saveDataWithFileName(*jpeg, name, std::string(gfx::mimeType(gfx::ImageFormat::Jpeg)),
                                 response.textEncodingName);
        }
        return;
    }
    saveDataWithFileName(response.data, name, response.mimeType, response.textEncodingName);
}
