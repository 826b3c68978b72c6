/*
 * Finds the folder of prepared photos and stores and reads files in it by name. writeData adds the
 * date to the name and returns the result, and readData needs that full stored name, not the one
 * first passed in. The folder is an argument of both, so they do not look up the member
 * themselves. A failure hook, shared by the whole process and guarded by a mutex, can stop a write
 * before it touches the disk.
 */
#include "KNClasses/ImageEditing/KNImagePickerCachManager.h"

#include "KNClasses/ImageEditing/ALAssetImage.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <cstdio>
#include <mutex>
#include <system_error>

namespace {

struct KNPickerCacheFailure {
    std::mutex mutex;
    std::function<bool(const std::string&)> fails;
};

// Both statics are made on first use, and the registered reset clears the hook.
KNPickerCacheFailure& knPickerCacheFailure() {
    static base::NoDestructor<KNPickerCacheFailure> failure;
    static const base::ResetRegistry::Registration reset(
        "KNImagePickerCachManager", [] { KNImagePickerCachManager::setWriteFailureForTesting(nullptr); });
    return *failure;
}

} // namespace

std::filesystem::path KNImagePickerCachManager::cacheFolder() {
    const auto user = KCMainUser::getInstance();
    std::filesystem::path folder = user ? user->userDocumentPath() : std::filesystem::path();
    // With no member, or one without a folder, the files go under the common path instead.
    folder = folder.empty() ? KCMainUser::commonPath() / "ImagePickerCache" : folder / "ImagePickerCache";
    std::error_code ignored;
    (void)base::FileManager::createDirectories(folder);
    return folder;
}

std::string KNImagePickerCachManager::fileNameOfAsset(const base::Value& asset) {
    return ALAssetImage::fileName(asset);
}

std::optional<std::string> KNImagePickerCachManager::writeData(const std::filesystem::path& folder,
                                                               const base::Bytes& data, std::string_view fileName,
                                                               double date) {
    char stamp[64];
    // Six decimals: "a.jpg" with date 1700000000.5 becomes "a.jpg_1700000000.500000". The same
    // name and date give the same file name again.
    std::snprintf(stamp, sizeof stamp, "_%f", date);
    std::string name = std::string(fileName) + stamp;
    {
        auto& failure = knPickerCacheFailure();
        // The hook runs with this mutex held, so it must not call writeData or
        // setWriteFailureForTesting itself. The block ends before the disk write, so writes do not
        // wait for one another.
        std::lock_guard lock(failure.mutex);
        if (failure.fails && failure.fails(name)) {
            return std::nullopt;
        }
    }
    if (!base::AtomicFile::write(folder / name, data).ok()) {
        return std::nullopt;
    }
    return name;
}

std::optional<base::Bytes> KNImagePickerCachManager::readData(const std::filesystem::path& folder,
                                                              std::string_view fileName) {
    return base::AtomicFile::read(folder / std::string(fileName));
}

void KNImagePickerCachManager::setWriteFailureForTesting(std::function<bool(const std::string&)> fails) {
    auto& failure = knPickerCacheFailure();
    std::lock_guard lock(failure.mutex);
    failure.fails = std::move(fails);
}
