#pragma once
// Camera pictures made ready for upload and editing: turned upright, turned by any angle, scaled down to a
// longest side, and one picture laid over another.
//
// Not for: thumbnails and skin images (UIImageKNAdditions).

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

struct UIImageWBImage {
    // The stored pixels redrawn as if the image had that orientation, made upright (scale 1); the image itself
    // for Up.
    static gfx::ImagePtr rotate(const gfx::ImagePtr& image, gfx::ImageOrientation orientation);
    // Turned by the angle about its centre (positive turns clockwise on screen) on a canvas that holds it.
    static gfx::ImagePtr imageRotated(const gfx::ImagePtr& image, double degrees);
    // A copy whose longer side is at most `maxSize` points (scale 1); the image itself when it fits.
    static gfx::ImagePtr scaleWithMaxSize(const gfx::ImagePtr& image, double maxSize,
                                          gfx::InterpolationQuality quality = gfx::InterpolationQuality::High);
    // rotate with the image's own orientation, then scaleWithMaxSize.
    static gfx::ImagePtr rotateAndScaleFromCameraWithMaxSize(const gfx::ImagePtr& image, double maxSize);
    // The base at its size with the overlay at its own size centred on it, at the base's scale.
    static gfx::ImagePtr image(const gfx::ImagePtr& base, const gfx::ImagePtr& overlayImage);
};
