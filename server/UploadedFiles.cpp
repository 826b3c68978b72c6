/*
 * Stores uploaded bytes in a map by path and, given a state folder, in a file per path too. find()
 * asks the map first and falls back to the file, whose bytes it then puts in the map, so a later
 * find() needs no disk.
 */
#include "server/UploadedFiles.h"

#include "platform/base/AtomicFile.h"

#include <algorithm>
#include <system_error>

namespace server {

UploadedFiles::UploadedFiles(std::filesystem::path stateDir)
    : folder_(stateDir.empty() ? std::filesystem::path() : stateDir / "uploads") {}

std::optional<std::filesystem::path> UploadedFiles::fileOf(std::string_view path) const {
    if (folder_.empty()) {
        return std::nullopt;
    }
    // One flat name per path: no folder of the path can lead out of the uploads folder.
    std::string name(path);
    // "/photo/1/2.jpg" becomes "_photo_1_2.jpg". The leading slash must go as well: joining an
    // absolute path to folder_ would discard folder_.
    std::replace(name.begin(), name.end(), '/', '_');
    return folder_ / name;
}

void UploadedFiles::keep(std::string_view path, base::Bytes bytes) {
    if (const auto file = fileOf(path)) {
        std::error_code error;
        // The error is ignored: if the disk fails, the bytes are still kept in memory below.
        std::filesystem::create_directories(folder_, error);
        (void)base::AtomicFile::write(*file, bytes);
    }
    std::lock_guard lock(mutex_);
    files_.insert_or_assign(std::string(path), std::move(bytes));
}

std::optional<base::Bytes> UploadedFiles::find(std::string_view path) const {
    std::lock_guard lock(mutex_);
    if (const auto found = files_.find(path); found != files_.end()) {
        return found->second;
    }
    const auto file = fileOf(path);
    if (!file) {
        return std::nullopt;
    }
    auto bytes = base::AtomicFile::read(*file);
    if (!bytes) {
        return std::nullopt;
    }
    files_.emplace(std::string(path), *bytes);
    return std::move(*bytes);
}

} // namespace server
