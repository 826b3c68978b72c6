#pragma once
// One photo's edit record as the photo editor leaves it in a selection's media information: the filter used,
// the turn, the rendered files (filtered, watermarked, thumbnail), people tags and the watermark's words and
// log text. Kept in the media information as a base::Value dictionary under those field names; this class
// reads it and deletes its rendered files.
//
// Any thread.

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <string>

class KNFilterEffectRecord {
public:
    static KNFilterEffectRecord fromValue(const base::Value& value);
    // A record value is a dictionary with at least one of the rendered-file paths or a filter index.
    static bool isRecord(const base::Value& value);
    base::Value toValue() const;

    // Loaded from their files on every call; nullptr when the file is missing or unreadable.
    gfx::ImagePtr filterImage() const;
    gfx::ImagePtr filterAddedWaterMarkImage() const;
    gfx::ImagePtr filterThumbnailImage() const;
    // Deletes the filtered, original, watermarked and thumbnail files and forgets their paths.
    void deleteImageFromDisk();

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
};
