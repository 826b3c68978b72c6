#pragma once
// The signed-in member's folder of picked and prepared photos ("ImagePickerCache" in the member's folder):
// the send pipeline writes each photo's upload file and thumbnail there, and the photo uploads read them back.
//
// The folder is found on the main thread (it names the signed-in member); reads and writes into a folder
// found there run on any thread, and every write is atomic.

#include "platform/base/Value.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class KNImagePickerCachManager {
public:
    // Main thread; created when missing.
    static std::filesystem::path cacheFolder();
    // The asset's file name in the library.
    static std::string fileNameOfAsset(const base::Value& asset);
    // Stores data as "<name>_<seconds since 1970, %f>"; the stored name, nothing when it could not be written.
    static std::optional<std::string> writeData(const std::filesystem::path& folder, const base::Bytes& data,
                                                std::string_view fileName, double date);
    static std::optional<base::Bytes> readData(const std::filesystem::path& folder, std::string_view fileName);
    // Tests make chosen writes fail: the hook sees the name about to be written and answers true to fail it.
    static void setWriteFailureForTesting(std::function<bool(const std::string&)> fails);
};
