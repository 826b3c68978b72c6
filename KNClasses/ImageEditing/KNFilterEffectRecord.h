#pragma once
// One photo's edit record as the photo editor leaves it in a selection's media information: the filter used,
// the turn, the rendered files (filtered, watermarked, thumbnail), people tags and the watermark's words and
// log text. Kept in the media information as a base::Value dictionary under those field names; this class
// reads it and deletes its rendered files.
//
// While an editor works on the photo the record also holds its pictures in memory (the library's full-screen
// picture, the sharp origin, the filtered and the watermarked one) and writes them to JPEG files of the
// picked-image cache, named after the kind of picture and the record's creation time; a picture asked for
// that is not in memory is read from its file.
//
// Any thread; the pictures of one record are loaded by one thread at a time under lock().

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KNWaterMarkState;

class KNFilterEffectRecord {
public:
    static KNFilterEffectRecord fromValue(const base::Value& value);
    // A record value is a dictionary with at least one of the rendered-file paths or a filter index.
    static bool isRecord(const base::Value& value);
    base::Value toValue() const;

    // From memory, else read from their files; nullptr when neither has one.
    gfx::ImagePtr filterImage() const;
    gfx::ImagePtr originImage() const;
    gfx::ImagePtr filterAddedWaterMarkImage() const;
    gfx::ImagePtr filterThumbnailImage() const;
    // Deletes the filtered, original, watermarked and thumbnail files and forgets their paths.
    void deleteImageFromDisk();

    // --- Pictures in memory while an editor works on the photo
    // The folder the files go to, set by the editor that made the record.
    std::filesystem::path imageFolder;
    double creationDate = 0;
    gfx::ImagePtr fullScreenImage;
    gfx::ImagePtr previewImage;
    bool isLoadingHDImage = false;
    // The photo was cropped for a watermark, so its tags no longer sit where they were placed.
    bool isImageClipped = false;
    uint32_t watermarkSelectedIndex = 0;
    std::shared_ptr<KNWaterMarkState> watermark;

    const gfx::ImagePtr& filterImageInMemory() const { return filterImage_; }
    const gfx::ImagePtr& originImageInMemory() const { return originImage_; }
    const gfx::ImagePtr& filterAddedWaterMarkImageInMemory() const { return waterMarkImage_; }
    // A new filtered picture is written again at the next write.
    void setFilterImage(gfx::ImagePtr image);
    void setOriginImage(gfx::ImagePtr image) { originImage_ = std::move(image); }
    void setFilterAddedWaterMarkImage(gfx::ImagePtr image) { waterMarkImage_ = std::move(image); }
    // Fills the empty origin and filtered pictures from their files.
    void readImageFromDisk();
    void writeRecordOriginImageToDisk();
    // Only when the filtered picture changed since its last write.
    void writeRecordFilterImageToDisk();
    void forceSyncWriteFilterImageToDisk();
    void forceSyncWriteFilterAddedWaterMarkImageToDisk();
    // Drops the big pictures from memory (their files stay): the origin, filtered and watermarked ones, and
    // with `fullScreen` the library's full-screen picture too.
    void dropImages(bool fullScreen);
    std::mutex& lock() const { return *lock_; }

    int32_t filterEffectIndex = 0;
    int32_t imageOrientation = 0;
    std::string filterImageFilePath;
    std::string originalImageFilePath;
    std::string filterAddedWaterMarkImageFilePath;
    std::string filterThumbnailImageFilePath;
    base::Array tagList;
    std::string waterMarkWords;
    bool waterMarkState = false;
    std::string waterMarkTypeStringForLog;

private:
    std::optional<std::string> writeImage(const gfx::ImagePtr& image, std::string_view kind) const;

    gfx::ImagePtr originImage_;
    gfx::ImagePtr filterImage_;
    gfx::ImagePtr waterMarkImage_;
    bool filterImageChanged_ = false;
    std::shared_ptr<std::mutex> lock_ = std::make_shared<std::mutex>();
};
