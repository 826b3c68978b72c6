#pragma once
// One entry for decoding any supported picture from bytes: the format is found by sniffing, never by a file
// name. For frames, properties and incremental data use ImageSource.

#include "platform/gfx/ImageFormat.h"

#include <optional>

namespace gfx {

class ImageDecoder {
public:
    // Size, alpha and EXIF orientation from the header only; fails (a DecodeError) when the bytes are not a
    // picture or end before the size.
    static base::Result<ImageHeader> readHeader(std::span<const uint8_t> data);
    // The first frame's stored pixels (no orientation applied). A bounded decode comes out at exactly
    // boundedPixelSize(). A file cut short gives the rows that arrived with error Truncated.
    static DecodedBitmap decodeBitmap(std::span<const uint8_t> data, const DecodeOptions& options = {});
    // The picture as the client's image-from-bytes gives it: the EXIF orientation becomes the image's
    // orientation, with the given scale. A partial picture is returned too; nullptr when there are no pixels.
    static ImagePtr decode(std::span<const uint8_t> data, double scale = 1.0);
    // A bounded decode of the stored pixels (the orientation is not applied and the image is Up), longer side
    // at most maxPixelSize pixels. nullptr when nothing decodes.
    static ImagePtr thumbnail(std::span<const uint8_t> data, int maxPixelSize);
    // Resamples a bitmap to a pixel size for thumbnails: reduced by halves, each pixel the mean of the four it
    // covers, then filtered the rest of the way.
    static std::shared_ptr<Bitmap> resample(std::shared_ptr<const Bitmap> bitmap, int width, int height);
};

} // namespace gfx
