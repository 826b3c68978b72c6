/*
 * Readies camera pictures in a fixed order: orientation is first worked into the pixels, then the
 * longer side is limited. Scaling therefore sees the upright width and height. A picture that
 * needs neither step is returned as the same object, not a copy, while turning by an angle and
 * overlaying go straight to ImageOps.
 */
#include "core/Skin/UIImageWBImage.h"

#include "platform/gfx/ImageOps.h"

#include <numbers>

gfx::ImagePtr UIImageWBImage::rotate(const gfx::ImagePtr& image, gfx::ImageOrientation orientation) {
    if (!image || orientation == gfx::ImageOrientation::Up) {
        return image;
    }
    // The stored pixels read as if they had the orientation, turned upright by exact pixel moves.
    return gfx::ImageOps::upright(gfx::Image::create(image->bitmap(), 1.0, orientation));
}

gfx::ImagePtr UIImageWBImage::imageRotated(const gfx::ImagePtr& image, double degrees) {
    // ImageOps takes radians, so 90 degrees is passed as pi / 2.
    return gfx::ImageOps::rotated(image, degrees * std::numbers::pi / 180);
}

gfx::ImagePtr UIImageWBImage::scaleWithMaxSize(const gfx::ImagePtr& image, double maxSize,
                                               gfx::InterpolationQuality quality) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    if (maxSize >= size.width && maxSize >= size.height) {
        return image;
    }
    const double ratio = size.width / size.height;
    // With maxSize 1000, 4000 x 3000 becomes 1000 x 750 and 3000 x 4000 becomes 750 x 1000; a
    // square has ratio 1 and gets maxSize on both sides.
    const gfx::Size target = ratio > 1 ? gfx::Size{maxSize, maxSize / ratio} : gfx::Size{maxSize * ratio, maxSize};
    auto context = gfx::Context::createImage(target, false, 1.0);
    if (!context) {
        return nullptr;
    }
    // The quality applies to drawing that follows, so it is set before drawImage.
    context->setInterpolationQuality(quality);
    context->drawImage(*image, gfx::Rect{gfx::Point{}, target});
    return context->image();
}

gfx::ImagePtr UIImageWBImage::rotateAndScaleFromCameraWithMaxSize(const gfx::ImagePtr& image, double maxSize) {
    if (!image) {
        return nullptr;
    }
    return scaleWithMaxSize(rotate(image, image->orientation()), maxSize);
}

gfx::ImagePtr UIImageWBImage::image(const gfx::ImagePtr& base, const gfx::ImagePtr& overlayImage) {
    return gfx::ImageOps::overlay(base, overlayImage);
}
