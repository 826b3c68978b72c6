#pragma once
// A photo of the device's library as the publisher keeps it in a selection: a base::Value dictionary with the
// file name the library gives it ("name") and its stored bytes ("data"), made from what the platform's picker
// hands over. These operations read it the way the photo pickers and the send pipeline need: its stored size,
// an upright picture bounded on its long side, a square thumbnail, and its metadata.
//
// Any thread: the functions only read the value they are given.

#include "platform/base/Value.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string>

struct ALAssetImage {
    static constexpr int kFullSizeLongSide = 1024;
    // A photo of more than 10:3 is very long; its width is held to 1600 pixels (the editor's limits read these).
    static constexpr float kSuperRatio = 10.0f / 3.0f;
    static constexpr int kSuperRatioMaxLength = 1600;
    // The longest side decoded for a very long photo.
    static constexpr int kLongPhotoMaxLength = 10240;
    static constexpr int kThumbnailSide = 150;

    // An asset of picked bytes; its name is stable for the same bytes, so edit records keep to their photo.
    static base::Value assetWithData(base::Bytes data);
    // A library photo as the pickers hand it on, with its "url": a photo edited in the library's own app is its
    // edited rendition (as JPEG), which is what the member sees there. Null when its file went.
    static base::Value assetOfLibraryPhoto(const device::PhotoAsset& photo);
    static std::string fileName(const base::Value& asset);
    // The stored file bytes; nullptr for a value that is no asset.
    static const base::Bytes* rawImageData(const base::Value& asset);
    // The pixel size as stored (before any turn); zero when the bytes are no picture.
    static gfx::Size dimensions(const base::Value& asset);
    // The longest side a bounded decode of a photo of that stored size reads for the limit: the limit, except
    // for photos of more than 10:3, whose width is held to 1600 (a narrower one is read whole) and whose height
    // to 10240.
    static int decodeLengthFor(gfx::Size stored, int maxLength);
    // Upright, read from the file at decodeLengthFor(maxLongSide) without decoding it whole.
    static gfx::ImagePtr fullSizeImage(const base::Value& asset, int maxLongSide = kFullSizeLongSide);
    static gfx::ImagePtr thumbnail(const base::Value& asset);
    // Upright, the longer side scaled down to maxLength (a smaller picture keeps its size). A photo of 10:3 or
    // longer keeps its short side at maxLength instead, and is left alone when that side is already shorter.
    static gfx::ImagePtr scaledUpright(const gfx::ImagePtr& image, int maxLength);
    // Every entry of the file's properties ({Exif}, {TIFF}, {GPS}, Orientation ...); empty without any.
    static base::Dictionary metadata(const base::Value& asset);
};
