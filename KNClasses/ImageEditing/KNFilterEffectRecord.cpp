/*
 * Turns an edit record into a dictionary and back, and moves its pictures between memory and
 * files. An editor sets the pictures, the write methods store them and note the resulting path,
 * and dropImages then frees the memory, after which the getters decode from those paths. Only
 * paths and plain fields go through toValue, so a picture must be written before the record is
 * stored as a value. No method here takes lock(); that is left to the caller.
 */
#include "KNClasses/ImageEditing/KNFilterEffectRecord.h"

#include "KNClasses/ImageEditing/KNImagePickerCachManager.h"

#include "platform/gfx/ImageDecoder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// A field that gives no string reads as empty text, which the rest of the record takes as "no
// file" or "no words".
std::string knFilterRecordText(const base::Value& value, std::string_view key) {
    return std::string(value.find(key).asString().value_or(""));
}

// A file that cannot be opened gives no bytes and so nullptr, the same answer as for an empty
// path.
gfx::ImagePtr knFilterRecordImage(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    const base::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return data.empty() ? nullptr : gfx::ImageDecoder::decode(data);
}

} // namespace

// Tests only that a key is present, not what it holds. A dictionary with nothing but
// originalImageFilePath is not a record.
bool KNFilterEffectRecord::isRecord(const base::Value& value) {
    return value.isDictionary() &&
           (value.contains("filterEffectIndex") || value.contains("filterImageFilePath") ||
            value.contains("filterAddedWaterMarkImageFilePath") || value.contains("filterThumbnailImageFilePath"));
}

// Missing numbers become 0 and a tagList that is not an array is ignored. The folder, the creation
// date and the pictures are not part of the value, so imageFolder must be set before the result
// can write files.
KNFilterEffectRecord KNFilterEffectRecord::fromValue(const base::Value& value) {
    KNFilterEffectRecord record;
    record.filterEffectIndex = static_cast<int32_t>(value.find("filterEffectIndex").asInt64().value_or(0));
    record.imageOrientation = static_cast<int32_t>(value.find("imageOrientation").asInt64().value_or(0));
    record.filterImageFilePath = knFilterRecordText(value, "filterImageFilePath");
    record.originalImageFilePath = knFilterRecordText(value, "originalImageFilePath");
    record.filterAddedWaterMarkImageFilePath = knFilterRecordText(value, "filterAddedWaterMarkImageFilePath");
    record.filterThumbnailImageFilePath = knFilterRecordText(value, "filterThumbnailImageFilePath");
    if (value.find("tagList").isArray()) {
        record.tagList = value.find("tagList").asArray();
    }
    record.waterMarkWords = knFilterRecordText(value, "waterMarkWords");
    record.waterMarkState = value.find("waterMarkState").asBool().value_or(false);
    record.waterMarkTypeStringForLog = knFilterRecordText(value, "waterMarkTypeStringForLog");
    return record;
}

// The two numbers are written even when 0, so isRecord accepts what this returns, even for an
// untouched record. Empty texts, empty tags and a false waterMarkState are left out, because
// fromValue restores just those defaults.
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

// A picture read from its file is not kept, so each call decodes it again until readImageFromDisk
// or setFilterImage has filled the memory copy.
gfx::ImagePtr KNFilterEffectRecord::filterImage() const {
    return filterImage_ ? filterImage_ : knFilterRecordImage(filterImageFilePath);
}

gfx::ImagePtr KNFilterEffectRecord::originImage() const {
    return originImage_ ? originImage_ : knFilterRecordImage(originalImageFilePath);
}

gfx::ImagePtr KNFilterEffectRecord::filterAddedWaterMarkImage() const {
    return waterMarkImage_ ? waterMarkImage_ : knFilterRecordImage(filterAddedWaterMarkImageFilePath);
}

gfx::ImagePtr KNFilterEffectRecord::filterThumbnailImage() const {
    return knFilterRecordImage(filterThumbnailImageFilePath);
}

// Works on the fields themselves so that the paths can be cleared. A failed removal, such as of a
// file already gone, is ignored and its path is forgotten all the same. Pictures in memory stay.
void KNFilterEffectRecord::deleteImageFromDisk() {
    for (std::string* path : {&filterImageFilePath, &originalImageFilePath, &filterAddedWaterMarkImageFilePath,
                              &filterThumbnailImageFilePath}) {
        if (!path->empty()) {
            std::error_code ignored;
            std::filesystem::remove(*path, ignored);
            path->clear();
        }
    }
}

void KNFilterEffectRecord::setFilterImage(gfx::ImagePtr image) {
    filterImage_ = std::move(image);
    filterImageChanged_ = true;
}

void KNFilterEffectRecord::readImageFromDisk() {
    if (!originImage_) {
        originImage_ = knFilterRecordImage(originalImageFilePath);
    }
    if (!filterImage_) {
        // Assigned directly rather than through setFilterImage, so the changed mark stays as it
        // was and a picture just read is not written straight back.
        filterImage_ = knFilterRecordImage(filterImageFilePath);
    }
}

// Gives the full path of the new file, or nothing when there is no picture, no folder or the write
// failed. The callers replace their path only on success, so a failure leaves the earlier file in
// use.
std::optional<std::string> KNFilterEffectRecord::writeImage(const gfx::ImagePtr& image, std::string_view kind) const {
    if (!image || imageFolder.empty()) {
        return std::nullopt;
    }
    const auto name = KNImagePickerCachManager::writeImage(imageFolder, image, kind, creationDate);
    return name ? std::optional<std::string>((imageFolder / *name).string()) : std::nullopt;
}

void KNFilterEffectRecord::writeRecordOriginImageToDisk() {
    if (const auto path = writeImage(originImage_, "origin")) {
        originalImageFilePath = *path;
    }
}

void KNFilterEffectRecord::writeRecordFilterImageToDisk() {
    // The second case covers a picture that counts as written but has lost its file, as after
    // deleteImageFromDisk.
    if (filterImageChanged_ || (filterImage_ && filterImageFilePath.empty())) {
        forceSyncWriteFilterImageToDisk();
    }
}

void KNFilterEffectRecord::forceSyncWriteFilterImageToDisk() {
    if (const auto path = writeImage(filterImage_, "filter")) {
        filterImageFilePath = *path;
        // Cleared only after a successful write, so a failed one is tried again by the next
        // writeRecordFilterImageToDisk.
        filterImageChanged_ = false;
    }
}

void KNFilterEffectRecord::forceSyncWriteFilterAddedWaterMarkImageToDisk() {
    if (const auto path = writeImage(waterMarkImage_, "watermark")) {
        filterAddedWaterMarkImageFilePath = *path;
    }
}

// Call the write methods first: a picture dropped without a file cannot be read back by the
// getters. previewImage stays in memory either way.
void KNFilterEffectRecord::dropImages(bool fullScreen) {
    originImage_.reset();
    filterImage_.reset();
    waterMarkImage_.reset();
    if (fullScreen) {
        fullScreenImage.reset();
    }
}
