#pragma once
// Folder and file chores the client does all over: make a folder with its parents, test, remove, measure and
// walk a tree. Every call reports failure instead of throwing. Writing files is AtomicFile's job.

#include "platform/base/Status.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace base {

class FileManager {
public:
    // Makes the folder and its missing parents; success when it already exists.
    static Result<void> createDirectories(const std::filesystem::path& folder);
    static bool fileExists(const std::filesystem::path& path);
    static bool isDirectory(const std::filesystem::path& path);
    // Removes a file or a folder with everything in it; success when nothing was there.
    static Result<void> remove(const std::filesystem::path& path);
    // Bytes of the file, or of every regular file below the folder; 0 when missing. Links are not followed.
    static uint64_t totalSize(const std::filesystem::path& path);
    // Visits every entry below the folder, a folder before its contents, without following links into other
    // folders. Stops when `visit` returns false. Entries that cannot be read are skipped.
    static void walk(const std::filesystem::path& folder,
                     const std::function<bool(const std::filesystem::directory_entry&)>& visit);
};

} // namespace base
