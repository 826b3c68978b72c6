/*
 * Picks a maximum length for an image from its shape and the wanted quality, turns images upright
 * within such a length and reads sizes from image headers.
 */
#include "KNClasses/Publishing/Publisher/KNImageEditViewController.h"

#include "KNClasses/Publishing/Publisher/ALAssetImage.h"

#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageOps.h"

#include <algorithm>

bool KNImageEditViewController::isSuperRatioImage(gfx::Size size) {
    // Keeps the division below from a zero side, such as the empty size sizeOfImageWithData
    // returns when no header can be read.
    if (size.width <= 0 || size.height <= 0) {
        return false;
    }
    constexpr double kRatio = 3.3333;
    // Tall and wide both count: 4000 by 1000 gives 4 and passes, 3000 by 1000 gives 3 and does
    // not.
    return size.width / size.height > kRatio || size.height / size.width > kRatio;
}

int KNImageEditViewController::maxLengthFor(gfx::Size size, bool highQuality) {
    if (isSuperRatioImage(size)) {
        return superRatioMaxLength();
    }
    return highQuality ? highQualityMaxLength() : normalQualityMaxLength();
}

std::string KNImageEditViewController::keyForFilterEffectRecordWithAsset(const base::Value& asset) {
    return "image_cach_" + ALAssetImage::fileName(asset);
}

gfx::ImagePtr KNImageEditViewController::scaleAndRotateImage(const gfx::ImagePtr& image, int maxLength) {
    return gfx::ImageOps::upright(image, std::max(maxLength, 1));
}

gfx::Size KNImageEditViewController::sizeOfImageWithData(const base::Bytes& data) {
    const auto header = gfx::ImageDecoder::readHeader(data);
    return header ? gfx::Size(header->width, header->height) : gfx::Size();
}
