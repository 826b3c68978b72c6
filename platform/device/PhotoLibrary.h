#pragma once
// The stand-in of the device's photo library: a fixture folder holds one folder per album, and each album's
// pictures (JPEG, PNG, GIF, WebP files, with whatever EXIF they carry) are its photos, the newest first: in
// reverse order of their file names; pictures directly in the folder are one more album, named after it and
// listed last. The picker reads the same folder as groups (PhotoGroup) whose photos are indexed oldest first,
// with URLs, dates, metadata and renditions. A run names the folder (the member's pictures folder,
// membersPicturesFolder()), a test names it and whether the member allowed access; without access or a folder
// the library is empty. Reads are logged ("albums", "assets <album>", "groups <mask>", "enumerate ...").
//
// Thread-safe.

#include "platform/base/Status.h"
#include "platform/base/Value.h"
#include "platform/device/StandInLog.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

struct PhotoAsset {
    std::string album;
    std::string name; // the file name, which stays the asset's identity
    std::filesystem::path file;
    bool operator==(const PhotoAsset&) const = default;
};

// A group of the library as the picker lists it: the saved-photos group (the folder kSavedPhotosAlbum, where
// saves go, always present), the library group (the pictures directly in the library's folder, when there are
// any) and one album per other folder. Its photos are indexed oldest first (by file name).
struct PhotoGroup {
    static constexpr uint32_t kLibrary = 1;
    static constexpr uint32_t kAlbum = 2;
    static constexpr uint32_t kSavedPhotos = 16;
    // Every type but the library group, as the platform's "all".
    static constexpr uint32_t kAll = 0xFFFFFFFF;

    std::string name;
    std::string persistentId; // stable for the folder
    uint32_t type = 0;
    bool editable = false; // only the saved-photos group takes new photos
    std::filesystem::path folder;
    bool operator==(const PhotoGroup&) const = default;
};

enum class PhotoAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class PhotoLibrary {
public:
    static void setRoot(std::optional<std::filesystem::path> folder);
    // The folder a run reads: KELVOR_PHOTO_LIBRARY when set, else the member's pictures folder as
    // "xdg-user-dir PICTURES" names it, else ~/Pictures; nothing without a home.
    static std::optional<std::filesystem::path> membersPicturesFolder();
    static bool isAuthorized();
    // false: denied by the member.
    static void setAuthorized(bool authorized);
    static PhotoAuthorization authorizationStatus();
    static void setAuthorizationStatus(PhotoAuthorization status);
    // The error a refused read answers: kAccessDeniedError or kAccessRestrictedError; 0 with access.
    static constexpr int kAccessDeniedError = -3311;
    static constexpr int kAccessRestrictedError = -3312;
    static int accessError();

    // The groups of the types in the mask, the saved-photos group first, then the library group, then the
    // albums in name order; nothing without access. Logged ("groups <mask>").
    static std::vector<PhotoGroup> groups(uint32_t typeMask);
    // The same, one group per call on a background queue and a last call without a group; without access
    // only `failed` is called, with accessError(), also on the background queue.
    static void enumerateGroups(uint32_t typeMask, std::function<void(const PhotoGroup*)> each,
                                std::function<void(int error)> failed);
    static std::optional<PhotoGroup> groupWithPersistentId(std::string_view persistentId);
    static size_t numberOfAssets(const PhotoGroup& group);
    // The photos at [from, from + count) of the group (cut to its end), in index order or reversed; each call
    // of `each` has the photo and its index, and a last call has none. Runs on the calling thread. Logged
    // ("enumerate <group> <from> <count>").
    static void enumerateAssets(const PhotoGroup& group, size_t from, size_t count, bool reversed,
                                const std::function<void(const PhotoAsset*, size_t index)>& each);
    // The group's newest photo as a square thumbnail; nullptr for an empty group.
    static gfx::ImagePtr posterImage(const PhotoGroup& group);

    // "assets-library://asset/asset.JPG?id=<hash of the path>&ext=JPG": the same for the same file.
    static std::string url(const PhotoAsset& asset);
    // The photo of a URL; nothing when its file went or the URL names none.
    static std::optional<PhotoAsset> assetForURL(std::string_view url);
    // Seconds since 1970: the EXIF DateTimeOriginal (local time), else the file's modification time.
    static double date(const PhotoAsset& asset);
    static int64_t size(const PhotoAsset& asset);
    // Up to length bytes from offset; fewer at the end of the file, none when it went.
    static base::Bytes readBytes(const PhotoAsset& asset, int64_t offset, size_t length);
    // The picture's properties (PixelWidth, Orientation, {Exif}, {TIFF}, {GPS} ...) and, for a photo edited
    // in place, "AdjustmentXMP" with the edit's sidecar text. Empty for a file that went.
    static base::Dictionary metadata(const PhotoAsset& asset);
    // The stored pixel size; zero when unreadable.
    static gfx::Size dimensions(const PhotoAsset& asset);
    static double scale(const PhotoAsset&) { return 1.0; }
    // How the stored pixels turn upright (the EXIF orientation).
    static gfx::ImageOrientation orientation(const PhotoAsset& asset);
    // The photo upright at most the screen's pixel size; an edited photo's rendition instead. The sidecar of an
    // edit sits beside the photo as ".<name>.xmp" and its rendition as ".<name>.edited.jpg".
    static gfx::ImagePtr fullScreenImage(const PhotoAsset& asset);
    // Upright, the shorter side cut to a centred square of kThumbnailSide pixels.
    static constexpr int kThumbnailSide = 150;
    static gfx::ImagePtr thumbnail(const PhotoAsset& asset);

    // The albums' names, in name order, then the folder's own album.
    static std::vector<std::string> albums();
    // The album's photos, the newest first; nothing for an unknown album.
    static std::vector<PhotoAsset> assets(std::string_view album);
    // The photo's bytes as stored, or why not (the file went).
    static base::Result<base::Bytes> data(const PhotoAsset& asset);
    // A picture (PNG bytes) saved as the newest photo of the album kSavedPhotosAlbum; nothing without access,
    // without a folder or when the write fails. Logged ("save").
    static constexpr std::string_view kSavedPhotosAlbum = "Saved Photos";
    static std::optional<PhotoAsset> saveToSavedPhotosAlbum(const base::Bytes& png);

    // What a save answers: the new photo, or why not, a Status of kDomain whose code is the error the library
    // gives.
    static constexpr std::string_view kDomain = "photo library";
    static constexpr int kWriteFailedError = -3300;
    static constexpr int kDiskFullError = -3305;
    static constexpr int kAccessRefusedError = -3310;
    using SaveResult = base::Result<PhotoAsset>;
    // Picture bytes (JPEG, PNG, GIF or WebP) kept as they are, as the newest photo of kSavedPhotosAlbum;
    // kAccessRefusedError without access, kDiskFullError while the disk is full, kWriteFailedError for bytes
    // that are no picture, without a folder or when the write fails. Logged ("save").
    // A successful save posts kLibraryChangedNotification.
    static SaveResult saveImageData(const base::Bytes& picture);
    // The same with the properties' EXIF written into a JPEG; the answer and the library-changed notice
    // come as saveImageData's do.
    static SaveResult saveImageData(const base::Bytes& picture, const base::Value& metadata);
    // Pixels saved as a JPEG (quality 0.9) with the properties' EXIF and the orientation.
    static SaveResult saveImage(const gfx::Image& image, const base::Value& metadata);
    // Posted on base::NotificationCenter::defaultCenter() from a background thread after each save and each
    // outside change.
    static constexpr std::string_view kLibraryChangedNotification = "ALAssetsLibraryChangedNotification";
    // A test announces a change made to the folder from outside.
    static void announceOutsideChange();
    // A test fills the disk: every save fails with kDiskFullError.
    static void setDiskFull(bool full);

    static StandInLog& log();
    // No folder, access allowed, room on the disk, an empty log.
    static void reset();
};

} // namespace device
