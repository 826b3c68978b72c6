#include "platform/base/FileLocations.h"

#include "platform/base/FileManager.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

namespace base {

namespace {

std::mutex sharedMutex;
std::optional<FileLocations> sharedLocations;

std::filesystem::path defaultRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "kelvor";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/kelvor";
    return std::filesystem::temp_directory_path() / "kelvor";
}

} // namespace

FileLocations::FileLocations(std::filesystem::path root) : root_(std::move(root)) {}

IoStatus FileLocations::createAll() const {
    for (const auto& folder : {documents(), caches(), preferences(), temporary(), keychain()}) {
        if (IoStatus status = FileManager::createDirectories(folder); !status)
            return status;
    }
    std::error_code error;
    std::filesystem::permissions(keychain(), std::filesystem::perms::owner_all, error);
    if (error)
        return IoStatus::failure("chmod " + keychain().string() + ": " + error.message());
    return IoStatus::success();
}

void FileLocations::setShared(const FileLocations& locations) {
    std::lock_guard lock(sharedMutex);
    sharedLocations = locations;
}

FileLocations FileLocations::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedLocations)
        sharedLocations = FileLocations(defaultRoot());
    return *sharedLocations;
}

} // namespace base
