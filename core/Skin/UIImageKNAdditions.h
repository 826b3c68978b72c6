#pragma once
// The picture arithmetic that screens share: scaling, crops, thumbnails, stretchable skin images, rounded
// corners, very long photos and the upright copy.
//
// Sizes are in points of the image (Image::size) unless pixels are named; crop rectangles are in pixels of the
// stored bitmap; the screen scale is gfx::Screen::scale(). A null image gives nullptr (false for the tests).
//
// Not for: camera pictures turned and scaled for upload (UIImageWBImage), pictures by URL (the image cache).

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string_view>

struct UIImageKNAdditions {
    // Stretched into exactly that size, on a transparent canvas at the screen scale.
    static gfx::ImagePtr scaleImage(const gfx::ImagePtr& image, gfx::Size size);
    // Drawn into a scale-1 canvas of its size times the factor.
    static gfx::ImagePtr scaleImage(const gfx::ImagePtr& image, double factor);
    static gfx::ImagePtr scaleImageForImage(const gfx::ImagePtr& image, double factor) {
        return scaleImage(image, factor);
    }
    // Aspect fit of the pixel size into `size` (also enlarging), centred at whole points on a scale-1 canvas of
    // exactly that size.
    static gfx::ImagePtr scaleToSize(const gfx::ImagePtr& image, gfx::Size size);
    // The bitmap cut to the pixel rectangle, as an image of scale 1.
    static gfx::ImagePtr getSubImage(const gfx::ImagePtr& image, const gfx::Rect& rect);
    // The bitmap cut to the pixel rectangle, as an upright image of the given scale. A rectangle with fractions
    // is rounded outward by the crop; the request is shrunk once by what the crop grew.
    static gfx::ImagePtr getSubImage(const gfx::ImagePtr& image, double scale, const gfx::Rect& rect);
    // A centred thumbnail of w x h pixels from the picture scaled to the screen-scaled target height (wide
    // pictures) or width (tall ones).
    static gfx::ImagePtr middleScaleImage(const gfx::ImagePtr& image, gfx::Size size);
    // A centred thumbnail of (w x h) x screen scale pixels at the screen scale; the picture itself when the
    // target is wider than both its sides.
    static gfx::ImagePtr suitableScaleImage(const gfx::ImagePtr& image, gfx::Size size);
    // The current skin's image for the key, stretchable from its middle (caps of half the width and height,
    // whole points); nullptr when the skin has no such image.
    static gfx::ImagePtr middleStretchableImageWithKey(std::string_view key);
    // The same on the application's own image of that name, whatever the skin.
    static gfx::ImagePtr middleStretchableImageWithOutSupportSkin(std::string_view name);
    // Drawn into a canvas of that size (whole pixels) clipped to a rectangle with corners of the radius.
    static gfx::ImagePtr createRoundedRectImage(const gfx::ImagePtr& image, gfx::Size size, double cornerRadius);
    // One side more than four times the other.
    static bool isLongwidePhoto(const gfx::ImagePtr& image);
    // The top-left part of 2 : 1 (wide pictures) or 1 : 2 (tall ones); a picture that is not long keeps all.
    static gfx::ImagePtr longwidePhotoToNormal(const gfx::ImagePtr& image);
    // An upright copy; the image itself when it is upright already.
    static gfx::ImagePtr fixOrientation(const gfx::ImagePtr& image);

    // The stretchable form with caps of half the size, truncated to whole points.
    static gfx::ImagePtr middleStretchable(const gfx::ImagePtr& image);
};
