#pragma once
// A photo of the device's library as the publisher keeps it in a selection: a base::Value dictionary with the
// file name the library gives it ("name") and its stored bytes ("data"), made from what the platform's picker
// hands over. These operations read it the way the photo pickers and the send pipeline need: its stored size,
// an upright picture bounded on its long side, a square thumbnail, and its metadata.
//
// Any thread: the functions only read the value they are given.

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string>

struct ALAssetImage {
    static constexpr int kFullSizeLongSide = 1024;
    static constexpr int kThumbnailSide = 150;

    // An asset of picked bytes; its name is stable for the same bytes, so edit records keep to their photo.
    static base::Value assetWithData(base::Bytes data);
    static std::string fileName(const base::Value& asset);
    // The stored file bytes; nullptr for a value that is no asset.
    static const base::Bytes* rawImageData(const base::Value& asset);
    // The pixel size as stored (before any turn); zero when the bytes are no picture.
    static gfx::Size dimensions(const base::Value& asset);
    // Upright, the long side at most maxLongSide pixels.
    static gfx::ImagePtr fullSizeImage(const base::Value& asset, int maxLongSide = kFullSizeLongSide);
    static gfx::ImagePtr thumbnail(const base::Value& asset);
    // Every entry of the file's properties ({Exif}, {TIFF}, {GPS}, Orientation ...); empty without any.
    static base::Dictionary metadata(const base::Value& asset);
};
