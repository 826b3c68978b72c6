#pragma once
// The hybrid pages' URL cache: one folder of files, one per address, named by the lowercase hexadecimal MD5 of
// the address text, with its bookkeeping ("cacheMap") beside them. The image cache keeps its pictures in the
// same folder under the same naming, so that each finds what the other stored.
//
// This object holds what the image cache needs of it: the shared cache, its capacities and its folder. It
// stores and answers no responses itself.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TesselURLCache {
public:
    static constexpr uint64_t kDefaultMemoryCapacity = 10485760; // 10 MiB
    static constexpr uint64_t kDefaultDiskCapacity = 314572800;  // 300 MiB
    static constexpr std::string_view kDefaultFolderName = "tesselCache";

    // With no folder: "tesselCache" in the caches folder, created with its parents when missing (a file of
    // that name is replaced by the folder). A given folder is used as it is.
    TesselURLCache(uint64_t memoryCapacity, uint64_t diskCapacity,
                   std::optional<std::filesystem::path> diskPath = std::nullopt);

    // The process-wide cache: the one set last, else one with the default capacities and folder, made on the
    // first call. Thread-safe.
    static std::shared_ptr<TesselURLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<TesselURLCache> cache);

    const std::string& cachePath() const { return cachePath_; }
    void setCachePath(std::string path) { cachePath_ = std::move(path); }

    uint64_t tesselMemoryCapacity() const { return tesselMemoryCapacity_; }
    void setTesselMemoryCapacity(uint64_t capacity) { tesselMemoryCapacity_ = capacity; }
    uint64_t tesselDiskCapacity() const { return tesselDiskCapacity_; }
    void setTesselDiskCapacity(uint64_t capacity) { tesselDiskCapacity_ = capacity; }

private:
    uint64_t tesselMemoryCapacity_;
    uint64_t tesselDiskCapacity_;
    std::string cachePath_;
};
