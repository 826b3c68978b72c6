// Splash packages come from the network as zip archives. Whatever the bytes, unpacking must answer without
// crashing and never write outside its folder.
#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/Zip.h"

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path root = fs::temp_directory_path() / ("fuzz-zip-" + std::to_string(::getpid()));
    const fs::path archive = root / "in.zip";
    const fs::path folder = root / "box" / "out";
    (void)base::FileManager::remove(root);
    (void)base::FileManager::createDirectories(root);
    if (!base::AtomicFile::write(archive, std::span<const uint8_t>(data, size))) {
        return 0;
    }
    (void)base::Zip::extractAll(archive, folder);
    std::error_code ignored;
    // Only the archive and the folder may exist under the root.
    for (const auto& entry : fs::directory_iterator(root)) {
        const auto name = entry.path().filename();
        if (name != "in.zip" && name != "box") {
            std::abort();
        }
    }
    for (const auto& entry : fs::directory_iterator(root / "box", std::filesystem::directory_options::none, ignored)) {
        if (entry.path().filename() != "out") {
            std::abort();
        }
    }
    return 0;
}
