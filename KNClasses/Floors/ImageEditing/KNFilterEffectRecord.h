#pragma once
// One photo's edit record as the photo editor leaves it in a selection's media information: the filter used,
// the turn, the rendered files (filtered, watermarked, thumbnail), people tags and the watermark's words and
// log text. Kept in the media information as a base::Value dictionary under those field names; this class
// reads it and deletes its rendered files.
//
// While an editor works on the photo the record also holds its pictures in memory (the library's full-screen
// picture, the sharp origin, the filtered and the watermarked one) and writes them to JPEG files of the
// picked-image cache, named after the kind of picture, a number of the record's own and its creation time
// (two records made in the same microsecond keep their files apart); a picture asked for that is not in
// memory is read from its file.
//
// Any thread. The pictures in memory are guarded inside the record; its writes run one at a time in the order
// called, each writing the picture as it was when the write began, and a path or the changed mark is only
// taken back by the write of the newest picture. Callers that read several fields together, or the paths
// while another thread may write, hold lock().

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
    KNFilterEffectRecord();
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

    gfx::ImagePtr filterImageInMemory() const;
    gfx::ImagePtr originImageInMemory() const;
    gfx::ImagePtr filterAddedWaterMarkImageInMemory() const;
    // A new filtered picture is written again at the next write.
    void setFilterImage(gfx::ImagePtr image);
    void setOriginImage(gfx::ImagePtr image);
    void setFilterAddedWaterMarkImage(gfx::ImagePtr image);
    bool filterImageChanged() const;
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
    std::mutex& lock() const { return sync_->caller; }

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

    // The statistics code of a fixed watermark template, by its place among the fixed templates (never the
    // pager's page, which adverts shift); nothing for an advert or a place past the table.
    static std::optional<std::string> waterMarkLogCodeOfTemplate(std::optional<uint32_t> templateIndex);
    // Takes the watermark facts from the chosen state: the state's page, its template's code, or none. Main
    // thread (the state holds the page).
    void setWaterMarkStateForLog(std::shared_ptr<KNWaterMarkState> state);

private:
    enum Kind : size_t { kOrigin, kFilter, kWaterMark, kKinds };
    // Shared by copies of one record, whose files are the same.
    struct Sync {
        std::mutex caller;
        std::mutex writes;
        std::mutex state;
    };
    void write(Kind kind);
    void setImage(Kind kind, gfx::ImagePtr image);
    gfx::ImagePtr imageInMemory(Kind kind) const;
    std::string& pathOf(Kind kind);

    gfx::ImagePtr images_[kKinds];
    // Raised by every new picture; a write takes the path back only for the newest it has seen.
    uint64_t generations_[kKinds] = {};
    uint64_t writtenGenerations_[kKinds] = {};
    bool filterImageChanged_ = false;
    uint64_t serial_;
    std::shared_ptr<Sync> sync_ = std::make_shared<Sync>();
};
