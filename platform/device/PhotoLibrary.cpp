#include "platform/device/PhotoLibrary.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace device {

namespace {

std::optional<std::filesystem::path> photoLibraryFromEnvironment() {
    const char* folder = std::getenv("KELVOR_PHOTO_LIBRARY");
    if (folder == nullptr || *folder == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

struct PhotoLibraryState {
    std::mutex mutex;
    // A person points the running client at a folder with KELVOR_PHOTO_LIBRARY.
    std::optional<std::filesystem::path> root = photoLibraryFromEnvironment();
    bool authorized = true;
    bool diskFull = false;
    StandInLog log;
};

PhotoLibraryState& photoLibraryState() {
    static base::NoDestructor<PhotoLibraryState> state;
    static const base::ResetRegistry::Registration reset("device::PhotoLibrary", [] { PhotoLibrary::reset(); });
    return *state;
}

bool photoLibraryIsPicture(const std::filesystem::path& file) {
    const std::string extension = base::text::toLower(file.extension().string());
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".gif" ||
           extension == ".webp";
}

// The file extension of picture bytes by their signature; nothing for bytes that are no picture.
const char* photoLibraryExtension(const base::Bytes& bytes) {
    const auto starts = [&bytes](std::initializer_list<uint8_t> signature) {
        return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
    };
    if (starts({0xFF, 0xD8, 0xFF})) {
        return "jpg";
    }
    if (starts({0x89, 'P', 'N', 'G'})) {
        return "png";
    }
    if (starts({'G', 'I', 'F', '8'})) {
        return "gif";
    }
    if (bytes.size() >= 12 && starts({'R', 'I', 'F', 'F'}) &&
        std::equal(bytes.begin() + 8, bytes.begin() + 12, std::begin("WEBP"))) {
        return "webp";
    }
    return nullptr;
}

// The folder to read, when access is allowed; logs the read.
std::optional<std::filesystem::path> photoLibraryFolder(const std::string& logLine) {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.log.append(logLine);
    if (!state.authorized || !state.root) {
        return std::nullopt;
    }
    return state.root;
}

// The album of the pictures directly in the library's folder.
std::string rootAlbumName(const std::filesystem::path& root) {
    const std::filesystem::path name = root.lexically_normal().filename();
    return name.empty() ? root.lexically_normal().parent_path().filename().string() : name.string();
}

} // namespace

std::optional<std::filesystem::path> PhotoLibrary::membersPicturesFolder() {
    if (auto folder = photoLibraryFromEnvironment()) {
        return folder;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return std::nullopt;
    }
    // xdg-user-dir answers the home folder itself when no pictures folder is set up.
    if (FILE* answer = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        std::string named;
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, answer)) {
            named += chunk;
        }
        ::pclose(answer);
        while (!named.empty() && (named.back() == '\n' || named.back() == '\r')) {
            named.pop_back();
        }
        if (!named.empty() && std::filesystem::path(named) != std::filesystem::path(home)) {
            return std::filesystem::path(named);
        }
    }
    return std::filesystem::path(home) / "Pictures";
}

void PhotoLibrary::setRoot(std::optional<std::filesystem::path> folder) {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.root = std::move(folder);
}

bool PhotoLibrary::isAuthorized() {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    return state.authorized;
}

void PhotoLibrary::setAuthorized(bool authorized) {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.authorized = authorized;
}

std::vector<std::string> PhotoLibrary::albums() {
    std::vector<std::string> names;
    const auto root = photoLibraryFolder("albums");
    std::error_code error;
    if (!root || !std::filesystem::is_directory(*root, error)) {
        return names;
    }
    bool loosePictures = false;
    for (const auto& entry : std::filesystem::directory_iterator(*root, error)) {
        if (entry.is_directory(error)) {
            names.push_back(entry.path().filename().string());
        } else if (entry.is_regular_file(error) && photoLibraryIsPicture(entry.path())) {
            loosePictures = true;
        }
    }
    std::sort(names.begin(), names.end());
    const std::string own = rootAlbumName(*root);
    if (loosePictures && std::find(names.begin(), names.end(), own) == names.end()) {
        names.push_back(own);
    }
    return names;
}

std::vector<PhotoAsset> PhotoLibrary::assets(std::string_view album) {
    std::vector<PhotoAsset> photos;
    const auto root = photoLibraryFolder("assets " + std::string(album));
    // An album is one folder directly under the root, never a path that climbs out of it.
    if (!root || album.empty() || album.find('/') != std::string_view::npos || album == "." || album == "..") {
        return photos;
    }
    std::filesystem::path folder = *root / std::string(album);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) && album == rootAlbumName(*root)) {
        folder = *root;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return photos;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && photoLibraryIsPicture(entry.path())) {
            photos.push_back({std::string(album), entry.path().filename().string(), entry.path()});
        }
    }
    std::sort(photos.begin(), photos.end(), [](const PhotoAsset& a, const PhotoAsset& b) { return a.name > b.name; });
    return photos;
}

std::optional<base::Bytes> PhotoLibrary::data(const PhotoAsset& asset) {
    return base::AtomicFile::read(asset.file);
}

std::optional<PhotoAsset> PhotoLibrary::saveToSavedPhotosAlbum(const base::Bytes& png) {
    return saveImageData(png).asset;
}

PhotoLibrary::SaveResult PhotoLibrary::saveImageData(const base::Bytes& picture) {
    const char* extension = photoLibraryExtension(picture);
    bool refused = false;
    bool diskFull = false;
    {
        PhotoLibraryState& state = photoLibraryState();
        std::lock_guard lock(state.mutex);
        refused = !state.authorized;
        diskFull = state.diskFull;
    }
    const auto root = photoLibraryFolder("save");
    if (refused) {
        return {std::nullopt, kAccessRefusedError};
    }
    if (diskFull) {
        return {std::nullopt, kDiskFullError};
    }
    if (!root || extension == nullptr) {
        return {std::nullopt, kWriteFailedError};
    }
    const std::filesystem::path folder = *root / std::string(kSavedPhotosAlbum);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Names that sort by saving order, so the newest comes first.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        count += entry.is_regular_file(error) ? 1 : 0;
    }
    char name[32];
    std::snprintf(name, sizeof name, "saved-%06zu.%s", count + 1, extension);
    const std::filesystem::path file = folder / name;
    if (error || !base::AtomicFile::write(file, picture)) {
        return {std::nullopt, kWriteFailedError};
    }
    return {PhotoAsset{std::string(kSavedPhotosAlbum), name, file}, 0};
}

void PhotoLibrary::setDiskFull(bool full) {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.diskFull = full;
}

StandInLog& PhotoLibrary::log() {
    return photoLibraryState().log;
}

void PhotoLibrary::reset() {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.root.reset();
    state.authorized = true;
    state.diskFull = false;
    state.log.clear();
}

} // namespace device
