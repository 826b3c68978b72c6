/*
 * Unpacks a zip archive into a folder, all or nothing as far as the archive's own contents go. One
 * pass checks names and declared sizes, a second reads the contents into memory and verifies them,
 * and writing starts after both have succeeded. The two passes walk the archive in the same order,
 * so an index ties each entry's contents to what the first pass recorded. Without minizip the
 * answer is simply false.
 */
#include "platform/base/Zip.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/SharedLibrary.h"

#include <unzip.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {

namespace {

// minizip, opened by the first archive unpacked rather than by the loader at every start.
struct MinizipLibrary : OpenedLibrary<MinizipLibrary> {
    // decltype takes each signature from the header without calling or linking the function;
    // open() fills the pointers by symbol name.
    decltype(&::unzOpen64) open64 = nullptr;
    decltype(&::unzClose) close = nullptr;
    decltype(&::unzGoToFirstFile) goToFirstFile = nullptr;
    decltype(&::unzGoToNextFile) goToNextFile = nullptr;
    decltype(&::unzGetCurrentFileInfo64) getCurrentFileInfo64 = nullptr;
    decltype(&::unzOpenCurrentFile) openCurrentFile = nullptr;
    decltype(&::unzReadCurrentFile) readCurrentFile = nullptr;
    decltype(&::unzCloseCurrentFile) closeCurrentFile = nullptr;

    static Result<MinizipLibrary> open() {
        return SharedLibrary::load<MinizipLibrary>("libminizip.so.1", "libminizip-dev",
                                                   [](SharedLibrary& lib, MinizipLibrary& unz) {
                                                       lib.bind(unz.open64, "unzOpen64");
                                                       lib.bind(unz.close, "unzClose");
                                                       lib.bind(unz.goToFirstFile, "unzGoToFirstFile");
                                                       lib.bind(unz.goToNextFile, "unzGoToNextFile");
                                                       lib.bind(unz.getCurrentFileInfo64, "unzGetCurrentFileInfo64");
                                                       lib.bind(unz.openCurrentFile, "unzOpenCurrentFile");
                                                       lib.bind(unz.readCurrentFile, "unzReadCurrentFile");
                                                       lib.bind(unz.closeCurrentFile, "unzCloseCurrentFile");
                                                   });
    }
    static constexpr const char* kWithout = "archives: none unpacked";
};

// Closes through the same loaded library. extractAll makes a handle only after get() has given a
// library, and unique_ptr skips the call for a null one.
struct Closer {
    void operator()(void* file) const { MinizipLibrary::get()->close(file); }
};

// The entry's path below the folder, or nothing when it would leave it.
std::optional<std::filesystem::path> insideName(const std::string& name) {
    // The NUL test works because the caller builds the string from the stored length, so a NUL
    // inside the name is still there to be found.
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string::npos ||
        name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::filesystem::path relative;
    for (const auto& part : std::filesystem::path(name)) {
        const std::string piece = part.string();
        // Any ".." is refused, even in "a/../b", which would stay inside. Empty and "." parts are
        // dropped below, so "a/./b/" becomes a/b and "./" becomes an empty path, which extractAll
        // skips.
        if (piece == ".." || piece.find('\\') != std::string::npos) {
            return std::nullopt;
        }
        if (!piece.empty() && piece != ".") {
            relative /= part;
        }
    }
    return relative;
}

// What the first pass learned from the directory: size is the declared one, which the second pass
// holds the real contents to.
struct Entry {
    std::filesystem::path path;
    bool folder = false;
    uint64_t size = 0;
};

} // namespace

bool Zip::extractAll(const std::filesystem::path& archive, const std::filesystem::path& folder) {
    const MinizipLibrary* unz = MinizipLibrary::get();
    if (!unz) {
        return false;
    }
    std::unique_ptr<void, Closer> zip(unz->open64(archive.string().c_str()));
    if (!zip) {
        return false;
    }
    // First pass: every name and size, without writing.
    std::vector<Entry> entries;
    uint64_t total = 0;
    for (int status = unz->goToFirstFile(zip.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unz->goToNextFile(zip.get())) {
        if (status != UNZ_OK) {
            return false;
        }
        unz_file_info64 info{};
        char name[1024];
        // A name of 1024 bytes or more would not fit with its terminator, so it refuses the
        // archive rather than being used cut short.
        if (unz->getCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            return false;
        }
        const std::string text(name, info.size_filename);
        const auto inside = insideName(text);
        if (!inside || info.uncompressed_size > kMaxEntrySize) {
            return false;
        }
        // Checked after each addition, so a long list of entries stops at the first one that
        // crosses the limit.
        total += info.uncompressed_size;
        if (total > kMaxTotalSize) {
            return false;
        }
        // back() needs a non-empty name, which insideName has already ensured. A trailing slash is
        // what marks a folder.
        entries.push_back({*inside, text.back() == '/', info.uncompressed_size});
    }
    // Second pass: read every entry whole (a damaged one refuses the archive), then write them all.
    std::vector<std::pair<std::filesystem::path, Bytes>> files;
    size_t index = 0;
    // The index advances in the loop header, so it keeps step with the archive when continue skips
    // a folder.
    for (int status = unz->goToFirstFile(zip.get()); status == UNZ_OK && index < entries.size();
         status = unz->goToNextFile(zip.get()), ++index) {
        const Entry& entry = entries[index];
        if (entry.folder || entry.path.empty()) {
            continue;
        }
        if (unz->openCurrentFile(zip.get()) != UNZ_OK) {
            return false;
        }
        Bytes bytes(static_cast<size_t>(entry.size));
        const int read =
            entry.size == 0 ? 0 : unz->readCurrentFile(zip.get(), bytes.data(), static_cast<unsigned>(entry.size));
        // Asks for one byte past the declared size: 0 means the entry really ended there, and
        // anything else refuses the archive.
        uint8_t extra = 0;
        const int more = unz->readCurrentFile(zip.get(), &extra, 1);
        // unzCloseCurrentFile checks the CRC once the entry was read to its end.
        const int closed = unz->closeCurrentFile(zip.get());
        if (read < 0 || static_cast<uint64_t>(read) != entry.size || more != 0 || closed != UNZ_OK) {
            return false;
        }
        files.emplace_back(entry.path, std::move(bytes));
    }
    // Falls short when moving to the next entry failed partway through.
    if (index != entries.size()) {
        return false;
    }
    // Writing starts here. A failure from this point on is one of the disk, and files written
    // before it stay.
    if (!FileManager::createDirectories(folder)) {
        return false;
    }
    // Folder entries are made on their own so that empty ones exist too.
    for (const Entry& entry : entries) {
        if (entry.folder && !entry.path.empty() && !FileManager::createDirectories(folder / entry.path)) {
            return false;
        }
    }
    for (const auto& [path, bytes] : files) {
        const std::filesystem::path target = folder / path;
        // An archive may hold "a/b.txt" without an entry for "a/", so the parent is created for
        // each file.
        if (!FileManager::createDirectories(target.parent_path()) ||
            !AtomicFile::write(target, std::span<const uint8_t>(bytes.data(), bytes.size()))) {
            return false;
        }
    }
    return true;
}

} // namespace base
