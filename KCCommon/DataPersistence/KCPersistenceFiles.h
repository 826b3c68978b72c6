#pragma once
// Where the per-user store keeps things, and how it reads and writes them: the signed-in member's id, a file
// in the member's folder <Documents>/<uid> or in <Documents> itself, keyed archives that read as null when
// missing or damaged, and per-member user-defaults keys (the key text followed by the decimal user id).
// While nobody is signed in (no user id, or id 0) a member's file or key is nothing, so saves do nothing and
// reads find nothing.
//
// Not for: locking; each of the store's topic classes guards its own files.
//
// Any thread.

#include "platform/base/UserDefaults.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct KCPersistenceFiles {
    // The signed-in member's id; 0 while nobody is signed in.
    static int64_t currentUserId();
    // A file in the member's folder (the folder is created); nothing while nobody is signed in.
    static std::optional<std::filesystem::path> userFile(std::string_view name);
    // A file in <Documents>, shared by everyone on the device.
    static std::filesystem::path sharedFile(std::string_view name);
    // The keyed archive in the file; null when there is no file or it does not read.
    static base::Value readArchive(const std::optional<std::filesystem::path>& file);
    // Write failures are not reported: a cache that did not land is fetched again.
    static void writeArchive(const std::optional<std::filesystem::path>& file, const base::Value& value);
    static void removeFile(const std::optional<std::filesystem::path>& file);
    // The key text followed by the member's id; nothing while nobody is signed in.
    static std::optional<std::string> userKey(std::string_view key);
    static base::UserDefaults& defaults();
};
