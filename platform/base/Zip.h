#pragma once
// Unpacks a zip archive into a folder, overwriting what is there. An archive is checked whole before anything
// is written: an entry whose name is absolute or climbs out of the folder ("..") refuses the archive, as does
// a truncated or damaged one, so a refused archive leaves the folder as it was. Entries are capped in size,
// so that a small archive cannot fill the disk.

#include <cstdint>
#include <filesystem>

namespace base {

class Zip {
public:
    // Largest unpacked size of one entry, and of the whole archive.
    static constexpr uint64_t kMaxEntrySize = 64ull << 20;
    static constexpr uint64_t kMaxTotalSize = 256ull << 20;

    // Extracts every entry of the archive file into the folder (made with its parents when missing).
    static bool extractAll(const std::filesystem::path& archive, const std::filesystem::path& folder);
};

} // namespace base
