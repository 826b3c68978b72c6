#pragma once
// The stand-in of the device's photo library: a fixture folder holds one folder per album, and each album's
// pictures (JPEG, PNG, GIF, WebP files, with whatever EXIF they carry) are its photos, the newest first: in
// reverse order of their file names; pictures directly in the folder are one more album, named after it and
// listed last. A run
// names the folder (the member's pictures folder, membersPicturesFolder()), a test names it and whether the
// member allowed access; without access or a folder the library is empty. Reads are logged ("albums",
// "assets <album>").
//
// Thread-safe.

#include "platform/base/Value.h"
#include "platform/device/StandInLog.h"

#include <filesystem>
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

class PhotoLibrary {
public:
    static void setRoot(std::optional<std::filesystem::path> folder);
    // The folder a run reads: KELVOR_PHOTO_LIBRARY when set, else the member's pictures folder as
    // "xdg-user-dir PICTURES" names it, else ~/Pictures; nothing without a home.
    static std::optional<std::filesystem::path> membersPicturesFolder();
    static bool isAuthorized();
    static void setAuthorized(bool authorized);

    // The albums' names, in name order, then the folder's own album.
    static std::vector<std::string> albums();
    // The album's photos, the newest first; nothing for an unknown album.
    static std::vector<PhotoAsset> assets(std::string_view album);
    // The photo's bytes as stored; nothing when the file went.
    static std::optional<base::Bytes> data(const PhotoAsset& asset);
    // A picture (PNG bytes) saved as the newest photo of the album kSavedPhotosAlbum; nothing without access,
    // without a folder or when the write fails. Logged ("save").
    static constexpr std::string_view kSavedPhotosAlbum = "Saved Photos";
    static std::optional<PhotoAsset> saveToSavedPhotosAlbum(const base::Bytes& png);

    // What a save answers: the new photo, or the error the library gave.
    static constexpr int kWriteFailedError = -3300;
    static constexpr int kDiskFullError = -3305;
    static constexpr int kAccessRefusedError = -3310;
    struct SaveResult {
        std::optional<PhotoAsset> asset;
        int error = 0;
    };
    // Picture bytes (JPEG, PNG, GIF or WebP) kept as they are, as the newest photo of kSavedPhotosAlbum;
    // kAccessRefusedError without access, kDiskFullError while the disk is full, kWriteFailedError for bytes
    // that are no picture, without a folder or when the write fails. Logged ("save").
    static SaveResult saveImageData(const base::Bytes& picture);
    // A test fills the disk: every save fails with kDiskFullError.
    static void setDiskFull(bool full);

    static StandInLog& log();
    // No folder, access allowed, room on the disk, an empty log.
    static void reset();
};

} // namespace device
