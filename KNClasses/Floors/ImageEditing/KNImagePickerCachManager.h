#pragma once
// The signed-in member's folder of picked and prepared photos ("KNImagePickerCachManagerFolder" in the member's
// folder):
// the send pipeline writes each photo's upload file and thumbnail there, and the photo uploads read them back.
//
// The folder is found on the main thread (it names the signed-in member); reads and writes into a folder
// found there run on any thread, and every write is atomic.

#include "platform/base/Status.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNImagePickerCachManager {
public:
    static constexpr std::string_view kFolderName = "KNImagePickerCachManagerFolder";

    // The signed-in member's at the moment of the call; main thread; created when missing.
    static std::filesystem::path cacheFolder();
    // The asset's file name in the library.
    static std::string fileNameOfAsset(const base::Value& asset);
    // Stores data as "<name>_<seconds since 1970, %f>"; the stored name, nothing when it could not be written.
    static std::optional<std::string> writeData(const std::filesystem::path& folder, const base::Bytes& data,
                                                std::string_view fileName, double date);
    // Stores data under the name unchanged.
    static std::optional<std::string> writeData(const std::filesystem::path& folder, const base::Bytes& data,
                                                std::string_view fileName);
    static base::Result<base::Bytes> readData(const std::filesystem::path& folder, std::string_view fileName);

    // --- Images: stored as JPEG at quality 0.98
    // Nothing without an image or a name; with a date the name gets its "_%f" suffix as writeData does.
    static std::optional<std::string> writeImage(const std::filesystem::path& folder, const gfx::ImagePtr& image,
                                                 std::string_view fileName, std::optional<double> date);
    // Writes every pair, at most 10 at once, and waits for all: the stored names in the order of the arguments,
    // nothing at a pair whose write failed; nothing at all when the counts differ. Never on the main thread
    // with many large images, nor from a task of the global queue.
    static std::optional<std::vector<std::optional<std::string>>> cachImages(const std::filesystem::path& folder,
                                                                             const std::vector<gfx::ImagePtr>& images,
                                                                             const std::vector<std::string>& fileNames);
    // The stored picture, upright, at scale 2 when the name ends in "@2x." and a three- or four-letter
    // extension; nothing without a readable picture.
    static gfx::ImagePtr imageForCachedFilePath(const std::filesystem::path& path);
    // Errors are ignored.
    static void removeImageForFilePath(const std::filesystem::path& path);
    // The folder emptied (made again).
    static void clearAllImage(const std::filesystem::path& folder);
    // Tests make chosen writes fail: the hook sees the name about to be written and answers true to fail it.
    static void setWriteFailureForTesting(std::function<bool(const std::string&)> fails);
};
