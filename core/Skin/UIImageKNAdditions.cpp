/*
 * Stateless picture arithmetic: each function works out a factor, a canvas or a pixel rectangle
 * and leaves the pixel work to ImageOps, Context or Image::cropped. The thumbnail functions scale
 * first and crop second, so their rectangles are measured in the scaled picture, not in the one
 * passed in. The stretchable forms take their picture from KCResManager and then set the caps. A
 * step that yields no picture ends the chain with nullptr, so callers must check the result.
 */
#include "core/Skin/UIImageKNAdditions.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/Screen.h"

#include <algorithm>
#include <cmath>

gfx::ImagePtr UIImageKNAdditions::scaleImage(const gfx::ImagePtr& image, gfx::Size size) {
    // Scale 0 selects the screen's scale, so the pixel count of the result depends on the device,
    // unlike the overload below, which fixes it at 1.0.
    return gfx::ImageOps::resized(image, size, 0);
}

gfx::ImagePtr UIImageKNAdditions::scaleImage(const gfx::ImagePtr& image, double factor) {
    return gfx::ImageOps::scaled(image, factor, 1.0);
}

gfx::ImagePtr UIImageKNAdditions::scaleToSize(const gfx::ImagePtr& image, gfx::Size size) {
    if (!image) {
        return nullptr;
    }
    const double width = image->pixelWidth();
    const double height = image->pixelHeight();
    // The smaller ratio keeps both sides inside the canvas: 200 x 100 pixels into 100 x 100 gives
    // min(0.5, 1) = 0.5, so 100 x 50 is drawn at y = 25 and the bands above and below stay
    // undrawn.
    const double factor = std::min(size.width / width, size.height / height);
    const gfx::Size fitted{width * factor, height * factor};
    auto context = gfx::Context::createImage(size, false, 1.0);
    if (!context) {
        return nullptr;
    }
    const double x = std::trunc((size.width - fitted.width) / 2);
    const double y = std::trunc((size.height - fitted.height) / 2);
    context->drawImage(*image, gfx::Rect{x, y, fitted.width, fitted.height});
    return context->image();
}

gfx::ImagePtr UIImageKNAdditions::getSubImage(const gfx::ImagePtr& image, const gfx::Rect& rect) {
    return image ? image->cropped(rect, 1.0) : nullptr;
}

gfx::ImagePtr UIImageKNAdditions::getSubImage(const gfx::ImagePtr& image, double scale, const gfx::Rect& rect) {
    if (!image) {
        return nullptr;
    }
    gfx::ImagePtr crop = image->cropped(rect, scale);
    if (!crop) {
        return nullptr;
    }
    // The crop rounds fractions outward; take back what it grew so the result has the size asked for.
    const double grownWidth = crop->pixelWidth() - rect.width();
    const double grownHeight = crop->pixelHeight() - rect.height();
    // Only whole pixels are taken back. Width 10 from x = 0.5 covers 0.5 to 10.5 and is cut as 11;
    // the second request of width 9 covers 0.5 to 9.5 and gives 10. A growth below one pixel
    // truncates to 0 and leaves that side of the request as it was.
    if (grownWidth != 0 || grownHeight != 0) {
        gfx::Rect request = rect;
        request.size.width -= std::trunc(grownWidth);
        request.size.height -= std::trunc(grownHeight);
        crop = image->cropped(request, scale);
    }
    return crop;
}

gfx::ImagePtr UIImageKNAdditions::middleScaleImage(const gfx::ImagePtr& image, gfx::Size size) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size own = image->size();
    const double screenScale = gfx::Screen::scale();
    // The shorter side sets the factor: for a 400 x 200 picture, a 100 x 100 target and screen
    // scale 2 it is 2 * 100 / 200 = 1.
    const double factor =
        own.width >= own.height ? screenScale * size.height / own.height : screenScale * size.width / own.width;
    const gfx::ImagePtr scaled = scaleImage(image, factor);
    if (!scaled) {
        return nullptr;
    }
    // The scaled picture has scale 1, so its size in points can serve directly as the pixel
    // rectangle of the crop.
    const gfx::Size big = scaled->size();
    return getSubImage(
        scaled, gfx::Rect{(big.width - size.width) / 2, (big.height - size.height) / 2, size.width, size.height});
}

gfx::ImagePtr UIImageKNAdditions::suitableScaleImage(const gfx::ImagePtr& image, gfx::Size size) {
    if (!image) {
        return nullptr;
    }
    const double s = gfx::Screen::scale();
    const gfx::Size own = image->size();
    const double cropWidth = size.width * s;
    const double cropHeight = size.height * s;
    gfx::ImagePtr source;
    gfx::Rect crop;
    // Only the target's width chooses the branch. With screen scale 2, a 100 x 100 target and a
    // 300 x 600 picture, the factor is 2 * 100 / 300, the scaled picture is 200 x 400 and the crop
    // is 200 x 200 from y = 100.
    if (size.width <= std::min(own.width, own.height)) {
        if (own.height >= own.width) {
            source = scaleImage(image, s * size.width / own.width);
            if (!source) {
                return nullptr;
            }
            crop = {0, (source->size().height - cropHeight) / 2, cropWidth, cropHeight};
        } else {
            source = scaleImage(image, s * size.height / own.height);
            if (!source) {
                return nullptr;
            }
            crop = {(source->size().width - cropWidth) / 2, 0, cropWidth, cropHeight};
        }
    } else if (size.width < std::max(own.width, own.height)) {
        // The target width lies between the two sides here, so the crop comes from the picture
        // unscaled, centred along its longer side.
        source = image;
        crop = own.height > own.width ? gfx::Rect{0, (own.height - cropHeight) / 2, cropWidth, cropHeight}
                                      : gfx::Rect{(own.width - cropWidth) / 2, 0, cropWidth, cropHeight};
    } else {
        return image;
    }
    // Tagging the crop with the screen scale brings it back to the target in points: 200 pixels at
    // scale 2 measure 100.
    return getSubImage(source, s, crop);
}

gfx::ImagePtr UIImageKNAdditions::middleStretchable(const gfx::ImagePtr& image) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    return image->stretchable(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
}

gfx::ImagePtr UIImageKNAdditions::middleStretchableImageWithKey(std::string_view key) {
    // A key without an image arrives as null and passes through middleStretchable unchanged.
    return middleStretchable(KCResManager::sharedInstance()->imageForKey(key));
}

gfx::ImagePtr UIImageKNAdditions::middleStretchableImageWithOutSupportSkin(std::string_view name) {
    return middleStretchable(KCResManager::bundleImageNamed(name));
}

gfx::ImagePtr UIImageKNAdditions::createRoundedRectImage(const gfx::ImagePtr& image, gfx::Size size,
                                                         double cornerRadius) {
    // Converting a NaN or infinite size to int is undefined, so this test must stay ahead of the
    // casts.
    if (!image || !std::isfinite(size.width) || !std::isfinite(size.height)) {
        return nullptr;
    }
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    auto context = gfx::Context::createBitmap(width, height, false);
    if (!context) {
        return nullptr;
    }
    context->beginPath();
    // A radius of zero, below zero or NaN takes the plain rectangle, which also keeps zero out of
    // the divisions.
    if (cornerRadius > 0) {
        // Arcs of radius 1 in a space scaled by the radius: the canvas measures width / r by height / r there.
        gfx::Context::StateGuard scaled(*context);
        // The guard ends this scaling with the block, so the drawing below is in pixels again. For
        // 100 x 60 and radius 10 the path is laid out in a space of 10 x 6.
        context->scaleBy(cornerRadius, cornerRadius);
        const double w = width / cornerRadius;
        const double h = height / cornerRadius;
        // Starting halfway along a side keeps the start clear of the corners; each arc call also
        // draws the straight line leading up to its corner.
        context->moveTo({w, h / 2});
        context->addArcToPoint({w, h}, {w / 2, h}, 1);
        context->addArcToPoint({0, h}, {0, h / 2}, 1);
        context->addArcToPoint({0, 0}, {w / 2, 0}, 1);
        context->addArcToPoint({w, 0}, {w, h / 2}, 1);
        context->closePath();
    } else {
        context->addRect({0, 0, double(width), double(height)});
    }
    // A clip affects only later drawing, so it has to come before the bitmap.
    context->clip();
    context->drawBitmap({0, 0, double(width), double(height)}, *image);
    return context->image();
}

bool UIImageKNAdditions::isLongwidePhoto(const gfx::ImagePtr& image) {
    if (!image) {
        return false;
    }
    const gfx::Size size = image->size();
    // Exactly four to one does not count: 400 x 100 is false, 401 x 100 is true.
    return size.height / size.width > 4 || size.width / size.height > 4;
}

gfx::ImagePtr UIImageKNAdditions::longwidePhotoToNormal(const gfx::ImagePtr& image) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    // A 1000 x 200 picture keeps its left 400 x 200. A square takes the second case.
    const gfx::Rect corner = size.width > size.height ? gfx::Rect{0, 0, 2 * size.height, size.height}
                                                      : gfx::Rect{0, 0, size.width, 2 * size.width};
    return getSubImage(image, corner);
}

gfx::ImagePtr UIImageKNAdditions::fixOrientation(const gfx::ImagePtr& image) {
    if (!image || image->orientation() == gfx::ImageOrientation::Up) {
        return image;
    }
    return gfx::ImageOps::upright(image);
}
