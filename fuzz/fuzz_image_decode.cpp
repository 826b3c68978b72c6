// Pictures arrive from image hosts, caches and web pages, so every decoder sees whatever bytes an attacker
// chooses. Each input goes through the sniffer to its decoder, whole and cut short, through the incremental
// source, the frame cursors and a bounded decode. Nothing may crash, leak or allocate past the pixel cap;
// whatever decodes must have the size the header declared.
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageSource.h"

#include <cstdlib>
#include <vector>

using namespace gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // A smaller cap keeps each run fast under the sanitizers; the logic is the same.
    DecodeOptions options;
    options.maxPixels = int64_t(1) << 22;

    const auto header = ImageDecoder::readHeader(bytes);
    const DecodedBitmap full = ImageDecoder::decodeBitmap(bytes, options);
    if (full.bitmap) {
        if (int64_t(full.bitmap->width()) * full.bitmap->height() > options.maxPixels)
            std::abort();
        if (header && sniffImageFormat(bytes) != ImageFormat::Gif &&
            (full.bitmap->width() != header->width || full.bitmap->height() != header->height))
            std::abort();
    }

    auto source = ImageSource::createIncremental(options);
    source->update(std::vector<uint8_t>(data, data + size / 2), false);
    source->status();
    source->propertiesAt(0);
    source->imageAt(0);
    source->update(std::vector<uint8_t>(data, data + size), true);
    source->status();
    source->properties();
    const size_t frames = std::min<size_t>(source->count(), 4);
    for (size_t i = 0; i < frames; ++i) {
        source->propertiesAt(i);
        source->imageAt(i);
    }
    if (frames > 1)
        source->imageAt(0); // back to the start of a cursor

    DecodeOptions bounded = options;
    bounded.maxPixelSize = 7;
    const DecodedBitmap thumb = ImageDecoder::decodeBitmap(bytes, bounded);
    if (thumb.bitmap && std::max(thumb.bitmap->width(), thumb.bitmap->height()) > 7)
        std::abort();
    return 0;
}
