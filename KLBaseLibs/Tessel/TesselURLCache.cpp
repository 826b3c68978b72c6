/*
 * Keeps the bodies of web answers in memory and in a folder of files named by a hash of the
 * address, and answers the web views from there. A request tries memory first, then the disk, and
 * a disk hit is also put in memory. records_ holds each file's size, type, last use and hits;
 * trimming picks its victims from it. mapLock_ covers the records and disk total, memoryLock_ the
 * bodies in memory and their total. Where both are held, mapLock_ comes first; methods take it
 * again while holding it, so it must be recursive.
 */
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/SharedInstance.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageFormat.h"
#include "platform/web/PageLoader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The keys of the four lists in the map file. loadCacheMap() and cacheMapValue() must use the same
// ones, or saved values are not found again.
constexpr std::string_view kSizeList = "fileSizeList";
constexpr std::string_view kMimeList = "fileMimeTypeList";
constexpr std::string_view kTimeList = "fileActiveTimeList";
constexpr std::string_view kHitsList = "fileCacheHitsList";
// Answers with these endings are never kept: JSON calls and the client's own style sheets and script.
constexpr std::string_view kNeverStoredEndings[] = {"&_json", "min.client.kelvor.css", "qm.min.client.kelvor.js",
                                                    "min.client.skin.css", "min.client.skin.night.css"};
// Used in two places: memory is trimmed to this share of its capacity, and the hit-ordered disk
// pass removes this share of the excess.
constexpr double kMemoryTrimShare = 0.7;
// Bytes above the target from which a disk trim starts with the least-hit files; a smaller excess
// goes by last use alone.
constexpr uint64_t kHitTrimThreshold = 10240;
// 4 GiB. A larger recorded size, perhaps from a damaged map file, is not used to size a buffer.
constexpr uint64_t kLargestRecordedRead = uint64_t{1} << 32;

std::filesystem::path defaultFolder() {
    std::filesystem::path folder = base::FileLocations::sharedInstance().caches() / TesselURLCache::kDefaultFolderName;
    // A plain file in the folder's place would keep the folder from being made, so it is removed
    // first.
    if (base::FileManager::fileExists(folder) && !base::FileManager::isDirectory(folder)) {
        (void)base::FileManager::remove(folder);
    }
    // A folder that cannot be made shows as failed reads and writes of the cache itself.
    (void)base::FileManager::createDirectories(folder);
    return folder;
}

// Only the first text is folded, so the second must be given in lower case. Lengths are compared
// first, because std::equal reads as many characters from the second as the first has.
bool tesselURLCacheSchemeIs(std::string_view scheme, std::string_view lower) {
    return scheme.size() == lower.size() && std::equal(scheme.begin(), scheme.end(), lower.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::pair<std::string, std::string> splitMimeAndEncoding(std::string_view entry) {
    // "text/css,utf-8" gives "text/css" and "utf-8"; without a comma the whole entry is the type
    // and the encoding is empty.
    const size_t comma = entry.find(',');
    if (comma == std::string_view::npos) {
        return {std::string(entry), {}};
    }
    return {std::string(entry.substr(0, comma)), std::string(entry.substr(comma + 1))};
}

// Closes the file it holds when it goes.
struct TesselURLCacheOpenFile {
    int fd;
    explicit TesselURLCacheOpenFile(int file) : fd(file) {}
    // Not copyable, since two holders would close the same descriptor twice.
    TesselURLCacheOpenFile(const TesselURLCacheOpenFile&) = delete;
    TesselURLCacheOpenFile& operator=(const TesselURLCacheOpenFile&) = delete;
    ~TesselURLCacheOpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

TesselURLCache::TesselURLCache(uint64_t memoryCapacity, uint64_t diskCapacity,
                               std::optional<std::filesystem::path> diskPath)
    : tesselMemoryCapacity_(memoryCapacity), tesselDiskCapacity_(diskCapacity),
      cachePath_(diskPath ? diskPath->string() : defaultFolder().string()) {
    loadCacheMap();
}

TesselURLCache::~TesselURLCache() = default;

std::shared_ptr<TesselURLCache> TesselURLCache::sharedURLCache() {
    return base::SharedInstance<TesselURLCache>::get(
        [] { return std::make_shared<TesselURLCache>(kDefaultMemoryCapacity, kDefaultDiskCapacity); });
}

void TesselURLCache::setSharedURLCache(std::shared_ptr<TesselURLCache> cache) {
    const bool clearing = cache == nullptr;
    const bool first = base::SharedInstance<TesselURLCache>::replace(cache) == nullptr;
    if (first || clearing) {
        web::UrlCache::setShared(std::move(cache));
    }
}

float TesselURLCache::now() {
    // A float keeps about seven digits, so uses close together can get the same time;
    // namesOrderedBy() then decides by name.
    return static_cast<float>(base::Clock::currentNow());
}

// --- The map

void TesselURLCache::loadCacheMap() {
    // The four lists are joined by file name. A name missing from a list leaves that field of its
    // record empty, and an unreadable map just starts with no records.
    std::lock_guard mapLock(mapLock_);
    const std::filesystem::path folder(cachePath_);
    if (const auto map = KLPropertyList::readFile(folder / kCacheMapFileName); map && map->isDictionary()) {
        for (const auto& [name, size] : (*map)[kSizeList].asDictionary()) {
            // A negative size is held at 0, as the unsigned type would turn it into a huge number.
            records_[name].size = static_cast<uint64_t>(std::max<int64_t>(0, size.asInt64().value_or(0)));
        }
        for (const auto& [name, entry] : (*map)[kMimeList].asDictionary()) {
            if (const auto text = entry.asString()) {
                records_[name].mimeAndEncoding = std::string(*text);
            }
        }
        for (const auto& [name, time] : (*map)[kTimeList].asDictionary()) {
            // A time beyond a float's range (the file is read as it is) is held at its end.
            const double seconds = time.asDouble().value_or(0);
            // NaN becomes 0 because it compares as neither less nor greater, which would break the
            // sort by last use.
            records_[name].activeTime =
                std::isnan(seconds) ? 0.0f
                                    : static_cast<float>(std::clamp<double>(seconds, -std::numeric_limits<float>::max(),
                                                                            std::numeric_limits<float>::max()));
        }
        for (const auto& [name, hits] : (*map)[kHitsList].asDictionary()) {
            records_[name].hits = hits.asInt64().value_or(0);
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
    // Only records with a size stand for a file, so only these go when the file is missing.
    std::erase_if(records_, [&onDisk](const auto& record) {
        return record.second.size.has_value() && !onDisk.contains(record.first);
    });
    // Counted anew from the folder. If the map lists a with 100 and b with 50 bytes, and the
    // folder holds a with 120 and c with 30, then b goes and the total is 150.
    currentDiskUsage_ = 0;
    for (const auto& [name, size] : onDisk) {
        records_[name].size = size;
        currentDiskUsage_ += size;
    }
}

base::Value TesselURLCache::cacheMapValue() const {
    // Reads records_ without locking, so the caller must hold mapLock_. Empty fields are left out
    // of their list and come back empty on loading.
    std::vector<base::Dictionary::Entry> sizes, mimes, times, hits;
    for (const auto& [name, record] : records_) {
        if (record.size) {
            sizes.emplace_back(name, base::Value(static_cast<int64_t>(*record.size)));
        }
        if (record.mimeAndEncoding) {
            mimes.emplace_back(name, base::Value(*record.mimeAndEncoding));
        }
        if (record.activeTime) {
            times.emplace_back(name, base::Value(static_cast<double>(*record.activeTime)));
        }
        if (record.hits) {
            hits.emplace_back(name, base::Value(*record.hits));
        }
    }
    auto dictionary = [](std::vector<base::Dictionary::Entry>& entries) {
        return base::Value(base::Dictionary::fromEntries(std::move(entries)));
    };
    return base::Value(base::Dictionary{{std::string(kSizeList), dictionary(sizes)},
                                        {std::string(kMimeList), dictionary(mimes)},
                                        {std::string(kTimeList), dictionary(times)},
                                        {std::string(kHitsList), dictionary(hits)}});
}

bool TesselURLCache::saveCacheMap() {
    // Storing a body changes only the records in memory; they reach the file when this runs, as it
    // does at the end of a disk trim and of removing everything.
    std::lock_guard mapLock(mapLock_);
    const std::optional<std::string> xml = KLPropertyList::write(cacheMapValue());
    return xml && base::AtomicFile::write(std::filesystem::path(cachePath_) / kCacheMapFileName, *xml).has_value();
}

TesselURLCache::Entry TesselURLCache::entryForFileName(std::string_view fileName) const {
    std::lock_guard mapLock(mapLock_);
    const auto it = records_.find(fileName);
    // A copy, so the caller can read it after the lock is released. An unknown name gives an entry
    // with empty fields.
    return it == records_.end() ? Entry{} : it->second;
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
    // The hash is taken of the exact text, so "a=1&b=2" and "b=2&a=1" are separate entries. A
    // failed hash gives an empty name, which reading and saving refuse.
    return NSStringEx::md5(urlString).value_or("");
}

std::filesystem::path TesselURLCache::getFilePathForFileName(std::string_view fileName) const {
    return std::filesystem::path(cachePath_) / fileName;
}

std::optional<std::string> TesselURLCache::getFullURLStringForRequest(const net::UrlRequest& request) {
    if (request.httpMethod == "GET") {
        return request.url;
    }
    // The body becomes part of the text, so posts to one address with different bodies get
    // different names. Methods other than GET and POST have no cache address.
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
    // An empty name would give the path of the folder itself, which exists, so it is refused
    // first.
    return !fileName.empty() && base::FileManager::fileExists(getFilePathForFileName(fileName));
}

std::optional<base::Bytes> TesselURLCache::getCachedDataByURLString(std::string_view urlString) const {
    return getCachedDataByFileName(getFileNameForURLString(urlString));
}

std::optional<base::Bytes> TesselURLCache::getCachedDataByFileName(std::string_view fileName) const {
    {
        // Held only for the look-up in memory; the disk read below runs without it. This path
        // counts no hit and does not put the body in memory.
        std::lock_guard memoryLock(memoryLock_);
        if (const auto it = cachedResponses_.find(fileName); it != cachedResponses_.end()) {
            return it->second->data;
        }
    }
    // A miss, whatever its reason, is an answer to a look-up.
    return base::optionalOf(readFile(fileName));
}

// recordedSize is a guess that saves a system call, not a limit: a body shorter or longer than
// recorded is still read whole.
base::Result<base::Bytes> TesselURLCache::readFile(std::string_view fileName,
                                                   std::optional<uint64_t> recordedSize) const {
    // A missing file fails to open; asking first would only look for it twice. The reasons' texts stay short
    // enough to be kept without an allocation, as misses are frequent.
    if (fileName.empty()) {
        return base::fail(base::kFileDomain, ENOENT, "no name");
    }
    // Every answer from disk comes through here: a plain path text (on the stack when it fits, no path object
    // to take apart) and the bytes read straight into the body.
    std::array<char, 512> shortPath;
    std::string longPath;
    const size_t length = cachePath_.size() + 1 + fileName.size();
    char* path = shortPath.data();
    // The array must also hold the closing zero, so a path of 511 characters fits and one of 512
    // goes to the string.
    if (length >= shortPath.size()) {
        longPath.resize(length);
        path = longPath.data();
    }
    std::memcpy(path, cachePath_.data(), cachePath_.size());
    path[cachePath_.size()] = '/';
    std::memcpy(path + cachePath_.size() + 1, fileName.data(), fileName.size());
    path[length] = '\0';
    const TesselURLCacheOpenFile file{::open(path, O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return base::fail(base::kFileDomain, errno, "open");
    }
    // A size no file of this cache can have is asked of the file.
    if (!recordedSize || *recordedSize > kLargestRecordedRead) {
        // Asked of the open descriptor, so the size belongs to the file being read even if its
        // name is given to another file meanwhile.
        struct stat info {};
        if (::fstat(file.fd, &info) != 0) {
            return base::fail(base::kFileDomain, errno, "stat");
        }
        // Opening a folder for reading succeeds, so it has to be turned away here.
        if (!S_ISREG(info.st_mode)) {
            return base::fail(base::kFileDomain, EISDIR, "not a file");
        }
        recordedSize = static_cast<uint64_t>(info.st_size);
    }
    // One byte more than expected: a read that stops at the recorded size has met the end of the file, so
    // the usual answer takes a single read. Another writer (the image cache shares the folder) may have
    // changed the file since; then the reading goes on until the end.
    base::Bytes body(static_cast<size_t>(*recordedSize) + 1);
    size_t filled = 0;
    // Recorded 100, file 100: the buffer has 101 bytes, one read fills 100 and the loop ends. If
    // the file has grown to 250, the buffer fills at 101, doubles to 202 and then 404, and a read
    // of 0 bytes ends it. If it has shrunk to 60, the second read gives 0.
    for (;;) {
        if (filled == body.size()) {
            body.resize(body.size() * 2);
        }
        const ssize_t n = ::read(file.fd, body.data() + filled, body.size() - filled);
        // A signal interrupted the call before it read anything, so it is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return base::fail(base::kFileDomain, errno, "read");
        }
        filled += static_cast<size_t>(n);
        if (n == 0 || (filled == *recordedSize && filled < body.size())) {
            break;
        }
    }
    // Cuts off the spare byte and any room left from doubling.
    body.resize(filled);
    return body;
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
    const auto it = records_.find(fileName);
    if (it == records_.end() || !it->second.mimeAndEncoding) {
        return std::nullopt;
    }
    return splitMimeAndEncoding(*it->second.mimeAndEncoding).first;
}

std::optional<std::string> TesselURLCache::textEncodingNameForFileByURLString(std::string_view urlString) const {
    return textEncodingNameForFileByFileName(getFileNameForURLString(urlString));
}

std::optional<std::string> TesselURLCache::textEncodingNameForFileByFileName(std::string_view fileName) const {
    std::lock_guard mapLock(mapLock_);
    const auto it = records_.find(fileName);
    // An entry without a comma carries no encoding. One saved with a type alone ends in a comma,
    // as in "text/css,", and answers an empty text instead of nothing.
    if (it == records_.end() || !it->second.mimeAndEncoding ||
        it->second.mimeAndEncoding->find(',') == std::string::npos) {
        return std::nullopt;
    }
    return splitMimeAndEncoding(*it->second.mimeAndEncoding).second;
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
    if (!base::AtomicFile::write(getFilePathForFileName(fileName), std::span<const uint8_t>(data))) {
        return false;
    }
    // The total does not yet include this body, so one save can pass the capacity until the next
    // one trims. With capacity 100 and 90 in use, saving 30 gives 120; the next save trims first.
    if (currentDiskUsage_ > tesselDiskCapacity_) {
        clearDiskUsageToSize(tesselDiskCapacity_);
    }
    const std::string name(fileName);
    {
        // A copy held in memory would hide the new body.
        std::lock_guard memoryLock(memoryLock_);
        // An equal copy stays: storeCachedResponse() puts the body in memory just before saving
        // it. A different one goes, and the next request reads the new file.
        if (const auto it = cachedResponses_.find(name); it != cachedResponses_.end() && it->second->data != data) {
            currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second->data.size());
            cachedResponses_.erase(it);
        }
    }
    Entry& record = records_[name];
    // With neither value given, the type recorded earlier for this name stays.
    if (mimeType || encodingName) {
        record.mimeAndEncoding = mimeType.value_or("") + "," + encodingName.value_or("");
    }
    // The old size is taken out before the new one is added, and before the record is overwritten:
    // 500 in total, 120 replaced by 200, gives 580.
    currentDiskUsage_ = currentDiskUsage_ - record.size.value_or(0) + data.size();
    record.size = data.size();
    touch(record);
    return true;
}

void TesselURLCache::touch(Entry& entry) {
    // A record without a count starts at 0, so its first use makes it 1. The caller holds
    // mapLock_.
    entry.hits = entry.hits.value_or(0) + 1;
    entry.activeTime = now();
}

void TesselURLCache::touchLocked(std::string_view fileName) {
    // Looked up by the view first: a name already recorded costs no string.
    const auto it = records_.find(fileName);
    touch(it != records_.end() ? it->second : records_[std::string(fileName)]);
}

// Fetches the address anew and replaces the stored body only once the new one has arrived; a
// failed load leaves the old one in place. The callback holds the cache weakly, so a load does not
// keep it alive, and an answer that comes after the cache has gone is dropped.
void TesselURLCache::refreshCacheWithURLString(const std::string& urlString) {
    net::UrlRequest request;
    request.url = urlString;
    // Without this the request could be answered by the very entry it is meant to renew.
    request.ignoresSharedCache = true;
    request.maxBodyBytes = net::ReplyCaps::kPage;
    // The loader keeps itself alive until it answers.
    auto holder = std::make_shared<std::shared_ptr<web::PageLoader>>();
    *holder = web::PageLoader::start(request,
                                     {.loaded =
                                          [weak = weak_from_this(), urlString, holder](web::PageLoader::Loaded loaded) {
                                              if (const auto self = weak.lock()) {
                                                  self->removeCacheForURLString(urlString);
                                                  self->saveData(loaded.data, urlString);
                                              }
                                              // The callbacks own the holder and the holder owns
                                              // the loader, so this reset ends the loader's hold
                                              // on itself.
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

// Takes the body out of memory, the file off the disk and the record out of the map, so the totals
// match what is left. The caller holds mapLock_; a name known in only some of these places is
// fine.
void TesselURLCache::removeEntryLocked(const std::string& fileName) {
    {
        std::lock_guard memoryLock(memoryLock_);
        if (const auto it = cachedResponses_.find(fileName); it != cachedResponses_.end()) {
            currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second->data.size());
            cachedResponses_.erase(it);
        }
    }
    if (hasCache(fileName)) {
        (void)base::FileManager::remove(getFilePathForFileName(fileName));
    }
    if (const auto it = records_.find(fileName); it != records_.end()) {
        // Limited to the current total, so the unsigned counter cannot wrap below zero.
        currentDiskUsage_ -= std::min(currentDiskUsage_, it->second.size.value_or(0));
        records_.erase(it);
    }
}

void TesselURLCache::removeAllCaches(const std::function<void(double fraction)>& progress) {
    removeAll([&progress](size_t handled, size_t listed) {
        if (progress) {
            // The share of listed entries handled so far: the third of four reports 0.75. An empty
            // folder makes no report.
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
    // Held through the whole removal, the progress calls included, so a callback must not wait for
    // another thread that needs the cache.
    std::lock_guard mapLock(mapLock_);
    // Listed before anything is removed: the progress needs the total, and the folder is not
    // changed while it is being walked.
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(cachePath_, error)) {
        entries.push_back(item.path());
    }
    size_t handled = 0;
    for (const auto& path : entries) {
        (void)base::FileManager::remove(path);
        // Counts an entry as handled even when its removal failed, so the count always reaches the
        // total.
        progress(++handled, entries.size());
    }
    {
        std::lock_guard memoryLock(memoryLock_);
        cachedResponses_.clear();
        currentMemoryUsage_ = 0;
    }
    records_.clear();
    // The map file was removed with the rest, so an empty one is written after the records are
    // cleared.
    currentDiskUsage_ = 0;
    (void)saveCacheMap();
}

size_t TesselURLCache::cachedFilesCount() const {
    std::lock_guard mapLock(mapLock_);
    // Counts records that have a size, so it does not touch the disk. cachedFilesCanDeleteCount()
    // counts the folder's own entries instead, the map file among them.
    return static_cast<size_t>(
        std::count_if(records_.begin(), records_.end(), [](const auto& record) { return record.second.size; }));
}

size_t TesselURLCache::cachedFilesCanDeleteCount() const {
    size_t count = 0;
    std::error_code error;
    // Stepping with an error code ends the walk on a failure instead of throwing. No lock is
    // taken, so files that come or go meanwhile may or may not be counted.
    for (auto it = std::filesystem::directory_iterator(cachePath_, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

uint64_t TesselURLCache::cachedFilesCanDeleteSize() const {
    uint64_t bytes = 0;
    std::error_code error;
    // Goes into subfolders, while the count above looks only at the top level.
    for (auto it = std::filesystem::recursive_directory_iterator(cachePath_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code unknown;
        if (it->is_regular_file(unknown)) {
            bytes += it->file_size(unknown);
        }
    }
    return bytes;
}

// --- Trimming

template <class T>
std::vector<std::string> TesselURLCache::namesOrderedBy(std::optional<T> Entry::*field, T missing) const {
    // The caller holds mapLock_. Only names with a recorded file are listed, smallest value first:
    // with hits a 3, b none, c 1 and missing 0, the order is b, c, a.
    std::vector<std::pair<T, std::string>> keyed;
    keyed.reserve(records_.size());
    for (const auto& [name, record] : records_) {
        if (record.size) {
            keyed.emplace_back((record.*field).value_or(missing), name);
        }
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
    // The lock lets the same thread in again, so the flag is what stops a trim from starting
    // inside another.
    if (diskClearing_) {
        return;
    }
    diskClearing_ = true;
    // Compared before subtracting, since the unsigned difference would wrap when usage is below
    // the target.
    const uint64_t excess = currentDiskUsage_ > target ? currentDiskUsage_ - target : 0;
    uint64_t removed = 0;
    auto sizeOf = [this](const std::string& name) {
        const auto it = records_.find(name);
        return it == records_.end() ? uint64_t{0} : it->second.size.value_or(0);
    };
    // Removes names in order until the removed total reaches the share of the excess.
    auto removeUntil = [&](const std::vector<std::string>& names, double share) {
        for (const std::string& name : names) {
            // The size is read before the entry is removed, as the record goes with it.
            removed += sizeOf(name);
            removeEntryLocked(name);
            if (static_cast<double>(removed) >= share * static_cast<double>(excess)) {
                return;
            }
        }
    };
    // With 150000 bytes in use and a target of 100000, the excess is 50000: the least-hit files go
    // until 35000 are removed, then the longest unused until the total is 50000. The second list
    // is made after the first pass, so it holds only names that are left.
    if (excess > kHitTrimThreshold) {
        removeUntil(namesOrderedBy(&Entry::hits, int64_t{0}), kMemoryTrimShare);
    }
    removeUntil(namesOrderedBy(&Entry::activeTime, 0.0f), 1.0);
    (void)saveCacheMap();
    diskClearing_ = false;
}

void TesselURLCache::clearMemoryUsageToSize(uint64_t target) {
    // Both locks are needed, in this order: the last-use times come from the records and the
    // bodies from memory. Files and records stay; only the copies in memory go.
    std::lock_guard mapLock(mapLock_);
    std::lock_guard memoryLock(memoryLock_);
    if (cachedResponses_.empty() || currentMemoryUsage_ < target) {
        return;
    }
    for (const std::string& name : namesOrderedBy(&Entry::activeTime, 0.0f)) {
        // Only names with a last use take part.
        if (const auto it = records_.find(name); it == records_.end() || !it->second.activeTime) {
            continue;
        }
        if (const auto it = cachedResponses_.find(name); it != cachedResponses_.end()) {
            currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second->data.size());
            cachedResponses_.erase(it);
        }
        // Checked after each name, so trimming stops as soon as the target is met.
        if (currentMemoryUsage_ <= target) {
            break;
        }
    }
}

void TesselURLCache::keepInMemory(std::string fileName, web::CachedUrlResponsePtr response) {
    std::lock_guard memoryLock(memoryLock_);
    const uint64_t size = response->data.size();
    // The response must not be null. When the name is already held, the old body's size is taken
    // off before the new one's is added: 300 in use, 100 replaced by 150, gives 350.
    auto [it, added] = cachedResponses_.try_emplace(std::move(fileName), nullptr);
    if (!added) {
        currentMemoryUsage_ -= std::min<uint64_t>(currentMemoryUsage_, it->second->data.size());
    }
    it->second = std::move(response);
    currentMemoryUsage_ += size;
}

void TesselURLCache::didReceiveMemoryWarning() {
    std::lock_guard memoryLock(memoryLock_);
    // Only the copies in memory go. Files and records stay, so the next request reads the body
    // from disk and puts it back in memory.
    cachedResponses_.clear();
    currentMemoryUsage_ = 0;
}

// --- The web views' cache

bool TesselURLCache::takesAddress(const net::UrlRequest& request) const {
    // Takes GET requests over http or https, in upper or lower case, whose host passes
    // hostNeedBeCached(). Both reading and storing ask this, so they agree on which addresses
    // belong here.
    const std::string_view url = request.url;
    const size_t separator = url.find("://");
    if (request.httpMethod != "GET" || separator == std::string_view::npos) {
        return false;
    }
    const std::string_view scheme = url.substr(0, separator);
    if (!tesselURLCacheSchemeIs(scheme, "http") && !tesselURLCacheSchemeIs(scheme, "https")) {
        return false;
    }
    const std::string_view rest = url.substr(separator + 3);
    // The host ends at the first slash, question mark or hash sign, or at the end of the text; a
    // port stays part of it.
    return hostNeedBeCached(rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size())));
}

web::CachedUrlResponsePtr TesselURLCache::cachedResponseForRequest(const net::UrlRequest& request) {
    if (!takesAddress(request) || request.url.ends_with("&_json")) {
        return nullptr;
    }
    // A special answer comes before the look-up, so it is not counted as a hit and not put in
    // memory.
    if (auto special = specialCacheResponseForURLString(request.url)) {
        return special;
    }
    std::string name = getFileNameForURLString(request.url);
    // Held from the look-up to the end, so the record, the file and the totals cannot be changed
    // by another thread in between.
    std::lock_guard mapLock(mapLock_);
    {
        std::lock_guard memoryLock(memoryLock_);
        if (const auto it = cachedResponses_.find(name); it != cachedResponses_.end()) {
            touchLocked(name);
            return it->second;
        }
    }
    auto record = records_.find(name);
    auto body = readFile(name, record == records_.end() ? std::nullopt : record->second.size);
    // An empty file counts as a miss, so the web view loads the address itself.
    if (!body || body->empty()) {
        return nullptr;
    }
    // The file may be there without a record, for example when another writer put it in the
    // folder; it gets one now, without a type.
    if (record == records_.end()) {
        record = records_.try_emplace(name).first;
    }
    Entry& entry = record->second;
    const uint64_t size = body->size();
    auto cached = std::make_shared<web::CachedUrlResponse>();
    cached->response.url = request.url;
    cached->response.status = 200;
    cached->response.expectedContentLength = static_cast<int64_t>(size);
    if (entry.mimeAndEncoding) {
        const std::string_view type = *entry.mimeAndEncoding;
        const size_t comma = type.find(',');
        cached->mimeType = type.substr(0, comma);
        if (comma != std::string_view::npos) {
            cached->textEncodingName = type.substr(comma + 1);
        }
    }
    // Without a recorded type no header is made. With "text/css,utf-8" it reads "text/css;
    // charset=utf-8".
    if (!cached->mimeType.empty()) {
        std::string contentType = cached->mimeType;
        if (!cached->textEncodingName.empty()) {
            contentType.append("; charset=").append(cached->textEncodingName);
        }
        cached->response.headers.emplace_back("Content-Type", std::move(contentType));
    }
    cached->data = std::move(*body);
    // Room is made before the body is added. With a capacity of 1000, 900 in use and a body of
    // 150, the sum passes the limit and memory is trimmed towards 700.
    if (currentMemoryUsage() + size >= tesselMemoryCapacity_) {
        clearMemoryUsageToSize(static_cast<uint64_t>(kMemoryTrimShare * static_cast<double>(tesselMemoryCapacity_)));
    }
    // The reference is still valid here because trimming memory removes no records.
    touch(entry);
    // A file not yet counted joins the disk total once; later requests find its size recorded.
    if (!entry.size) {
        entry.size = size;
        currentDiskUsage_ += size;
    }
    keepInMemory(std::move(name), cached);
    return cached;
}

void TesselURLCache::storeCachedResponse(const web::CachedUrlResponsePtr& response, const net::UrlRequest& request) {
    // Empty bodies are not kept, in line with the reading side, which treats them as misses.
    if (!response || response->data.empty() || !takesAddress(request)) {
        return;
    }
    for (const std::string_view ending : kNeverStoredEndings) {
        if (request.url.ends_with(ending)) {
            return;
        }
    }
    // Pages themselves are not kept this way, only what they load. The type is compared as exact
    // text.
    if (response->mimeType == "text/html") {
        return;
    }
    std::string name = getFileNameForURLString(request.url);
    // A stored file is never replaced this way.
    if (hasCache(name)) {
        return;
    }
    std::lock_guard mapLock(mapLock_);
    // Comes before the save, so the body can be served from memory even if its file cannot be
    // written.
    keepInMemory(name, response);
    // Judged by the bytes, not by the type the server gave.
    if (gfx::sniffImageFormat(response->data) == gfx::ImageFormat::WebP) {
        const gfx::ImagePtr image = gfx::ImageDecoder::decode(response->data);
        // A picture that cannot be decoded or encoded stays in memory alone, with no file. After a
        // successful save the WebP copy leaves memory, since its bytes differ from the JPEG, and
        // later requests get the JPEG from disk.
        const auto jpeg = image ? gfx::ImageEncoder::jpeg(*image, 1.0) : std::nullopt;
        if (jpeg) {
            // The file holds a JPEG now, and says so.
            saveDataWithFileName(*jpeg, name, std::string(gfx::mimeType(gfx::ImageFormat::Jpeg)),
                                 response->textEncodingName);
        }
        return;
    }
    saveDataWithFileName(response->data, name, response->mimeType, response->textEncodingName);
}
