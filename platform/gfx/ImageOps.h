#pragma once
// Picture operations that need a canvas: turning upright, scaling, crops, turns and overlays. Each returns a
// new image (or the given one when nothing changes) and nullptr when the input is null or the result would be
// empty. Sizes in points are those of Image::size(); pixel sizes are named as such.

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace gfx {

class ImageOps {
public:
    // The picture redrawn with its orientation applied (orientation Up, same scale). With maxLongSide > 0 the
    // longer side is at most that many pixels (aspect kept, rounded). The image itself when already upright
    // and within the limit. Exact pixel moves when no scaling is needed.
    static ImagePtr upright(const ImagePtr& image, int maxLongSide = 0,
                            InterpolationQuality quality = InterpolationQuality::High);
    // The picture drawn into a canvas of its size times factor (orientation applied), at resultScale.
    static ImagePtr scaled(const ImagePtr& image, double factor, double resultScale = 1.0);
    // The picture stretched into exactly the size, at the given scale (0: the screen's).
    static ImagePtr resized(const ImagePtr& image, Size size, double scale);
    // Scaled to cover width x height pixels and cut to them around the centre (scale 1, upright).
    static ImagePtr centreCrop(const ImagePtr& image, int pixelWidth, int pixelHeight);
    // The long/wide cut: a picture whose long side is more than maxAspect times its short side is cut from its
    // top-left corner to exactly that proportion (short side x maxAspect); any other picture is returned as
    // it is. Works on the upright picture.
    static ImagePtr cornerCrop(const ImagePtr& image, double maxAspect);
    // The picture turned about its centre on a canvas that holds it (its bounding box). The angle turns as the
    // y-down canvas turns: positive is clockwise on screen. Quarter and half turns move pixels exactly.
    static ImagePtr rotated(const ImagePtr& image, double radians,
                            InterpolationQuality quality = InterpolationQuality::High);
    // The base at its size with the overlay at its own size centred on it (normal blend), at the base's scale.
    static ImagePtr overlay(const ImagePtr& base, const ImagePtr& overlay);
};

} // namespace gfx
