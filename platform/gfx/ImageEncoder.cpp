/*
 * Encodes an image's stored pixels as JPEG or PNG. The JPEG path encodes first and then puts an
 * EXIF block, built from the metadata, into the finished bytes, so orientation travels as a tag
 * and the pixels are not turned.
 */
#include "platform/gfx/ImageEncoder.h"

#include "platform/gfx/Exif.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/JpegCodec.h"
#include "platform/gfx/PngCodec.h"

namespace gfx {

std::optional<std::vector<uint8_t>> ImageEncoder::jpeg(const Image& image, double quality) {
    return jpeg(image, quality, base::Value());
}

std::optional<std::vector<uint8_t>> ImageEncoder::jpeg(const Image& image, double quality,
                                                       const base::Value& properties) {
    auto bytes = JpegCodec::encode(*image.bitmap(), quality);
    if (!bytes)
        return std::nullopt;
    // Anything but a dictionary, such as the default value from the short overload, counts as no
    // metadata.
    base::Value metadata = properties.isDictionary() ? properties : base::Value(base::Dictionary());
    if (image.orientation() != ImageOrientation::Up &&
        metadata.find(prop::kTIFFDictionary).find(prop::kTIFFOrientation).isNull()) {
        base::Value tiff = metadata.find(prop::kTIFFDictionary);
        tiff.set(std::string(prop::kTIFFOrientation), base::Value(exifFromOrientation(image.orientation())));
        metadata.set(std::string(prop::kTIFFDictionary), std::move(tiff));
    }
    // Metadata is best effort: when no block is built or it cannot be put in, the plain JPEG is
    // returned.
    if (const auto block = Exif::build(metadata)) {
        if (auto withExif = JpegCodec::replaceExif(*bytes, *block))
            return withExif;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> ImageEncoder::png(const Image& image, PngCodec::Effort effort) {
    return PngCodec::encode(*image.bitmap(), effort);
}

} // namespace gfx
