/*
 * Copies a photo's stored pixels into a byte buffer that the effects can change in place, and
 * builds an image from such a buffer again; a bad size or a lack of memory is reported as a failed
 * result before a pixel is read.
 */
#include "KNClasses/Floors/ImageEditing/KVPixelBuffer.h"

#include <cerrno>
#include <new>
#include <string>

base::Result<KVPixelBuffer> KVPixelBuffer::make(int width, int height) {
    // Widened before multiplying, since two int sides such as 50000 x 50000 overflow an int.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > gfx::kMaxImagePixels) {
        return base::fail(base::kFormatDomain, 0,
                          "pixel buffer: a size of " + std::to_string(width) + "x" + std::to_string(height));
    }
    KVPixelBuffer buffer;
    buffer.width = width;
    buffer.height = height;
    try {
        buffer.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    } catch (const std::bad_alloc&) {
        return base::fail(base::kFileDomain, ENOMEM, "pixel buffer: no memory");
    }
    return buffer;
}

base::Result<KVPixelBuffer> KVPixelBuffer::fromImage(const gfx::Image& image) {
    auto buffer = make(image.pixelWidth(), image.pixelHeight());
    if (!buffer) {
        return buffer;
    }
    const gfx::Bitmap& bitmap = *image.bitmap();
    uint8_t* out = buffer->rgba.data();
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint32_t* row = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x, out += 4) {
            const uint32_t pixel = row[x];
            // The packed pixel holds alpha in its top byte: 0x80402010 gives R 0x40, G 0x20, B
            // 0x10 and A 0x80.
            out[0] = static_cast<uint8_t>(pixel >> 16);
            out[1] = static_cast<uint8_t>(pixel >> 8);
            out[2] = static_cast<uint8_t>(pixel);
            out[3] = static_cast<uint8_t>(pixel >> 24);
        }
    }
    return buffer;
}

gfx::ImagePtr KVPixelBuffer::toImage() const {
    return gfx::Image::fromPixels(rgba, width, height, static_cast<size_t>(width) * 4, gfx::PixelLayout::RgbxOpaque);
}
