#pragma once
// Where the application keeps its files, under one root folder that the host chooses (the data folder of
// the running client; a temporary folder in tests):
//
//   <root>/Documents              the client's documents (per-user folders, databases, chat files)
//   <root>/Library                application support files
//   <root>/Library/Caches         caches that may be deleted at any time (on the desktop, by default, the
//                                 desktop's cache folder instead: $XDG_CACHE_HOME/kelvor)
//   <root>/Library/Preferences    the user defaults file
//   <root>/tmp                    temporary files
//   <root>/Keychain               the keychain store; private (0700), outside Documents and Library, so it
//                                 outlives a reset of the client's data
//
// This only names folders; FileManager and AtomicFile do the work.

#include "platform/base/Status.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace base {

class FileLocations {
public:
    explicit FileLocations(std::filesystem::path root);
    // Caches in a folder of their own, outside the root.
    FileLocations(std::filesystem::path root, std::filesystem::path caches);
    // The desktop's folders: data under $XDG_DATA_HOME (else ~/.local/share), caches under $XDG_CACHE_HOME
    // (else ~/.cache), each in a folder "kelvor".
    static FileLocations desktop();

    const std::filesystem::path& root() const noexcept { return root_; }
    std::filesystem::path documents() const { return root_ / "Documents"; }
    std::filesystem::path library() const { return root_ / "Library"; }
    std::filesystem::path caches() const { return caches_ ? *caches_ : library() / "Caches"; }
    std::filesystem::path preferences() const { return library() / "Preferences"; }
    std::filesystem::path temporary() const { return root_ / "tmp"; }
    std::filesystem::path keychain() const { return root_ / "Keychain"; }

    // Creates every folder above that is missing; the root, Documents, Library and the keychain folder get
    // mode 0700 (also when they existed), so nothing of the member's is open to other users.
    Result<void> createAll() const;

    // The locations of this process. The host sets them once at start, before anything stores a file;
    // until then they are desktop().
    static void setShared(const FileLocations& locations);
    static FileLocations sharedInstance();
    // How many times the locations of this process were set (0: never, they are still desktop()'s, which follow
    // the environment). A caller that keeps a path made from them makes it again when this has moved.
    static uint64_t sharedChanges();

private:
    std::filesystem::path root_;
    std::optional<std::filesystem::path> caches_;
};

} // namespace base
