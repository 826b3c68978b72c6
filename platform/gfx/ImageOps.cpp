/*
 * Makes new images from existing ones, by drawing into an offscreen context or, where no
 * resampling is needed, by exact pixel moves. The drawing operations share drawn(), which owns the
 * context and lends it to a callback. centreCrop, cornerCrop and rotated go through upright()
 * first, so their arithmetic works on the picture as shown. A null source image gives null.
 */
#include "platform/gfx/ImageOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

namespace {

// The canvas is in points. The callback runs before this returns, so callers' lambdas can capture
// locals by reference.
ImagePtr drawn(Size canvas, double scale, bool opaque, InterpolationQuality q,
               const std::function<void(Context&)>& draw) {
    auto ctx = Context::createImage(canvas, opaque, scale);
    if (!ctx)
        return nullptr;
    ctx->setInterpolationQuality(q);
    draw(*ctx);
    return ctx->takeImage();
}

// The number of quarter turns when the angle is one (within float noise), else -1.
int quarterTurns(double radians) {
    const double q = radians / (std::numbers::pi / 2);
    const double r = std::round(q);
    if (std::fabs(q - r) > 1e-9)
        return -1;
    // The second modulo brings negative turns into 0..3: -90 degrees gives r = -1, then -1 + 4 =
    // 3, the same as 270 degrees.
    return int(((long long)r % 4 + 4) % 4);
}

} // namespace

ImagePtr ImageOps::upright(const ImagePtr& image, int maxLongSide, InterpolationQuality quality) {
    if (!image)
        return nullptr;
    const bool swap = orientationSwapsSides(image->orientation());
    const int w = swap ? image->pixelHeight() : image->pixelWidth();
    const int h = swap ? image->pixelWidth() : image->pixelHeight();
    int tw = w, th = h;
    if (maxLongSide > 0 && std::max(w, h) > maxLongSide) {
        if (w >= h) {
            tw = maxLongSide;
            th = std::max(1, int(std::lround(double(h) * maxLongSide / w)));
        } else {
            th = maxLongSide;
            tw = std::max(1, int(std::lround(double(w) * maxLongSide / h)));
        }
    }
    // Without a reduction nothing is filtered: an Up image is returned itself, and any other is
    // turned by exact pixel moves.
    if (tw == w && th == h) {
        if (image->orientation() == ImageOrientation::Up)
            return image;
        return Image::create(uprightBitmap(*image), image->scale());
    }
    const double s = image->scale();
    return drawn(Size{tw / s, th / s}, s, image->isOpaque(), quality, [&](Context& c) {
        // withScale drops caps and frames but is given the orientation again, which the target's
        // swapped sides count on.
        c.drawImage(*image->withScale(image->scale(), image->orientation()), Rect{0, 0, tw / s, th / s});
    });
}

ImagePtr ImageOps::scaled(const ImagePtr& image, double factor, double resultScale) {
    if (!image || !(factor > 0) || !std::isfinite(factor))
        return nullptr;
    // In points, so resultScale sets the pixels: 100 x 50 points with factor 0.5 and resultScale 2
    // become 50 x 25 points, or 100 x 50 pixels.
    const Size size = image->size().scaled(factor);
    return drawn(size, resultScale, image->isOpaque(), InterpolationQuality::High, [&](Context& c) {
        c.drawImage(*image, Rect{Point{}, size});
    });
}

ImagePtr ImageOps::resized(const ImagePtr& image, Size size, double scale) {
    if (!image)
        return nullptr;
    return drawn(size, scale, false, InterpolationQuality::High, [&](Context& c) {
        c.drawImage(*image, Rect{Point{}, size});
    });
}

ImagePtr ImageOps::centreCrop(const ImagePtr& image, int pixelWidth, int pixelHeight) {
    if (!image || pixelWidth <= 0 || pixelHeight <= 0)
        return nullptr;
    const ImagePtr up = upright(image);
    const double w = up->pixelWidth(), h = up->pixelHeight();
    // The larger ratio makes the picture cover both axes. For 400 x 200 into 100 x 100, k =
    // max(0.25, 0.5) = 0.5, so the target is 200 x 100 at x = -50 and 50 pixels fall off each
    // side.
    const double k = std::max(pixelWidth / w, pixelHeight / h);
    const Rect target{(pixelWidth - w * k) / 2, (pixelHeight - h * k) / 2, w * k, h * k};
    const ImagePtr plain = up->withScale(1.0);
    return drawn(Size{double(pixelWidth), double(pixelHeight)}, 1.0, image->isOpaque(), InterpolationQuality::High,
                 [&](Context& c) { c.drawImage(*plain, target); });
}

ImagePtr ImageOps::cornerCrop(const ImagePtr& image, double maxAspect) {
    // The negated test also catches NaN; without a usable limit the image comes back as it is.
    if (!image || !(maxAspect > 0))
        return image;
    const ImagePtr up = upright(image);
    const double w = up->pixelWidth(), h = up->pixelHeight();
    // The top left corner is kept: 1000 x 100 with maxAspect 3 becomes 300 x 100. An image within
    // the limit comes back itself, not its upright form.
    if (w > h * maxAspect)
        return up->cropped(Rect{0, 0, h * maxAspect, h}, up->scale());
    if (h > w * maxAspect)
        return up->cropped(Rect{0, 0, w, w * maxAspect}, up->scale());
    return image;
}

ImagePtr ImageOps::rotated(const ImagePtr& image, double radians, InterpolationQuality quality) {
    if (!image || !std::isfinite(radians))
        return nullptr;
    const ImagePtr up = upright(image);
    const int turns = quarterTurns(radians);
    if (turns == 0)
        return up;
    if (turns > 0) {
        // A turn is an orientation: clockwise quarter = Right, half = Down, anticlockwise quarter = Left.
        const ImageOrientation o = turns == 1   ? ImageOrientation::Right
                                   : turns == 2 ? ImageOrientation::Down
                                                : ImageOrientation::Left;
        // Marking the upright pixels with an orientation and then turning them upright again moves
        // whole pixels, with no filtering.
        return Image::create(uprightBitmap(*up->withScale(up->scale(), o)), up->scale());
    }
    const Size s = up->size();
    // Just the size of this box is used: 100 x 100 turned by 45 degrees needs about 141.4 on each
    // side. Its corners stay uncovered, so the canvas is not opaque.
    const Rect box = AffineTransform::makeRotation(radians).apply(Rect{Point{}, s});
    return drawn(box.size, up->scale(), false, quality, [&](Context& c) {
        // The origin goes to the canvas centre before the turn, and the picture is drawn around
        // it, so it turns about its own middle. Rotating first would turn the shift too.
        c.translate(box.width() / 2, box.height() / 2);
        c.rotate(radians);
        c.drawImage(*up, Rect{-s.width / 2, -s.height / 2, s.width, s.height});
    });
}

ImagePtr ImageOps::overlay(const ImagePtr& base, const ImagePtr& top) {
    if (!base)
        return nullptr;
    const Size s = base->size();
    return drawn(s, base->scale(), base->isOpaque(), InterpolationQuality::High, [&](Context& c) {
        c.drawImage(*base, Rect{Point{}, s});
        if (top) {
            // The top keeps its own size in points whatever its scale; one larger than the base
            // gets negative offsets and is cut at the canvas edges.
            const Size t = top->size();
            c.drawImage(*top, Rect{(s.width - t.width) / 2, (s.height - t.height) / 2, t.width, t.height},
                        BlendMode::Normal, 1.0);
        }
    });
}

} // namespace gfx
