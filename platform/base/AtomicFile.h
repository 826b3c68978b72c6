#pragma once
// The one way the client writes a file: the bytes go to a temporary file in the same folder, are flushed to
// disk, and the temporary file is renamed over the target. A crash or a full disk leaves the old file or the
// new one, never a mix; a failed write leaves no temporary file behind. Not for appending or streaming.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace base {

class AtomicFile {
public:
    // The folder must exist. `mode` is the file's permission bits (0600 for secrets).
    static Result<void> write(const std::filesystem::path& file, std::span<const uint8_t> data,
                                             mode_t mode = 0644);
    static Result<void> write(const std::filesystem::path& file, std::string_view data,
                                             mode_t mode = 0644);
    // The whole file, or why it cannot be read (kFileDomain, errno: ENOENT when there is none).
    static Result<Bytes> read(const std::filesystem::path& file);
    // Whether a name is that of a temporary file of write() (".<name>.tmp-XXXXXX"), which only a process that
    // died between creating and renaming it leaves behind.
    static bool isTemporaryName(std::string_view fileName);
    // Removes what writes of the file left that way; call it while nothing else writes the file.
    static void removeLeftovers(const std::filesystem::path& file);
};

} // namespace base
