#include "platform/base/FileLocations.h"

#include "platform/base/FileManager.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

namespace base {

namespace {

// The folders set for the process, else those of the desktop, worked out at first use; `sets` counts the
// changes, so that a path made from them is made again only after one.
struct SharedLocations {
    std::mutex mutex;
    std::optional<FileLocations> locations;
    std::atomic<uint64_t> sets{0};
};

SharedLocations& sharedLocations() {
    static NoDestructor<SharedLocations> shared;
    static const ResetRegistry::Registration reset("base::FileLocations", [] {
        std::lock_guard lock(shared->mutex);
        shared->locations.reset();
        shared->sets.fetch_add(1, std::memory_order_release);
    });
    return *shared;
}

// $<variable>/kelvor, else ~/<fallback>/kelvor, else a folder under the temporary one.
std::filesystem::path desktopFolder(const char* variable, const char* fallback) {
    if (const char* set = std::getenv(variable); set && *set)
        return std::filesystem::path(set) / "kelvor";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / fallback / "kelvor";
    return std::filesystem::temp_directory_path() / "kelvor";
}

} // namespace

FileLocations::FileLocations(std::filesystem::path root) : root_(std::move(root)) {}

FileLocations::FileLocations(std::filesystem::path root, std::filesystem::path caches)
    : root_(std::move(root)), caches_(std::move(caches)) {}

FileLocations FileLocations::desktop() {
    const std::filesystem::path data = desktopFolder("XDG_DATA_HOME", ".local/share");
    const std::filesystem::path caches = desktopFolder("XDG_CACHE_HOME", ".cache");
    // Without a home of its own (both in the temporary folder) everything stays in one place.
    if (data == caches)
        return FileLocations(data);
    return FileLocations(data, caches);
}

Result<void> FileLocations::createAll() const {
    for (const auto& folder : {documents(), caches(), preferences(), temporary(), keychain()}) {
        if (auto status = FileManager::createDirectories(folder); !status)
            return status;
    }
    // The whole data folder is the member's alone, also when an earlier client made it open to others.
    for (const auto& folder : {root_, documents(), library(), keychain()}) {
        std::error_code error;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        if (error)
            return fail(kFileDomain, error.value(), "chmod " + folder.string() + ": " + error.message());
    }
    return {};
}

void FileLocations::setShared(const FileLocations& locations) {
    SharedLocations& shared = sharedLocations();
    std::lock_guard lock(shared.mutex);
    shared.locations = locations;
    shared.sets.fetch_add(1, std::memory_order_release);
}

uint64_t FileLocations::sharedChanges() {
    return sharedLocations().sets.load(std::memory_order_acquire);
}

FileLocations FileLocations::sharedInstance() {
    SharedLocations& shared = sharedLocations();
    std::lock_guard lock(shared.mutex);
    if (!shared.locations)
        shared.locations = desktop();
    return *shared.locations;
}

} // namespace base
