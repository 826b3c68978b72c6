/*
 * Picks a codec by sniffing the leading bytes and brings its answer into the shared header and
 * bitmap types. decodeBitmap is the core: it decodes with one codec and, for a bounded decode,
 * cuts the result to the exact size through resample. decode and thumbnail both build on it;
 * decode reads the header as well to learn the orientation, while thumbnail leaves the pixels as
 * stored. Nothing is kept between calls.
 */
#include "platform/gfx/ImageDecoder.h"

#include "platform/gfx/BmpCodec.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Exif.h"
#include "platform/gfx/GifCodec.h"
#include "platform/gfx/JpegCodec.h"
#include "platform/gfx/PngCodec.h"
#include "platform/gfx/WebpCodec.h"

#include <cstring>

namespace gfx {

// Each case fills just the fields its codec reports and the rest keep their ImageHeader defaults,
// so a JPEG has hasAlpha false and a GIF or BMP has exifOrientation 1.
base::Result<ImageHeader> ImageDecoder::readHeader(std::span<const uint8_t> data) {
    ImageHeader h;
    h.format = sniffImageFormat(data);
    switch (h.format) {
    case ImageFormat::Jpeg: {
        const auto j = JpegCodec::readHeader(data);
        if (!j)
            return base::fail(j.error());
        h.width = j->width;
        h.height = j->height;
        if (!j->exif.empty())
            h.exifOrientation = Exif::orientation(j->exif);
        return h;
    }
    case ImageFormat::Png: {
        const auto p = PngCodec::readHeader(data);
        if (!p)
            return base::fail(p.error());
        h.width = p->width;
        h.height = p->height;
        h.hasAlpha = p->hasAlpha;
        if (!p->exif.empty())
            h.exifOrientation = Exif::orientation(p->exif);
        return h;
    }
    case ImageFormat::Gif: {
        // The frames are scanned here because both flags depend on them: animated needs more than
        // one frame, and a single frame with a transparent index of 0 or above is enough for
        // hasAlpha.
        const auto g = GifCodec::scan(data);
        if (!g || g->width == 0 || g->height == 0)
            return base::fail(DecodeError::Corrupt, "GIF: no screen that reads");
        h.width = g->width;
        h.height = g->height;
        h.animated = g->frames.size() > 1;
        h.hasAlpha = std::any_of(g->frames.begin(), g->frames.end(),
                                 [](const GifFrameInfo& f) { return f.transparentIndex >= 0; });
        return h;
    }
    case ImageFormat::Bmp: {
        const auto b = BmpCodec::readHeader(data);
        if (!b)
            return base::fail(b.error());
        h.width = b->width;
        h.height = b->height;
        h.hasAlpha = b->hasAlpha;
        return h;
    }
    case ImageFormat::WebP: {
        const auto w = WebpCodec::readInfo(data);
        if (!w)
            return base::fail(w.error());
        h.width = w->width;
        h.height = w->height;
        h.hasAlpha = w->hasAlpha;
        h.animated = w->animated;
        if (!w->exif.empty())
            h.exifOrientation = Exif::orientation(w->exif);
        return h;
    }
    case ImageFormat::Unknown:
        break;
    }
    return base::fail(DecodeError::Unrecognized, "not a picture format that reads");
}

std::shared_ptr<Bitmap> ImageDecoder::resample(std::shared_ptr<const Bitmap> bitmap, int width, int height) {
    if (!bitmap)
        return nullptr;
    auto ctx = Context::createBitmap(width, height, false, Context::Origin::TopLeft);
    if (!ctx)
        return nullptr;
    // The medium filter reduces by means of whole pixels (as an area average would), where the high one convolves
    // every source pixel with a wide kernel: for a thumbnail that costs a third of the decode and shows nothing.
    ctx->setInterpolationQuality(InterpolationQuality::Medium);
    // Copy replaces the canvas pixels instead of blending over them, so translucent source pixels
    // keep their own alpha.
    ctx->setBlendMode(BlendMode::Copy);
    // Read before the move on the next line, which leaves bitmap null.
    const bool opaque = bitmap->isOpaque();
    auto source = Image::create(std::move(bitmap));
    if (!source)
        return nullptr;
    ctx->drawImage(*source, Rect{0, 0, double(width), double(height)});
    const ImagePtr out = ctx->takeImage();
    if (!out)
        return nullptr;
    // The image gives out its bitmap as const, so a copy is needed for a result that callers may
    // change. The source's opaque flag is put back on it because the context was created as not
    // opaque.
    auto copy = Bitmap::copyOf(*out->bitmap());
    if (copy)
        copy->setOpaque(opaque);
    return copy;
}

DecodedBitmap ImageDecoder::decodeBitmap(std::span<const uint8_t> data, const DecodeOptions& options) {
    DecodedBitmap result;
    switch (sniffImageFormat(data)) {
    case ImageFormat::Jpeg:
        result = JpegCodec::decode(data, options);
        break;
    case ImageFormat::Png:
        result = PngCodec::decode(data, options);
        break;
    case ImageFormat::Gif:
        result = GifCodec::decode(data, options);
        break;
    case ImageFormat::Bmp:
        result = BmpCodec::decode(data, options);
        break;
    case ImageFormat::WebP:
        result = WebpCodec::decode(data, options);
        break;
    case ImageFormat::Unknown:
        result.error = DecodeError::Unrecognized;
        return result;
    }
    // The codec's error stays in result, so a file cut short is still reduced and still reported
    // as Truncated.
    if (result.bitmap && options.maxPixelSize > 0) {
        // The full picture's proportions decide (a reduced JPEG DCT rounds its sides up).
        const auto h = readHeader(data);
        // Example: a 1601 x 9 JPEG reduced by 8 arrives as 201 x 2. With a bound of 200 the
        // header's sides give 200 x 1, where the reduced ones would give 200 x 2. The decoded size
        // serves when the header does not read.
        const PixelSize target =
            h ? boundedPixelSize(h->width, h->height, options.maxPixelSize)
              : boundedPixelSize(result.bitmap->width(), result.bitmap->height(), options.maxPixelSize);
        if (target.width != result.bitmap->width() || target.height != result.bitmap->height())
            result.bitmap = resample(std::move(result.bitmap), target.width, target.height);
    }
    return result;
}

ImagePtr ImageDecoder::decode(std::span<const uint8_t> data, double scale) {
    DecodedBitmap d = decodeBitmap(data);
    // The bitmap decides, not the error, so a partial picture still becomes an image.
    if (!d.bitmap)
        return nullptr;
    // 1 is the EXIF value for upright and stands when the header does not read.
    int orientation = 1;
    if (const auto h = readHeader(data))
        orientation = h->exifOrientation;
    return Image::create(std::move(d.bitmap), scale, orientationFromExif(orientation));
}

// A maxPixelSize of 0 or below sets no bound, and the picture comes out at full size.
ImagePtr ImageDecoder::thumbnail(std::span<const uint8_t> data, int maxPixelSize) {
    DecodeOptions options;
    options.maxPixelSize = maxPixelSize;
    DecodedBitmap d = decodeBitmap(data, options);
    if (!d.bitmap)
        return nullptr;
    return Image::create(std::move(d.bitmap));
}

} // namespace gfx
