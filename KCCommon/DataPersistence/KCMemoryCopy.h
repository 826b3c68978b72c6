#pragma once
// One cache of the per-user store held in memory besides its file or user-defaults entry, for the member it
// was read for: repeated reads do not touch the disk, and a different member never sees it. A read that finds
// nothing keeps no copy, so the next read tries the file again.
//
// Not for: caches without a copy (they read the file every time).
//
// Any thread: each copy has its own lock, held while a save replaces it or a read loads it.

#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

class KCMemoryCopy {
public:
    // Keeps the value as the owner's copy, then writes the file (after the lock: the write is the slow part).
    // Nothing without a file.
    void save(const std::optional<std::filesystem::path>& file, const base::Value& value, int64_t owner);
    // The owner's copy, else what the file holds (kept when it is something).
    base::Value read(const std::optional<std::filesystem::path>& file, int64_t owner);
    // Keeps the value as the owner's copy and stores its keyed archive under the defaults key.
    void saveArchivedDefaults(const std::string& key, const base::Value& value, int64_t owner);
    // The owner's copy, else the defaults entry (a keyed archive when `archived`); null without a key.
    base::Value readDefaults(const std::optional<std::string>& key, int64_t owner, bool archived);
    // The file or entry stays.
    void drop();

private:
    std::mutex mutex_;
    bool present_ = false;
    base::Value value_;
    int64_t owner_ = 0;
};
