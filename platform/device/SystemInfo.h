#pragma once
// Memory and storage figures from the real system, for the diagnosis and low-memory decisions of the client.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace device {

class SystemInfo {
public:
    // Free physical memory in bytes: free pages times the page size.
    static uint64_t freeMemory();
    // The resident size of this process in bytes; 0 when it cannot be read.
    static uint64_t residentMemory();

    struct FileSystemSizes {
        uint64_t freeBytes = 0;
        uint64_t totalBytes = 0;
    };
    // The file system that holds the path; nothing when it cannot be read.
    static std::optional<FileSystemSizes> fileSystemSizes(const std::filesystem::path& path);
};

} // namespace device
