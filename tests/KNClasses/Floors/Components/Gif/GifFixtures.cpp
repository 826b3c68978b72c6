/*
 * Turns lists of Frame descriptions into GIF bytes in memory through giflib, and encodes
 * one-colour PNG and JPEG pictures. All GIFs go through gif(), whose write callback appends to the
 * vector it returns; strip() and bigScreen() only build frame lists for it. The format is a
 * stream, so the order of calls is the layout of the file: screen descriptor, looping extension,
 * then for each frame its control block, image descriptor and rows.
 */
#include "tests/KNClasses/Floors/Components/Gif/GifFixtures.h"

#include "platform/gfx/ImageEncoder.h"

#include <gif_lib.h>

#include <memory>

namespace giftest {

namespace {

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// A GIF colour table holds a power of two of entries, at least 2, so the palette is padded with
// black: 3 colours give 2 bits and a table of 4. An empty palette gives null, which giflib takes
// as no table.
ColorMap makeMap(const std::vector<uint32_t>& palette) {
    if (palette.empty())
        return nullptr;
    int bits = 1;
    while ((1 << bits) < int(palette.size()))
        ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits);
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8), GifByteType(palette[i])};
    return ColorMap(GifMakeMapObject(1 << bits, colours.data()));
}

gfx::ImagePtr solidImage(int width, int height, uint32_t argb) {
    auto bitmap = gfx::Bitmap::create(width, height);
    std::fill(bitmap->pixels(), bitmap->pixels() + size_t(width) * height, argb);
    return gfx::Image::create(std::move(bitmap));
}

} // namespace

Frame solid(int x, int y, int width, int height, uint8_t index, int delayCentiseconds, int disposal) {
    Frame f;
    f.x = x;
    f.y = y;
    f.width = width;
    f.height = height;
    f.indices.assign(size_t(width) * height, index);
    f.delayCentiseconds = delayCentiseconds;
    f.disposal = disposal;
    return f;
}

Bytes gif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<Frame>& frames,
          int loopCount) {
    Bytes out;
    int error = 0;
    GifFileType* file = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            // UserData is the &out given to EGifOpen; returning n tells giflib that everything was
            // written.
            auto* o = static_cast<Bytes*>(g->UserData);
            o->insert(o->end(), data, data + n);
            return n;
        },
        &error);
    // The version goes out with the screen descriptor, so it has to be chosen before that call.
    EGifSetGifVersion(file, true);
    const ColorMap global = makeMap(palette);
    EGifPutScreenDesc(file, width, height, global ? global->BitsPerPixel : 1, 0, global.get());
    if (loopCount >= 0) {
        EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(file, 11, "NETSCAPE2.0");
        // Sub-block id 1, then the count with its low byte first: 0x3B00 is stored as 1, 0x00,
        // 0x3B.
        const unsigned char loop[3] = {1, uint8_t(loopCount & 0xFF), uint8_t(loopCount >> 8)};
        EGifPutExtensionBlock(file, 3, loop);
        EGifPutExtensionTrailer(file);
    }
    for (const Frame& f : frames) {
        // A negative delay leaves out the whole control block, so the frame's disposal and
        // transparent index are not written either.
        if (f.delayCentiseconds >= 0) {
            GraphicsControlBlock gcb{f.disposal, false, f.delayCentiseconds, f.transparentIndex};
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        }
        const ColorMap local = makeMap(f.localPalette);
        EGifPutImageDesc(file, f.x, f.y, f.width, f.height, f.interlaced, local.get());
        // Interlaced frames are written in pass order.
        std::vector<int> rows;
        if (f.interlaced) {
            // For a height of 8 the four passes give rows 0, then 4, then 2 and 6, then 1, 3, 5
            // and 7.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int r = start[p]; r < f.height; r += step[p])
                    rows.push_back(r);
        } else {
            for (int r = 0; r < f.height; ++r)
                rows.push_back(r);
        }
        for (int r : rows)
            EGifPutLine(file, const_cast<GifPixelType*>(&f.indices[size_t(r) * f.width]), f.width);
    }
    // Closing writes the trailer byte, so the vector is complete only after this call.
    EGifCloseFile(file, &error);
    return out;
}

Bytes strip(int frames, int delayCentiseconds, int loopCount, int width, int height) {
    std::vector<Frame> list;
    for (int i = 0; i < frames; ++i)
        list.push_back(solid(0, 0, width, height, uint8_t(i % 4), delayCentiseconds));
    return gif(width, height, kPalette, list, loopCount);
}

Bytes bigScreen(int side, int frames) {
    return gif(side, side, kPalette, std::vector<Frame>(size_t(frames), solid(0, 0, 1, 1, 1, 5)), 0);
}

Bytes pngBytes(int width, int height, uint32_t argb) {
    return gfx::ImageEncoder::png(*solidImage(width, height, argb)).value_or(Bytes{});
}

Bytes jpegBytes(int width, int height) {
    return gfx::ImageEncoder::jpeg(*solidImage(width, height, 0xFF808080), 0.9).value_or(Bytes{});
}

} // namespace giftest
