/*
 * Works out how large a photo may be when it leaves the device and makes the scaled copy. Callers
 * can take a pixel size from the header alone, turn it into a limit with maxLengthFor and pass
 * that limit to scaleAndRotateImage.
 */
#include "KNClasses/ImageEditing/KNImageEditViewController.h"

#include "KNClasses/ImageEditing/ALAssetImage.h"

#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageOps.h"

#include <algorithm>

bool KNImageEditViewController::isSuperRatioImage(gfx::Size size) {
    // Keeps the divisions below away from zero; a size that could not be read counts as an
    // ordinary photo.
    if (size.width <= 0 || size.height <= 0) {
        return false;
    }
    const double ratio = superRatio();
    return size.width / size.height > ratio || size.height / size.width > ratio;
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
    if (!image) {
        return nullptr;
    }
    int side = std::max(maxLength, 1);
    const gfx::Size size = image->size();
    const double longSide = std::max(size.width, size.height);
    const double shortSide = std::min(size.width, size.height);
    if (shortSide > 0 && longSide >= double(superRatio()) * shortSide) {
        // The scaler limits the longer side, so the wanted short side is converted. With maxLength
        // 900, a 4000 x 1000 photo gets 900 * 4000 / 1000 = 3600 and ends at 3600 x 900, while a
        // 4000 x 800 one gets 4000 and keeps its size.
        side = shortSide >= side ? int(side * longSide / shortSide) : int(longSide);
    }
    return gfx::ImageOps::upright(image, side);
}

gfx::Size KNImageEditViewController::sizeOfImageWithData(const base::Bytes& data) {
    const auto header = gfx::ImageDecoder::readHeader(data);
    return header ? gfx::Size(header->width, header->height) : gfx::Size();
}
