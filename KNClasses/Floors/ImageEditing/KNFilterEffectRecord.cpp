/*
 * Holds the edit state of one photo: its pictures in memory, the paths of their files and the
 * values that go into a dictionary and back. Setting a picture raises a generation number per
 * kind, and write uses it to tell whether the file it made still matches the picture. Two locks
 * divide the work: writes lets one disk write or deletion run at a time, state guards pictures,
 * generations and the change flag. Where both are needed, writes is taken before state; the
 * reverse order could deadlock.
 */
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkState.h"

#include "platform/gfx/ImageDecoder.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// Indexed by Kind, so the order has to match the path table in pathOf.
constexpr std::string_view kKindNames[] = {"origin", "filter", "watermark"};

// By place among the fixed watermark templates.
constexpr std::array<std::string_view, 16> kWaterMarkLogCodes = {"2_tq1", "2_hj",  "2_dt", "2_kf", "2_ds",  "2_hl",
                                                                 "2_ch",  "2_pgy", "2_wy", "2_dg", "2_tq2", "2_jy",
                                                                 "2_lk",  "2_ax",  "2_xf", "2_yn"};

// Starts at 1 and is atomic, so records made on different threads still get different numbers, and
// with them different file names.
uint64_t knNextRecordSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

std::string knFilterRecordText(const base::Value& value, std::string_view key) {
    return std::string(value.find(key).asString().value_or(""));
}

// An empty path, an unreadable file and an empty file all end in nullptr.
gfx::ImagePtr knFilterRecordImage(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    const base::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return data.empty() ? nullptr : gfx::ImageDecoder::decode(data);
}

} // namespace

// One of these keys is enough. toValue always writes filterEffectIndex, so even an untouched
// record is recognised when it comes back.
bool KNFilterEffectRecord::isRecord(const base::Value& value) {
    return value.isDictionary() &&
           (value.contains("filterEffectIndex") || value.contains("filterImageFilePath") ||
            value.contains("filterAddedWaterMarkImageFilePath") || value.contains("filterThumbnailImageFilePath"));
}

// Missing keys or values of another type fall back to 0, empty text or false. Only paths are
// restored; the pictures are read from their files later.
KNFilterEffectRecord KNFilterEffectRecord::fromValue(const base::Value& value) {
    KNFilterEffectRecord record;
    record.filterEffectIndex = static_cast<int32_t>(value.find("filterEffectIndex").asInt64().value_or(0));
    record.imageOrientation = static_cast<int32_t>(value.find("imageOrientation").asInt64().value_or(0));
    record.filterImageFilePath = knFilterRecordText(value, "filterImageFilePath");
    record.originalImageFilePath = knFilterRecordText(value, "originalImageFilePath");
    record.filterAddedWaterMarkImageFilePath = knFilterRecordText(value, "filterAddedWaterMarkImageFilePath");
    record.filterThumbnailImageFilePath = knFilterRecordText(value, "filterThumbnailImageFilePath");
    if (value.find("tagList").isArray()) {
        record.tagList = value.find("tagList").asArray().toArray();
    }
    record.waterMarkWords = knFilterRecordText(value, "waterMarkWords");
    record.waterMarkState = value.find("waterMarkState").asBool().value_or(false);
    record.waterMarkTypeStringForLog = knFilterRecordText(value, "waterMarkTypeStringForLog");
    return record;
}

base::Value KNFilterEffectRecord::toValue() const {
    base::Value value;
    value.set("filterEffectIndex", int64_t{filterEffectIndex});
    value.set("imageOrientation", int64_t{imageOrientation});
    const std::pair<const char*, const std::string*> texts[] = {
        {"filterImageFilePath", &filterImageFilePath},
        {"originalImageFilePath", &originalImageFilePath},
        {"filterAddedWaterMarkImageFilePath", &filterAddedWaterMarkImageFilePath},
        {"filterThumbnailImageFilePath", &filterThumbnailImageFilePath},
        {"waterMarkWords", &waterMarkWords},
        {"waterMarkTypeStringForLog", &waterMarkTypeStringForLog}};
    // Empty texts are left out, which fromValue reads back as empty, so the round trip loses
    // nothing.
    for (const auto& [key, text] : texts) {
        if (!text->empty()) {
            value.set(key, *text);
        }
    }
    if (!tagList.empty()) {
        value.set("tagList", base::Value(tagList));
    }
    if (waterMarkState) {
        value.set("waterMarkState", true);
    }
    return value;
}

KNFilterEffectRecord::KNFilterEffectRecord() : serial_(knNextRecordSerial()) {}

gfx::ImagePtr KNFilterEffectRecord::imageInMemory(Kind kind) const {
    std::lock_guard state(sync_->state);
    return images_[kind];
}

void KNFilterEffectRecord::setImage(Kind kind, gfx::ImagePtr image) {
    std::lock_guard state(sync_->state);
    images_[kind] = std::move(image);
    // Counts a null picture as a change too, so a write already under way can see that its picture
    // was replaced.
    ++generations_[kind];
    if (kind == kFilter) {
        filterImageChanged_ = true;
    }
}

std::string& KNFilterEffectRecord::pathOf(Kind kind) {
    std::string* const paths[] = {&originalImageFilePath, &filterImageFilePath, &filterAddedWaterMarkImageFilePath};
    return *paths[kind];
}

gfx::ImagePtr KNFilterEffectRecord::filterImageInMemory() const {
    return imageInMemory(kFilter);
}

gfx::ImagePtr KNFilterEffectRecord::originImageInMemory() const {
    return imageInMemory(kOrigin);
}

gfx::ImagePtr KNFilterEffectRecord::filterAddedWaterMarkImageInMemory() const {
    return imageInMemory(kWaterMark);
}

void KNFilterEffectRecord::setFilterImage(gfx::ImagePtr image) {
    setImage(kFilter, std::move(image));
}

void KNFilterEffectRecord::setOriginImage(gfx::ImagePtr image) {
    setImage(kOrigin, std::move(image));
}

void KNFilterEffectRecord::setFilterAddedWaterMarkImage(gfx::ImagePtr image) {
    setImage(kWaterMark, std::move(image));
}

bool KNFilterEffectRecord::filterImageChanged() const {
    std::lock_guard state(sync_->state);
    return filterImageChanged_;
}

gfx::ImagePtr KNFilterEffectRecord::filterImage() const {
    // The lock is held while the file is decoded, so other users of the state wait. The decoded
    // picture is not kept: without one in memory, each call reads the file again.
    std::lock_guard state(sync_->state);
    return images_[kFilter] ? images_[kFilter] : knFilterRecordImage(filterImageFilePath);
}

gfx::ImagePtr KNFilterEffectRecord::originImage() const {
    std::lock_guard state(sync_->state);
    return images_[kOrigin] ? images_[kOrigin] : knFilterRecordImage(originalImageFilePath);
}

gfx::ImagePtr KNFilterEffectRecord::filterAddedWaterMarkImage() const {
    std::lock_guard state(sync_->state);
    return images_[kWaterMark] ? images_[kWaterMark] : knFilterRecordImage(filterAddedWaterMarkImageFilePath);
}

// Has no copy in memory, so each call decodes the file.
gfx::ImagePtr KNFilterEffectRecord::filterThumbnailImage() const {
    return knFilterRecordImage(filterThumbnailImageFilePath);
}

void KNFilterEffectRecord::deleteImageFromDisk() {
    // Waits for a write in progress, which would otherwise store its path after the paths were
    // cleared here.
    std::lock_guard writing(sync_->writes);
    std::lock_guard state(sync_->state);
    for (std::string* path : {&filterImageFilePath, &originalImageFilePath, &filterAddedWaterMarkImageFilePath,
                              &filterThumbnailImageFilePath}) {
        if (!path->empty()) {
            std::error_code ignored;
            // The error_code form does not throw, and the path is cleared even when the removal
            // fails. Pictures in memory stay.
            std::filesystem::remove(*path, ignored);
            path->clear();
        }
    }
}

void KNFilterEffectRecord::readImageFromDisk() {
    std::string paths[2];
    {
        std::lock_guard state(sync_->state);
        // A picture already in memory gets an empty path, which spares reading its file.
        paths[0] = images_[kOrigin] ? std::string() : originalImageFilePath;
        paths[1] = images_[kFilter] ? std::string() : filterImageFilePath;
    }
    // Read outside the lock; a picture set meanwhile wins over the file's.
    gfx::ImagePtr read[2] = {knFilterRecordImage(paths[0]), knFilterRecordImage(paths[1])};
    std::lock_guard state(sync_->state);
    for (const Kind kind : {kOrigin, kFilter}) {
        if (!images_[kind] && read[kind == kFilter]) {
            // Stored directly and not through setImage: a picture that came from the file must not
            // count as changed and be written again.
            images_[kind] = read[kind == kFilter];
        }
    }
}

void KNFilterEffectRecord::write(Kind kind) {
    // One write of the record at a time, in the order called, so that a file never ends up older than its path.
    std::lock_guard writing(sync_->writes);
    gfx::ImagePtr image;
    uint64_t generation = 0;
    {
        // Takes picture and generation together, then lets go of the lock, so that encoding and
        // disk work do not block the getters.
        std::lock_guard state(sync_->state);
        image = images_[kind];
        generation = generations_[kind];
        // An equal generation passes, so a picture whose file was deleted can be written again.
        if (!image || imageFolder.empty() || generation < writtenGenerations_[kind]) {
            return;
        }
    }
    // The origin picture of record 7 gets the base name "origin_7", the same at every write of
    // that kind.
    const std::string base = std::string(kKindNames[kind]) + "_" + std::to_string(serial_);
    const auto name = KNImagePickerCachManager::writeImage(imageFolder, image, base, creationDate);
    if (!name) {
        return;
    }
    std::lock_guard state(sync_->state);
    // Set only after the file was written; a failed write leaves the old path and the change flag
    // as they were.
    pathOf(kind) = (imageFolder / *name).string();
    writtenGenerations_[kind] = generation;
    // If the picture was taken at generation 4 and replaced during the write, the generation is
    // now 5, the flag stays set and the next writeRecordFilterImageToDisk writes again.
    if (kind == kFilter && generation == generations_[kFilter]) {
        filterImageChanged_ = false;
    }
}

void KNFilterEffectRecord::writeRecordOriginImageToDisk() {
    write(kOrigin);
}

void KNFilterEffectRecord::writeRecordFilterImageToDisk() {
    bool due = false;
    {
        std::lock_guard state(sync_->state);
        // Also due for an unchanged picture without a file, as after deleteImageFromDisk or a read
        // from disk whose path was cleared. The block ends before write, which takes the state
        // lock itself.
        due = filterImageChanged_ || (images_[kFilter] && filterImageFilePath.empty());
    }
    if (due) {
        write(kFilter);
    }
}

// Skips the check for changes, so an unchanged picture is written again too.
void KNFilterEffectRecord::forceSyncWriteFilterImageToDisk() {
    write(kFilter);
}

void KNFilterEffectRecord::forceSyncWriteFilterAddedWaterMarkImageToDisk() {
    write(kWaterMark);
}

// Paths stay, so the getters can decode from the files afterwards; a picture that was not written
// before is lost.
void KNFilterEffectRecord::dropImages(bool fullScreen) {
    {
        std::lock_guard state(sync_->state);
        for (auto& image : images_) {
            image.reset();
        }
    }
    if (fullScreen) {
        fullScreenImage.reset();
    }
}

std::optional<std::string> KNFilterEffectRecord::waterMarkLogCodeOfTemplate(std::optional<uint32_t> templateIndex) {
    // Index 0 gives "2_tq1" and 15 gives "2_yn"; 16 and above have no code.
    if (!templateIndex || *templateIndex >= kWaterMarkLogCodes.size()) {
        return std::nullopt;
    }
    return std::string(kWaterMarkLogCodes[*templateIndex]);
}

// A null state clears the selection to 0, the flag to false and the code to "". A page without a
// template index sets the flag but leaves the code empty. The state is moved into the member last,
// since the lines before still read it.
void KNFilterEffectRecord::setWaterMarkStateForLog(std::shared_ptr<KNWaterMarkState> state) {
    const auto page = state ? state->waterMarkBasePageView : nullptr;
    watermarkSelectedIndex = state ? state->selectedWaterMarkIndex : 0;
    waterMarkState = page != nullptr;
    waterMarkTypeStringForLog = waterMarkLogCodeOfTemplate(page ? page->templateIndex() : std::nullopt).value_or("");
    watermark = std::move(state);
}
