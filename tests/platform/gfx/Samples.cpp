/*
 * Makes sample pictures, encodes them as JPEG, PNG, BMP, WebP and GIF bytes, and measures how far
 * two bitmaps differ. Bitmaps hold premultiplied pixels, so the paths that write alpha through a
 * library or by hand first turn them back to straight alpha. Baseline JPEG and plain PNG go
 * through the project's own codecs; the other variants call the format libraries directly or are
 * laid out byte by byte. Buffers that a library allocates are copied into Bytes and released
 * before returning.
 */
#include "Samples.h"

#include "platform/gfx/JpegCodec.h"
#include "platform/gfx/PngCodec.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace gfx;

namespace gfxtest {

// Red rises to the right, green downwards and blue along the diagonal, so a flip, a turn or a
// channel swap changes the picture. With alpha, the middle third of the rows fades from clear to
// opaque.
std::shared_ptr<Bitmap> testCard(int width, int height, bool alpha) {
    auto b = Bitmap::create(width, height, !alpha);
    // Dividing by size - 1 makes the last column and row reach 255; the floor of 1 avoids a
    // division by zero for a side of one pixel.
    const int w1 = std::max(1, width - 1), h1 = std::max(1, height - 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t r = uint8_t(x * 255 / w1);
            uint8_t g = uint8_t(y * 255 / h1);
            uint8_t bl = uint8_t((x + y) * 255 / (w1 + h1));
            // A white block gives hard edges in every channel.
            if (x >= width / 2 && x < width * 3 / 4 && y >= height / 8 && y < height / 4)
                r = g = bl = 255;
            uint8_t a = 255;
            if (alpha && y >= height / 3 && y < 2 * height / 3)
                a = uint8_t(x * 255 / w1);
            b->row(y)[x] = pixel::premultiply(r, g, bl, a);
        }
    }
    return b;
}

Bytes jpegBytes(const Bitmap& bitmap, int quality, bool progressive) {
    // The codec takes quality as a fraction, libjpeg below as a number up to 100.
    if (!progressive)
        return *JpegCodec::encode(bitmap, quality / 100.0);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler must be in place before the compressor is created, since creation already
    // reports through it. The standard one ends the process on a fatal error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer. The pointer and size are final after
    // jpeg_finish_compress, and the caller must free it.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(bitmap.width());
    c.image_height = JDIMENSION(bitmap.height());
    c.input_components = 4;
    // Four bytes a pixel are read and the fourth is ignored, so translucent pixels are stored with
    // their premultiplied colour, as if over black.
    c.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, so that comes first; quality and progression
    // follow because the defaults would overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < bitmap.height(); ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(bitmap.row(y)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

Bytes pngBytes(const Bitmap& bitmap, bool interlaced) {
    if (!interlaced)
        return *PngCodec::encode(bitmap);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width());
    image.height = png_uint_32(bitmap.height());
    image.format = PNG_FORMAT_BGRA;
    // The simplified API writes no interlaced files; write with the full API.
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands the address of out back through png_get_io_ptr, and each block it writes is
    // appended there.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The outer vector gets its full length here and does not grow afterwards, so the row pointers
    // collected below stay valid.
    std::vector<Bytes> rows(size_t(bitmap.height()));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < bitmap.height(); ++y) {
        rows[size_t(y)].resize(size_t(bitmap.width()) * 4);
        // PNG stores straight alpha, so each pixel is unpremultiplied.
        for (int x = 0; x < bitmap.width(); ++x)
            pixel::unpremultiply(bitmap.row(y)[x], &rows[size_t(y)][size_t(x) * 4]);
        pointers.push_back(rows[size_t(y)].data());
    }
    // Adam7 goes over the picture in seven passes, which is why all rows must be in memory at
    // once; this call makes the passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
// Low byte first, as BMP requires: 0x1234 becomes 34 12. Bits above 16 are dropped.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
} // namespace

// Handles 8, 24 and 32 bits a pixel. The header fields must be written in exactly this order, as
// the format finds them by position.
Bytes bmpBytes(const Bitmap& bitmap, int bpp, bool topDown) {
    const int w = bitmap.width(), h = bitmap.height();
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits need 15 bytes and take (120
    // + 31) / 32 * 4 = 16.
    const size_t stride = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
    const bool bitFields = bpp == 32;
    const uint32_t paletteSize = bpp == 8 ? 256 * 4 : 0;
    // This is also the offset of the first pixel row, so it must match what is written before the
    // rows: 54 bytes at 24 bits, 70 with the four masks, 1078 with the palette.
    const uint32_t headerSize = 14 + 40 + (bitFields ? 16 : 0) + paletteSize;
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    put32(b, uint32_t(headerSize + stride * size_t(h)));
    put32(b, 0);
    put32(b, headerSize);
    put32(b, 40);
    put32(b, uint32_t(w));
    // A negative height, stored in two's complement, tells a reader that the top row comes first.
    put32(b, uint32_t(topDown ? -h : h));
    put16(b, 1);
    put16(b, uint32_t(bpp));
    put32(b, bitFields ? 6 : 0);
    put32(b, uint32_t(stride * size_t(h)));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, bpp == 8 ? 256 : 0);
    put32(b, 0);
    if (bitFields) {
        // The masks apply to a little-endian word, so they describe pixel bytes in the order blue,
        // green, red, alpha, as the 32-bit branch below writes them.
        put32(b, 0x00FF0000);
        put32(b, 0x0000FF00);
        put32(b, 0x000000FF);
        put32(b, 0xFF000000);
    }
    // Entry i is the grey of level i, so a channel value can serve directly as a palette index.
    if (bpp == 8)
        for (int i = 0; i < 256; ++i)
            put32(b, uint32_t(i) * 0x010101); // grey ramp
    for (int r = 0; r < h; ++r) {
        // Without topDown the file starts with the picture's last row: for h = 3 the order is 2,
        // 1, 0.
        const int y = topDown ? r : h - 1 - r;
        // Starting from zeros leaves the padding bytes defined.
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            uint8_t s[4];
            pixel::unpremultiply(bitmap.row(y)[x], s);
            if (bpp == 24) {
                row[size_t(x) * 3] = s[2];
                row[size_t(x) * 3 + 1] = s[1];
                row[size_t(x) * 3 + 2] = s[0];
            } else if (bpp == 32) {
                row[size_t(x) * 4] = s[2];
                row[size_t(x) * 4 + 1] = s[1];
                row[size_t(x) * 4 + 2] = s[0];
                row[size_t(x) * 4 + 3] = s[3];
            } else {
                row[size_t(x)] = s[1]; // the green channel as grey
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

namespace {
// Gives tightly packed RGBA with straight alpha, the input the WebP encoders take, so the stride
// is four times the width.
Bytes straightRgba(const Bitmap& bitmap) {
    Bytes rgba(size_t(bitmap.width()) * bitmap.height() * 4);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            pixel::unpremultiply(bitmap.row(y)[x], &rgba[(size_t(y) * bitmap.width() + x) * 4]);
    return rgba;
}

// Takes ownership of a buffer from libwebp, which must be released with WebPFree. A null pointer
// with size 0, as a failed encode leaves, gives empty bytes.
Bytes take(uint8_t* out, size_t size) {
    Bytes b(out, out + size);
    WebPFree(out);
    return b;
}
} // namespace

Bytes webpLossy(const Bitmap& bitmap) {
    Bytes rgba = straightRgba(bitmap);
    Bytes rgb;
    // Alpha is dropped, so the file has no transparency; the colours are the unpremultiplied ones.
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeRGB(rgb.data(), bitmap.width(), bitmap.height(), bitmap.width() * 3, 90, &out);
    return take(out, size);
}

Bytes webpLossless(const Bitmap& bitmap) {
    Bytes rgba = straightRgba(bitmap);
    uint8_t* out = nullptr;
    // The encoder may alter colours under zero alpha, which makes no difference once the pixels
    // are premultiplied again.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), bitmap.width(), bitmap.height(), bitmap.width() * 4, &out);
    return take(out, size);
}

Bytes webpExtended(const Bitmap& bitmap, const Bytes& exif) {
    Bytes rgba = straightRgba(bitmap);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeRGBA(rgba.data(), bitmap.width(), bitmap.height(), bitmap.width() * 4, 90, &out);
    Bytes still = take(out, size);
    // Without metadata the encoder's own output is returned and no container is rebuilt.
    if (exif.empty())
        return still;
    WebPData image{still.data(), still.size()};
    // The final 1 makes the mux copy its input, as it does for the chunk below.
    WebPMux* mux = WebPMuxCreate(&image, 1);
    WebPData chunk{exif.data(), exif.size()};
    WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
    WebPData assembled{};
    // Assembling allocates new memory, which is copied into result before WebPDataClear frees it.
    WebPMuxAssemble(mux, &assembled);
    Bytes result(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return result;
}

// Needs at least one frame. The first sets the canvas, and the others must match its size because
// their rows are read with its width. A loop count of 0 repeats forever.
Bytes webpAnimated(const std::vector<std::shared_ptr<Bitmap>>& frames, int frameMs, int loopCount) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = loopCount;
    const int w = frames[0]->width(), h = frames[0]->height();
    WebPAnimEncoder* enc = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    // Lossless coding keeps frames free of compression errors.
    config.lossless = 1;
    int timestamp = 0;
    for (const auto& f : frames) {
        Bytes rgba = straightRgba(*f);
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.width = w;
        pic.height = h;
        pic.use_argb = 1;
        WebPPictureImportRGBA(&pic, rgba.data(), w * 4);
        WebPAnimEncoderAdd(enc, &pic, timestamp, &config);
        WebPPictureFree(&pic);
        timestamp += frameMs;
    }
    // A frame is added with its start time, so the last has no length until this null frame marks
    // the end: three frames of 100 ms start at 0, 100 and 200 and end at 300.
    WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
    WebPData data{};
    WebPAnimEncoderAssemble(enc, &data);
    Bytes result(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return result;
}

// Palette entries are 0xRRGGBB, and each frame holds one palette index per pixel, row by row. A
// negative loopCount writes no loop block.
Bytes gifBytes(int width, int height, const std::vector<uint32_t>& palette, const std::vector<GifFrame>& frames,
               int loopCount) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* o = static_cast<Bytes*>(g->UserData);
            o->insert(o->end(), data, data + n);
            // giflib treats a count other than n as a failed write.
            return n;
        },
        &error);
    // Selects GIF89a, the version that has the loop and graphics control extensions used below.
    EGifSetGifVersion(gif, true);
    int bits = 1;
    // Colour tables have a power of two entries, at least 2: five colours need 3 bits and get 8
    // entries, the spare ones black.
    while ((1 << bits) < int(palette.size()))
        ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits);
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8), GifByteType(palette[i])};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    EGifPutScreenDesc(gif, width, height, bits, 0, map);
    if (loopCount >= 0) {
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        // The count goes low byte first, so 256 is written as 0, 1; a count of 0 means forever.
        const unsigned char loop[3] = {1, uint8_t(loopCount & 0xFF), uint8_t(loopCount >> 8)};
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrame& f : frames) {
        // The control block applies to the image that follows, so it is written first. A negative
        // delay omits it, and with it the disposal and the transparent index.
        if (f.delayCentiseconds >= 0) {
            GraphicsControlBlock gcb{f.disposal, false, f.delayCentiseconds, f.transparentIndex};
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        }
        EGifPutImageDesc(gif, f.x, f.y, f.width, f.height, f.interlaced, nullptr);
        // Interlaced frames are written in pass order.
        std::vector<int> order;
        if (f.interlaced) {
            // For a height of 8 the passes give rows 0, then 4, then 2 and 6, then 1, 3, 5 and 7.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int r = start[p]; r < f.height; r += step[p])
                    order.push_back(r);
        } else {
            for (int r = 0; r < f.height; ++r)
                order.push_back(r);
        }
        for (int r : order)
            EGifPutLine(gif, const_cast<GifPixelType*>(&f.indices[size_t(r) * f.width]), f.width);
    }
    // Closing writes the trailer byte, so out is complete only after this. The map is still ours
    // to free, as giflib keeps its own copy.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

namespace {
// Calls f with the absolute difference of every channel of every pixel.
template <class F> void eachDifference(const Bitmap& a, const Bitmap& b, F&& f) {
    // The loops follow the size of a, so b must be at least as large.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int s = 0; s < 32; s += 8)
                f(std::abs(int((a.row(y)[x] >> s) & 0xFF) - int((b.row(y)[x] >> s) & 0xFF)));
}
} // namespace

double meanDifference(const Bitmap& a, const Bitmap& b) {
    double sum = 0;
    eachDifference(a, b, [&](int d) { sum += d; });
    // Alpha counts as a fourth channel: two opaque pictures that differ by 4 in each colour have a
    // mean of 3.
    return sum / (double(a.width()) * a.height() * 4);
}

// Finds a single bad pixel that would vanish in the mean.
int maxDifference(const Bitmap& a, const Bitmap& b) {
    int m = 0;
    eachDifference(a, b, [&](int d) { m = std::max(m, d); });
    return m;
}

} // namespace gfxtest
