/*
 * Asks the operating system afresh on each call and keeps nothing between calls.
 */
#include "platform/device/SystemInfo.h"

#include <fstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace device {

uint64_t SystemInfo::freeMemory() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which the unsigned casts would turn into a huge size.
    if (pages < 0 || pageSize < 0) {
        return 0;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t SystemInfo::residentMemory() {
    std::ifstream statm("/proc/self/statm");
    uint64_t sizePages = 0;
    uint64_t residentPages = 0;
    // The first two fields of statm are the total and the resident size, both in pages.
    if (!(statm >> sizePages >> residentPages)) {
        return 0;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? residentPages * static_cast<uint64_t>(pageSize) : 0;
}

std::optional<SystemInfo::FileSystemSizes> SystemInfo::fileSystemSizes(const std::filesystem::path& path) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Both counts are in units of f_frsize, and f_bavail leaves out blocks reserved for root: 1000
    // blocks of 4096 bytes are 4,096,000.
    return FileSystemSizes{static_cast<uint64_t>(info.f_bavail) * info.f_frsize,
                           static_cast<uint64_t>(info.f_blocks) * info.f_frsize};
}

} // namespace device
