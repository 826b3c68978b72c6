#pragma once
// The photo editor's rules for photos that leave the device: the longest side allowed in high and normal
// quality and for very long photos, the JPEG quality, and the upright, scaled copy.
//
// Any thread.

#include "KNClasses/ImageEditing/ALAssetImage.h"

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string>

class KNImageEditViewController {
public:
    static constexpr int highQualityMaxLength() { return 1024; }
    static constexpr int normalQualityMaxLength() { return 900; }
    static constexpr int superRatioMaxLength() { return ALAssetImage::kSuperRatioMaxLength; }
    static constexpr double imageCompressionQuality() { return 0.8; }
    // Kept in single precision: a photo of exactly 10:3 is not "super" here but is one for the scaling below.
    static constexpr float superRatio() { return ALAssetImage::kSuperRatio; }
    // One side more than 10:3 of the other.
    static bool isSuperRatioImage(gfx::Size size);
    // The limit of a photo of that pixel size.
    static int maxLengthFor(gfx::Size size, bool highQuality);
    // "image_cach_" and the asset's file name.
    static std::string keyForFilterEffectRecordWithAsset(const base::Value& asset);
    // Upright, the longer side scaled down to maxLength (a smaller picture keeps its size). A photo of 10:3 or
    // longer keeps its short side at maxLength instead, and is left alone when that side is already shorter.
    static gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& image, int maxLength);
    // The pixel size read from the header alone; zero when unreadable.
    static gfx::Size sizeOfImageWithData(const base::Bytes& data);
};
