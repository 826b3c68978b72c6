/*
 * Presents a folder of picture files as a photo library: its subfolders are albums, file names
 * give the order, and ids are hashes of paths relative to the root. Nothing is indexed or cached;
 * listings walk the disk on each call. The root, the access status, the disk-full switch and the
 * log sit in one state behind a mutex. Album and group listings, URL lookups and saves go through
 * photoLibraryFolder, which logs them and gives no folder without access. Reading a found photo
 * goes by the path in its PhotoAsset and does not look at that state.
 */
#include "platform/device/PhotoLibrary.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/gfx/Exif.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"
#include "platform/gfx/Screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <span>

namespace device {

namespace {

std::optional<std::filesystem::path> photoLibraryFromEnvironment() {
    const char* folder = std::getenv("KELVOR_PHOTO_LIBRARY");
    if (folder == nullptr || *folder == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

// The mutex guards root, status and diskFull. Without a root, listings come back empty and saves
// fail.
struct PhotoLibraryState {
    std::mutex mutex;
    // A person points the running client at a folder with KELVOR_PHOTO_LIBRARY.
    std::optional<std::filesystem::path> root = photoLibraryFromEnvironment();
    PhotoAuthorization status = PhotoAuthorization::Authorized;
    bool diskFull = false;
    StandInLog log;
};

// Built on first use, which also registers the reset; NoDestructor leaves the state standing at
// exit, so work still running on the global queue can reach it.
PhotoLibraryState& photoLibraryState() {
    static base::NoDestructor<PhotoLibraryState> state;
    static const base::ResetRegistry::Registration reset("device::PhotoLibrary", [] { PhotoLibrary::reset(); });
    return *state;
}

// Goes by the name alone, in any letter case, so IMG_1.JPG counts; the contents are not opened.
// Saving uses photoLibraryExtension instead, which looks at the bytes.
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
    // RIFF is a container for other formats too, so the type at bytes 8 to 11 decides; bytes 4 to
    // 7 hold a size and are passed over. The length check must come before those reads.
    if (bytes.size() >= 12 && starts({'R', 'I', 'F', 'F'}) &&
        std::equal(bytes.begin() + 8, bytes.begin() + 12, std::begin("WEBP"))) {
        return "webp";
    }
    return nullptr;
}

// The folder to read, when access is allowed; logs the read.
std::optional<std::filesystem::path> photoLibraryFolder(const std::string& logLine) {
    // The line is logged before the access check, so refused calls appear in the log as well. This
    // locks the mutex itself: a caller that already holds it would deadlock.
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.log.append(logLine);
    if (state.status != PhotoAuthorization::Authorized || !state.root) {
        return std::nullopt;
    }
    return state.root;
}

// The album of the pictures directly in the library's folder.
std::string rootAlbumName(const std::filesystem::path& root) {
    // A trailing slash leaves filename empty, so /a/Photos/ takes its name from the parent path
    // /a/Photos; both spellings give Photos.
    const std::filesystem::path name = root.lexically_normal().filename();
    return name.empty() ? root.lexically_normal().parent_path().filename().string() : name.string();
}

// Stable ids: FNV-1a of the path below the library's folder.
std::string photoLibraryHash(std::string_view text) {
    uint64_t hash = 1469598103934665603ULL;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    char out[17];
    // Sixteen digits, zero-padded, plus the terminator fill the 17 bytes. assetForURL compares ids
    // as text, so the upper case and the padding have to stay.
    std::snprintf(out, sizeof out, "%016llX", static_cast<unsigned long long>(hash));
    return out;
}

// With root /p the file /p/A/x.jpg gives A/x.jpg, and the root itself gives a single dot. Moving
// the whole library therefore keeps its ids, while renaming a file or an album changes them.
std::string relativeKey(const std::filesystem::path& root, const std::filesystem::path& path) {
    return path.lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
}

// A group's photos in index order: oldest first, by file name. Hidden files (edit sidecars) are no photos.
std::vector<std::filesystem::path> groupFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() != '.' && entry.is_regular_file(error) &&
            photoLibraryIsPicture(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The first bytes of a file: enough for a picture's header and its EXIF. Sized by the file, not the limit: the
// picker asks for the dates of whole albums of small files.
base::Bytes fileHead(const std::filesystem::path& file, size_t length) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error) {
        length = std::min<size_t>(length, size);
    }
    base::Bytes bytes(length);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    bytes.resize(in ? length : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

constexpr size_t kHeadLength = 256 * 1024;

// The EXIF block of a JPEG's APP1 segment within the bytes given; empty when there is none.
std::span<const uint8_t> jpegExifBlock(const base::Bytes& bytes) {
    // Starts past the two-byte start marker. A segment is FF, a marker byte, then a big-endian
    // length that counts its own two bytes but not the marker.
    size_t at = 2;
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return {};
    }
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        const size_t length = (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        // 0xDA begins coded picture data, which is not laid out as segments. A length below 2
        // could not cover its own field, and a segment cut off by the end of the bytes given stops
        // the search.
        if (marker == 0xDA || length < 2 || at + 2 + length > bytes.size()) {
            break;
        }
        // APP1 also carries XMP, so the Exif name is checked; 8 is the length field plus those six
        // bytes.
        if (marker == 0xE1 && length >= 8 && std::equal(bytes.begin() + at + 4, bytes.begin() + at + 10, "Exif\0\0")) {
            // The span begins at the Exif name and points into bytes, so the caller must keep them
            // alive. With length 16 it covers 14 bytes, and the next segment would start at at +
            // 18.
            return std::span<const uint8_t>(bytes.data() + at + 4, length - 2);
        }
        at += 2 + length;
    }
    return {};
}

// For /p/A/x.jpg and .xmp this is /p/A/.x.jpg.xmp. The leading dot makes groupFiles skip it.
std::filesystem::path sidecar(const PhotoAsset& asset, std::string_view suffix) {
    return asset.file.parent_path() / ("." + asset.file.filename().string() + std::string(suffix));
}

// The group: prefix keeps a folder's id apart from the ids of photos, which hash the bare relative
// path.
PhotoGroup makeGroup(const std::filesystem::path& root, const std::filesystem::path& folder, std::string name,
                     uint32_t type) {
    return PhotoGroup{std::move(name), photoLibraryHash("group:" + relativeKey(root, folder)), type,
                      type == PhotoGroup::kSavedPhotos, folder};
}

// The album a group's photos name, as assets() takes it: the saved-photos group shows under its own title but
// holds the folder kSavedPhotosAlbum, so a photo compares equal whichever way it was found.
std::string albumOfGroup(const PhotoGroup& group) {
    return group.type == PhotoGroup::kSavedPhotos ? std::string(PhotoLibrary::kSavedPhotosAlbum) : group.name;
}

// Every group, the library group too.
constexpr uint32_t kEveryGroup = PhotoGroup::kSavedPhotos | PhotoGroup::kLibrary | PhotoGroup::kAlbum;

std::vector<PhotoGroup> groupsUnder(const std::filesystem::path& root, uint32_t typeMask) {
    std::vector<PhotoGroup> groups;
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        return groups;
    }
    // This group is listed even before its folder exists; groupFiles then gives it no photos.
    if (typeMask & PhotoGroup::kSavedPhotos) {
        groups.push_back(
            makeGroup(root, root / std::string(PhotoLibrary::kSavedPhotosAlbum), "相机胶卷", PhotoGroup::kSavedPhotos));
    }
    // As the platform's, "all" leaves the library group out: it is asked for by its own type.
    if ((typeMask & PhotoGroup::kLibrary) && typeMask != PhotoGroup::kAll && !groupFiles(root).empty()) {
        groups.push_back(makeGroup(root, root, rootAlbumName(root), PhotoGroup::kLibrary));
    }
    if (typeMask & PhotoGroup::kAlbum) {
        std::vector<std::filesystem::path> folders;
        for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
            const std::string name = entry.path().filename().string();
            // The saved-photos folder has its own group above and would otherwise appear twice
            // under a mask that asks for both.
            if (entry.is_directory(error) && name != PhotoLibrary::kSavedPhotosAlbum && name.front() != '.') {
                folders.push_back(entry.path());
            }
        }
        std::sort(folders.begin(), folders.end());
        for (const auto& folder : folders) {
            groups.push_back(makeGroup(root, folder, folder.filename().string(), PhotoGroup::kAlbum));
        }
    }
    return groups;
}

// Unlike photoLibraryFolder this neither logs nor asks for access, so url works for a photo
// already in hand whatever the status.
std::optional<std::filesystem::path> currentRoot() {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    return state.root;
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
    const std::filesystem::path homeFolder(home);
    // The desktop's own file of named folders, read here rather than through its xdg-user-dir script: starting
    // a shell for it was a good part of the time before the first frame. The file's lines are
    // XDG_PICTURES_DIR="$HOME/..." or XDG_PICTURES_DIR="/..."; the last one counts, and without one the
    // variable of that name does, as when the script reads the file into the shell.
    std::optional<std::filesystem::path> named;
    if (const char* variable = std::getenv("XDG_PICTURES_DIR"); variable != nullptr && *variable != '\0') {
        named = std::filesystem::path(variable);
    }
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path config = configHome != nullptr && *configHome != '\0'
                                             ? std::filesystem::path(configHome)
                                             : homeFolder / ".config";
    std::ifstream file(config / "user-dirs.dirs");
    for (std::string line; std::getline(file, line);) {
        const std::string trimmed = base::text::trim(line);
        std::string_view value = trimmed;
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (!value.starts_with(kKey)) {
            continue;
        }
        value.remove_prefix(kKey.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        constexpr std::string_view kHome = "$HOME";
        // Only $HOME alone or followed by a slash is expanded; $HOMEWORK/x matches neither branch
        // and leaves named as it was.
        if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            value.remove_prefix(kHome.size());
            // The slash is cut off because joining an absolute path would replace the home folder:
            // $HOME/Bilder becomes Bilder below home.
            named = value.empty() ? homeFolder : homeFolder / std::filesystem::path(value.substr(1));
        } else if (value.starts_with('/')) {
            named = std::filesystem::path(value);
        }
    }
    // A pictures folder that is the home folder itself means none is set up.
    if (named && !named->empty() && (*named / "").lexically_normal() != (homeFolder / "").lexically_normal()) {
        return named;
    }
    return homeFolder / "Pictures";
}

void PhotoLibrary::setRoot(std::optional<std::filesystem::path> folder) {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.root = std::move(folder);
}

bool PhotoLibrary::isAuthorized() {
    return authorizationStatus() == PhotoAuthorization::Authorized;
}

void PhotoLibrary::setAuthorized(bool authorized) {
    setAuthorizationStatus(authorized ? PhotoAuthorization::Authorized : PhotoAuthorization::Denied);
}

PhotoAuthorization PhotoLibrary::authorizationStatus() {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    return state.status;
}

void PhotoLibrary::setAuthorizationStatus(PhotoAuthorization status) {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.status = status;
}

int PhotoLibrary::accessError() {
    switch (authorizationStatus()) {
    case PhotoAuthorization::Authorized:
        return 0;
    case PhotoAuthorization::Restricted:
        return kAccessRestrictedError;
    default:
        return kAccessDeniedError;
    }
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
    // Pictures loose in the root form an album under the root's own name, put after the sorted
    // ones. If a subfolder has that name it wins, as in assets(), and no second entry is added.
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
    // A subfolder is tried first; if there is none, the root's own name means the loose pictures
    // in the root.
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
    // Descending names put saved-000002 before saved-000001, the reverse of groupFiles.
    std::sort(photos.begin(), photos.end(), [](const PhotoAsset& a, const PhotoAsset& b) { return a.name > b.name; });
    return photos;
}

base::Result<base::Bytes> PhotoLibrary::data(const PhotoAsset& asset) {
    return base::AtomicFile::read(asset.file);
}

std::optional<PhotoAsset> PhotoLibrary::saveToSavedPhotosAlbum(const base::Bytes& png) {
    return base::optionalOf(saveImageData(png));
}

// Failures are checked in a fixed order: access, then disk space, then folder and picture type.
// The file type comes from the bytes, and the picture is written unchanged.
PhotoLibrary::SaveResult PhotoLibrary::saveImageData(const base::Bytes& picture) {
    const char* extension = photoLibraryExtension(picture);
    bool refused = false;
    bool diskFull = false;
    {
        // Both flags are copied and the lock released, since photoLibraryFolder takes the same
        // mutex next.
        PhotoLibraryState& state = photoLibraryState();
        std::lock_guard lock(state.mutex);
        refused = state.status != PhotoAuthorization::Authorized;
        diskFull = state.diskFull;
    }
    const auto root = photoLibraryFolder("save");
    if (refused) {
        return base::fail(kDomain, kAccessRefusedError, "no access to the photos");
    }
    if (diskFull) {
        return base::fail(kDomain, kDiskFullError, "the disk is full");
    }
    if (!root || extension == nullptr) {
        return base::fail(kDomain, kWriteFailedError, root ? "no picture" : "no photo folder");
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
    // Two files of whatever kind in the folder give saved-000003; zero-padding keeps text order
    // the same as number order up to six digits.
    std::snprintf(name, sizeof name, "saved-%06zu.%s", count + 1, extension);
    const std::filesystem::path file = folder / name;
    // When the folder could not be made, opening it above failed and left error set, so that case
    // ends here too.
    if (error || !base::AtomicFile::write(file, picture)) {
        return base::fail(kDomain, kWriteFailedError, "cannot write " + file.string());
    }
    announceOutsideChange();
    return PhotoAsset{std::string(kSavedPhotosAlbum), name, file};
}

PhotoLibrary::SaveResult PhotoLibrary::saveImageData(const base::Bytes& picture, const base::Value& metadata) {
    if (metadata.kind() == base::Value::Kind::Dictionary && photoLibraryExtension(picture) == std::string_view("jpg")) {
        if (auto withExif = gfx::Exif::writeIntoJpeg(picture, metadata)) {
            return saveImageData(*withExif);
        }
    }
    return saveImageData(picture);
}

PhotoLibrary::SaveResult PhotoLibrary::saveImage(const gfx::Image& image, const base::Value& metadata) {
    // The orientation travels as the EXIF tag, the pixels stay as they are.
    base::Dictionary properties =
        metadata.kind() == base::Value::Kind::Dictionary ? metadata.asDictionary() : base::Dictionary{};
    // The other TIFF entries are kept, but an orientation in the metadata is replaced: it must
    // describe these pixels, or the saved picture would show turned.
    base::Dictionary tiff = properties.find(gfx::prop::kTIFFDictionary).asDictionary();
    tiff.set(std::string(gfx::prop::kTIFFOrientation), gfx::exifFromOrientation(image.orientation()));
    properties.set(std::string(gfx::prop::kTIFFDictionary), std::move(tiff));
    const auto jpeg = gfx::ImageEncoder::jpeg(image, 0.9, base::Value(std::move(properties)));
    if (!jpeg) {
        return base::fail(kDomain, kWriteFailedError, "the pixels do not encode");
    }
    return saveImageData(*jpeg);
}

void PhotoLibrary::announceOutsideChange() {
    base::DispatchQueue::global().async(
        [] { base::NotificationCenter::defaultCenter().post(kLibraryChangedNotification); });
}

void PhotoLibrary::setDiskFull(bool full) {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    state.diskFull = full;
}

std::vector<PhotoGroup> PhotoLibrary::groups(uint32_t typeMask) {
    const auto root = photoLibraryFolder("groups " + std::to_string(typeMask));
    return root ? groupsUnder(*root, typeMask) : std::vector<PhotoGroup>{};
}

// The callbacks run on the global queue, one call after another. A null group marks the end; on
// refused access failed gets the error and each is not called at all.
void PhotoLibrary::enumerateGroups(uint32_t typeMask, std::function<void(const PhotoGroup*)> each,
                                   std::function<void(int error)> failed) {
    base::DispatchQueue::global().async([typeMask, each = std::move(each), failed = std::move(failed)] {
        if (const int error = accessError(); error != 0) {
            photoLibraryState().log.append("groups " + std::to_string(typeMask));
            if (failed) {
                failed(error);
            }
            return;
        }
        for (const auto& group : groups(typeMask)) {
            // The pointer holds for this call alone; a receiver that needs the group later has to
            // copy it.
            each(&group);
        }
        each(nullptr);
    });
}

std::optional<PhotoGroup> PhotoLibrary::groupWithPersistentId(std::string_view persistentId) {
    for (auto& group : groups(kEveryGroup)) {
        if (group.persistentId == persistentId) {
            return std::move(group);
        }
    }
    return std::nullopt;
}

size_t PhotoLibrary::numberOfAssets(const PhotoGroup& group) {
    return isAuthorized() ? groupFiles(group.folder).size() : 0;
}

void PhotoLibrary::enumerateAssets(const PhotoGroup& group, size_t from, size_t count, bool reversed,
                                   const std::function<void(const PhotoAsset*, size_t index)>& each) {
    const auto root =
        photoLibraryFolder("enumerate " + group.name + " " + std::to_string(from) + " " + std::to_string(count));
    const auto files = root ? groupFiles(group.folder) : std::vector<std::filesystem::path>{};
    // Clamping count first keeps from + count from overflowing when a caller passes the largest
    // size_t. A start at or past the end makes end equal from, so the loop does not run.
    const size_t end = from < files.size() ? std::min(files.size(), from + std::min(count, files.size())) : from;
    for (size_t step = from; step < end; ++step) {
        // With ten files, from 2 and count 3, end is 5: forward gives indexes 2, 3, 4 and reversed
        // 4, 3, 2. The range is the same, and the index stays the place in groupFiles order.
        const size_t index = reversed ? end - 1 - (step - from) : step;
        const PhotoAsset asset{albumOfGroup(group), files[index].filename().string(), files[index]};
        each(&asset, index);
    }
    // The closing null call comes also after an empty range or refused access, so a caller can
    // wait for it.
    each(nullptr, 0);
}

gfx::ImagePtr PhotoLibrary::posterImage(const PhotoGroup& group) {
    const auto files = isAuthorized() ? groupFiles(group.folder) : std::vector<std::filesystem::path>{};
    if (files.empty()) {
        return nullptr;
    }
    return thumbnail(PhotoAsset{albumOfGroup(group), files.back().filename().string(), files.back()});
}

std::string PhotoLibrary::url(const PhotoAsset& asset) {
    const auto root = currentRoot();
    std::string extension = base::text::toUpper(asset.file.extension().string());
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    // /p/A/x.jpg under root /p gives asset.JPG, the hash of A/x.jpg as id, and ext=JPG. Without a
    // root the full path is hashed.
    const std::string id = photoLibraryHash(root ? relativeKey(*root, asset.file) : asset.file.generic_string());
    return "assets-library://asset/asset." + extension + "?id=" + id + "&ext=" + extension;
}

std::optional<PhotoAsset> PhotoLibrary::assetForURL(std::string_view url) {
    const size_t at = url.find("?id=");
    if (!url.starts_with("assets-library://asset/") || at == std::string_view::npos) {
        return std::nullopt;
    }
    // at is the place of the question mark, so at + 4 skips ?id=. The id runs to the next
    // ampersand, or to the end when there is none; the ext part is not compared.
    const std::string_view id = url.substr(
        at + 4, url.find('&', at) == std::string_view::npos ? std::string_view::npos : url.find('&', at) - at - 4);
    const auto root = photoLibraryFolder("asset " + std::string(id));
    if (!root) {
        return std::nullopt;
    }
    // An id cannot be turned back into a path, so the files of the groups are hashed until one
    // matches. kEveryGroup is needed to reach pictures loose in the root.
    for (const auto& group : groupsUnder(*root, kEveryGroup)) {
        for (const auto& file : groupFiles(group.folder)) {
            if (photoLibraryHash(relativeKey(*root, file)) == id) {
                return PhotoAsset{albumOfGroup(group), file.filename().string(), file};
            }
        }
    }
    return std::nullopt;
}

// Prefers the time the picture was taken, as stored in a JPEG's EXIF, and falls back to the file's
// write time; 0 comes back when that cannot be read either. Both are seconds since 1970.
double PhotoLibrary::date(const PhotoAsset& asset) {
    const base::Bytes head = fileHead(asset.file, kHeadLength);
    if (const auto block = jpegExifBlock(head); !block.empty()) {
        const base::Dictionary exif = gfx::Exif::read(block);
        const auto taken = exif.find(gfx::prop::kExifDictionary).find(gfx::prop::kExifDateTimeOriginal).asString();
        std::tm tm{};
        if (taken && std::sscanf(std::string(*taken).c_str(), "%d:%d:%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                                 &tm.tm_hour, &tm.tm_min, &tm.tm_sec) == 6) {
            // tm counts years from 1900 and months from 0: 2014:05:03 becomes 114 and 4. The text
            // is taken as local time, with -1 letting mktime decide on summer time.
            tm.tm_year -= 1900;
            tm.tm_mon -= 1;
            tm.tm_isdst = -1;
            if (const std::time_t local = std::mktime(&tm); local != -1) {
                return static_cast<double>(local);
            }
        }
    }
    std::error_code error;
    const auto written = std::filesystem::last_write_time(asset.file, error);
    if (error) {
        return 0;
    }
    // file_clock may count from another epoch than 1970, so the time is converted before it is
    // turned into seconds.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

int64_t PhotoLibrary::size(const PhotoAsset& asset) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(asset.file, error);
    return error ? 0 : static_cast<int64_t>(bytes);
}

base::Bytes PhotoLibrary::readBytes(const PhotoAsset& asset, int64_t offset, size_t length) {
    std::ifstream in(asset.file, std::ios::binary);
    if (!in || offset < 0) {
        return {};
    }
    in.seekg(offset);
    // Capping by what is left keeps a huge length from allocating more than the file holds: 50
    // bytes at offset 90 of a 100-byte file give 10, and an offset past the end gives none.
    base::Bytes bytes(std::min<size_t>(length, static_cast<size_t>(std::max<int64_t>(size(asset) - offset, 0))));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

base::Dictionary PhotoLibrary::metadata(const PhotoAsset& asset) {
    auto bytes = base::AtomicFile::read(asset.file);
    if (!bytes) {
        return {};
    }
    const auto source = gfx::ImageSource::create(std::move(*bytes));
    base::Value properties = source ? source->propertiesAt(0) : base::Value();
    base::Dictionary out =
        properties.kind() == base::Value::Kind::Dictionary ? properties.asDictionary() : base::Dictionary{};
    // The sidecar is added even when the picture yields no properties, but not when the picture
    // file itself cannot be read.
    if (const auto xmp = base::AtomicFile::read(sidecar(asset, ".xmp"))) {
        out.set("AdjustmentXMP", std::string(xmp->begin(), xmp->end()));
    }
    return out;
}

gfx::Size PhotoLibrary::dimensions(const PhotoAsset& asset) {
    const auto header = gfx::ImageDecoder::readHeader(fileHead(asset.file, kHeadLength));
    return header ? gfx::Size{double(header->width), double(header->height)} : gfx::Size{};
}

gfx::ImageOrientation PhotoLibrary::orientation(const PhotoAsset& asset) {
    const auto header = gfx::ImageDecoder::readHeader(fileHead(asset.file, kHeadLength));
    return gfx::orientationFromExif(header ? header->exifOrientation : 1);
}

gfx::ImagePtr PhotoLibrary::fullScreenImage(const PhotoAsset& asset) {
    // An edited rendition beside the photo wins and is decoded without the screen bound below.
    if (auto rendition = base::AtomicFile::read(sidecar(asset, ".edited.jpg"))) {
        return gfx::ImageOps::upright(gfx::ImageDecoder::decode(*rendition));
    }
    const auto bytes = base::AtomicFile::read(asset.file);
    if (!bytes) {
        return nullptr;
    }
    const gfx::Size screen = gfx::Screen::size();
    // The bound is in pixels: 375 by 667 points at scale 2 give 1334.
    const int longSide = static_cast<int>(std::max(screen.width, screen.height) * gfx::Screen::scale());
    const auto header = gfx::ImageDecoder::readHeader(*bytes);
    const auto image = gfx::ImageDecoder::thumbnail(*bytes, longSide);
    return image ? gfx::ImageOps::upright(image->withScale(1.0, gfx::orientationFromExif(header->exifOrientation)))
                 : nullptr;
}

gfx::ImagePtr PhotoLibrary::thumbnail(const PhotoAsset& asset) {
    const auto bytes = base::AtomicFile::read(asset.file);
    // and_then passes a failed read on, so the one check on header covers the bytes too. Sizes of
    // zero are turned away before the division below.
    const auto header = bytes.and_then([](const base::Bytes& data) { return gfx::ImageDecoder::readHeader(data); });
    if (!header || header->width <= 0 || header->height <= 0) {
        return nullptr;
    }
    // Decode just large enough that the shorter side still covers the square.
    const int shorter = std::min(header->width, header->height);
    const int longer = std::max(header->width, header->height);
    // A 4000 by 3000 picture gets kThumbnailSide * 4 / 3 for its longer side, rounded up so that
    // the shorter one does not fall below the square. double keeps the product from overflowing
    // and the quotient from being cut.
    const int bound = static_cast<int>(std::ceil(double(kThumbnailSide) * longer / shorter));
    const auto image = gfx::ImageDecoder::thumbnail(*bytes, std::min(bound, longer));
    if (!image) {
        return nullptr;
    }
    // A picture whose shorter side is below kThumbnailSide is not enlarged; its square has that
    // shorter side.
    return gfx::ImageOps::centreCrop(image->withScale(1.0, gfx::orientationFromExif(header->exifOrientation)),
                                     std::min(kThumbnailSide, shorter), std::min(kThumbnailSide, shorter));
}

StandInLog& PhotoLibrary::log() {
    return photoLibraryState().log;
}

void PhotoLibrary::reset() {
    PhotoLibraryState& state = photoLibraryState();
    std::lock_guard lock(state.mutex);
    // The root is left empty rather than read again from the environment, so a folder has to be
    // set with setRoot before the library shows anything.
    state.root.reset();
    state.status = PhotoAuthorization::Authorized;
    state.diskFull = false;
    state.log.clear();
}

} // namespace device
