/*
 * Writes, reads and removes photo files in a folder the caller passes in; cacheFolder finds the
 * one that belongs to the signed-in user. writeImage encodes to JPEG, and it and the dated
 * writeData both end in the plain writeData, where the test hook can fail a write and the atomic
 * write takes place. cachImages spreads writeImage over the global queue and blocks until the
 * batch is done. The test hook is the one piece of state kept between calls, and a mutex guards
 * it.
 */
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileManager.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"

#include <condition_variable>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

// The hook sits behind a mutex because writes consult it from queue threads while a test may be
// changing it.
struct KNPickerCacheFailure {
    std::mutex mutex;
    std::function<bool(const std::string&)> fails;
};

// Both statics are made on first use. The state is not destroyed at exit, so a queue task still
// running then can lock the mutex; the registration clears the hook on a reset.
KNPickerCacheFailure& knPickerCacheFailure() {
    static base::NoDestructor<KNPickerCacheFailure> failure;
    static const base::ResetRegistry::Registration reset(
        "KNImagePickerCachManager", [] { KNImagePickerCachManager::setWriteFailureForTesting(nullptr); });
    return *failure;
}

} // namespace

std::filesystem::path KNImagePickerCachManager::cacheFolder() {
    const auto user = KCMainUser::sharedInstance();
    std::filesystem::path folder = user ? user->userDocumentPath() : std::filesystem::path();
    // Without a user, or with an empty document path, the folder lies under the common path
    // instead.
    folder = folder.empty() ? KCMainUser::commonPath() / kFolderName : folder / kFolderName;
    (void)base::FileManager::createDirectories(folder);
    return folder;
}

std::string KNImagePickerCachManager::fileNameOfAsset(const base::Value& asset) {
    return ALAssetImage::fileName(asset);
}

// The stamp follows the extension: "a.jpg" with 1700000000.5 is stored as
// "a.jpg_1700000000.500000". Callers must keep the returned name, since readData needs it whole.
std::optional<std::string> KNImagePickerCachManager::writeData(const std::filesystem::path& folder,
                                                               const base::Bytes& data, std::string_view fileName,
                                                               double date) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "_%f", date);
    return writeData(folder, data, std::string(fileName) + stamp);
}

std::optional<std::string> KNImagePickerCachManager::writeData(const std::filesystem::path& folder,
                                                               const base::Bytes& data, std::string_view fileName) {
    std::string name(fileName);
    {
        auto& failure = knPickerCacheFailure();
        std::lock_guard lock(failure.mutex);
        // The hook runs with the mutex held, so it must not write through this class or replace
        // itself; either would lock the same mutex twice.
        if (failure.fails && failure.fails(name)) {
            return std::nullopt;
        }
    }
    if (!base::AtomicFile::write(folder / name, data)) {
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> KNImagePickerCachManager::writeImage(const std::filesystem::path& folder,
                                                                const gfx::ImagePtr& image, std::string_view fileName,
                                                                std::optional<double> date) {
    // An empty name is refused because joining it to the folder would give the folder's own path
    // rather than a file.
    if (!image || fileName.empty()) {
        return std::nullopt;
    }
    const auto jpeg = gfx::ImageEncoder::jpeg(*image, 0.98);
    if (!jpeg) {
        return std::nullopt;
    }
    const base::Bytes data(jpeg->begin(), jpeg->end());
    return date ? writeData(folder, data, fileName, *date) : writeData(folder, data, fileName);
}

std::optional<std::vector<std::optional<std::string>>>
KNImagePickerCachManager::cachImages(const std::filesystem::path& folder, const std::vector<gfx::ImagePtr>& images,
                                     const std::vector<std::string>& fileNames) {
    if (images.size() != fileNames.size()) {
        return std::nullopt;
    }
    constexpr size_t kPermits = 10;
    struct Batch {
        std::mutex mutex;
        std::condition_variable changed;
        size_t running = 0;
        size_t finished = 0;
        std::vector<std::optional<std::string>> names;
    };
    // Shared with the tasks, because the last one still has to release the mutex after the waiting
    // caller has been woken.
    const auto batch = std::make_shared<Batch>();
    batch->names.resize(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        {
            std::unique_lock lock(batch->mutex);
            // With 12 images the eleventh waits here until one of the first ten has finished.
            batch->changed.wait(lock, [&] { return batch->running < kPermits; });
            ++batch->running;
        }
        base::DispatchQueue::global().async([batch, folder, i, image = images[i], name = fileNames[i]] {
            // Each result keeps its argument's place, so a failure shows where it happened.
            auto stored = writeImage(folder, image, name, std::nullopt);
            // Taken after the encoding and writing, so the tasks hold each other up just for this
            // bookkeeping.
            std::lock_guard lock(batch->mutex);
            batch->names[i] = std::move(stored);
            --batch->running;
            ++batch->finished;
            batch->changed.notify_all();
        });
    }
    // An empty batch passes at once, as 0 finished equals 0 images, and gives an empty list rather
    // than nullopt.
    std::unique_lock lock(batch->mutex);
    batch->changed.wait(lock, [&] { return batch->finished == images.size(); });
    return batch->names;
}

// A file that cannot be read and one that cannot be decoded both give null.
gfx::ImagePtr KNImagePickerCachManager::imageForCachedFilePath(const std::filesystem::path& path) {
    const auto data = base::AtomicFile::read(path);
    if (!data) {
        return nullptr;
    }
    const gfx::ImagePtr image = gfx::ImageDecoder::decode(*data);
    if (!image) {
        return nullptr;
    }
    // The whole path is read for the mark, as the names the callers give may be paths; shorter than 8 is 1x.
    const std::string text = path.string();
    return image->withScale(text.size() >= 8 ? gfx::Image::scaleForName(text) : 1.0, gfx::ImageOrientation::Up);
}

void KNImagePickerCachManager::removeImageForFilePath(const std::filesystem::path& path) {
    // The error_code overload keeps a missing file or a refused removal from throwing.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void KNImagePickerCachManager::clearAllImage(const std::filesystem::path& folder) {
    std::error_code ignored;
    // Takes the folder itself away too, so it is made again for later writes.
    std::filesystem::remove_all(folder, ignored);
    (void)base::FileManager::createDirectories(folder);
}

base::Result<base::Bytes> KNImagePickerCachManager::readData(const std::filesystem::path& folder,
                                                             std::string_view fileName) {
    return base::AtomicFile::read(folder / std::string(fileName));
}

void KNImagePickerCachManager::setWriteFailureForTesting(std::function<bool(const std::string&)> fails) {
    auto& failure = knPickerCacheFailure();
    std::lock_guard lock(failure.mutex);
    // A null function takes the hook away. Under the lock no write can be inside the old hook
    // while it is replaced.
    failure.fails = std::move(fails);
}
