// The page cache's map file is read back at every start: whatever the file holds, the cache opens, and its
// counts follow the folder (a record without its file is dropped), never the file's claims.
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto folder = std::filesystem::temp_directory_path() / "fuzz_tessel_cache_map";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "cacheMap", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // One real file that the map may or may not name.
    const std::string name = TesselURLCache::getFileNameForURLString("http://img.test/a.png");
    std::ofstream(folder / name) << "four";
    const TesselURLCache cache(1000, 1000, folder);
    if (cache.currentDiskUsage() != 4 || cache.cachedFilesCount() != 1 ||
        cache.entryForFileName(name).size != std::optional<uint64_t>(4))
        std::abort();
    return 0;
}
