/*
 * Does file and folder chores through the error_code forms of std::filesystem, so that a failed
 * call comes back as a Result, false or 0. No state is kept between calls, and totalSize measures
 * a folder by handing walk a visitor that adds up sizes.
 */
#include "platform/base/FileManager.h"

#include <system_error>
#include <vector>

namespace base {

namespace fs = std::filesystem;

Result<void> FileManager::createDirectories(const fs::path& folder) {
    std::error_code error;
    // The folders made here are the member's alone (0700), whatever the process's umask.
    std::vector<fs::path> missing;
    // Must run before the folders are made, since afterwards new ones look like old ones. With
    // only /a present, /a/b/c collects /a/b/c, then /a/b; /a keeps its mode.
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, error)); at = at.parent_path()) {
        missing.push_back(at);
        // A root path is its own parent, so climbing would never end there.
        if (at == at.parent_path())
            break;
    }
    fs::create_directories(folder, error);
    if (error)
        return fail(kFileDomain, error.value(), "create " + folder.string() + ": " + error.message());
    for (const fs::path& made : missing)
        fs::permissions(made, fs::perms::owner_all, error);
    if (!fs::is_directory(folder, error))
        return fail(kFileDomain, ENOTDIR, "create " + folder.string() + ": not a folder");
    return {};
}

bool FileManager::fileExists(const fs::path& path) {
    std::error_code error;
    // Looks at the link itself, so a dangling link counts as existing, whereas isDirectory follows
    // links.
    return fs::exists(fs::symlink_status(path, error));
}

bool FileManager::isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

Result<void> FileManager::remove(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
        return fail(kFileDomain, error.value(), "remove " + path.string() + ": " + error.message());
    return {};
}

uint64_t FileManager::totalSize(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_regular_file(status)) {
        const auto size = fs::file_size(path, error);
        return error ? 0 : size;
    }
    uint64_t total = 0;
    walk(path, [&total](const fs::directory_entry& entry) {
        std::error_code entryError;
        // is_regular_file follows links, so the second test keeps a linked file's size out of the
        // total.
        if (entry.is_regular_file(entryError) && !entry.is_symlink(entryError)) {
            const auto size = entry.file_size(entryError);
            if (!entryError)
                total += size;
        }
        return true;
    });
    return total;
}

void FileManager::walk(const fs::path& folder, const std::function<bool(const fs::directory_entry&)>& visit) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    const fs::recursive_directory_iterator end;
    // A missing folder sets the error in the constructor, so nothing is visited.
    while (!error && it != end) {
        if (!visit(*it))
            return;
        it.increment(error);
    }
}

} // namespace base
